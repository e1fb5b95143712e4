#pragma once

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace quillo::concurrency {
class Clock;
}

namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::design {

class NotificationPermission;

// The state behind the first-run sheets: which sheet is shown, the opt-in, and
// the finishing sequence (signature, a 0.55 s pause, the permission request
// when opted in, then `finished`). It stores nothing; the presenter's handler
// of `finished` records that the introduction was seen.
class OnboardingModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int sheetCount READ sheetCount CONSTANT)
    Q_PROPERTY(QVariantList sheets READ sheets CONSTANT)
    // The screen's own texts, looked up once: skip, skipLabel, continue, start,
    // optInTitle, optInLine, signHere.
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(bool isLastSheet READ isLastSheet NOTIFY pageChanged)
    Q_PROPERTY(bool showsSkip READ showsSkip NOTIFY pageChanged)
    // `signed` is a C++ keyword, so the property is `isSigned`.
    Q_PROPERTY(bool isSigned READ isSigned NOTIFY signedChanged)
    Q_PROPERTY(bool wantsNotifications READ wantsNotifications WRITE setWantsNotifications NOTIFY
                   wantsNotificationsChanged)

public:
    // In the app: "onboarding.page" from the standard defaults, the system
    // clock and the installed permission asker.
    explicit OnboardingModel(QObject* parent = nullptr);
    OnboardingModel(foundation::UserDefaults& defaults, concurrency::Clock& clock,
                    NotificationPermission* permission, QObject* parent = nullptr);
    OnboardingModel(std::optional<long long> storedPage, concurrency::Clock& clock,
                    NotificationPermission* permission, QObject* parent = nullptr);
    ~OnboardingModel() override;

    // The app's push service, asked when the user keeps the opt-in.
    static void usePermission(NotificationPermission* permission);

    int page() const { return m_page; }
    void setPage(int page);
    int sheetCount() const;
    QVariantList sheets() const { return m_sheets; }
    QVariantMap texts() const;
    bool isLastSheet() const { return m_page == sheetCount() - 1; }
    bool showsSkip() const { return !isLastSheet(); }
    bool isSigned() const { return m_signed; }
    bool wantsNotifications() const { return m_wantsNotifications; }
    void setWantsNotifications(bool wants);

    // The main button: the next sheet, or on the last one the finishing sequence.
    Q_INVOKABLE void advance();
    Q_INVOKABLE void toggleNotifications() { setWantsNotifications(!m_wantsNotifications); }
    // Ends at once: no signature, no permission request.
    Q_INVOKABLE void skip();

    // Sheet scale for a width, and the lean of card k in degrees.
    Q_INVOKABLE double scaleFor(double width) const;
    Q_INVOKABLE double cardRotation(int index) const;

signals:
    void pageChanged();
    void signedChanged();
    void wantsNotificationsChanged();
    void finished();

private:
    concurrency::Task<void> finish();

    concurrency::Clock& m_clock;
    NotificationPermission* m_permission;
    int m_page = 0;
    bool m_signed = false;
    bool m_wantsNotifications = true;
    bool m_finishing = false;
    QVariantList m_sheets;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::design
