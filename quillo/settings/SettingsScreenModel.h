#pragma once

#include "quillo/settings/SettingsValues.h"
#include "quillo/settings/StorageFigures.h"
#include "quillo/storage/FileStore.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace quillo::telemetry {
class Telemetry;
}
namespace quillo::design {
class NotificationPermission;
}
namespace quillo::record {
class AchievementStoreModel;
}
namespace quillo::storage {
class ThumbnailStore;
}

namespace quillo::settings {

// The Me tab's page: its preferences (each written the moment it changes),
// the record line, the notification row, usage sharing, the storage card and
// the about and connect links. Links open in the desktop's browser through
// one program with the address as its one argument, never through a shell.
class SettingsScreenModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY preferencesChanged)
    Q_PROPERTY(QString patience READ patience WRITE setPatience NOTIFY preferencesChanged)
    Q_PROPERTY(QString patienceTitle READ patienceTitle NOTIFY preferencesChanged)
    Q_PROPERTY(QString patienceDetail READ patienceDetail NOTIFY preferencesChanged)
    Q_PROPERTY(QString defaultFilter READ defaultFilter WRITE setDefaultFilter NOTIFY preferencesChanged)
    Q_PROPERTY(QString defaultFilterTitle READ defaultFilterTitle NOTIFY preferencesChanged)
    Q_PROPERTY(bool startsAutoCapture READ startsAutoCapture WRITE setStartsAutoCapture NOTIFY preferencesChanged)
    Q_PROPERTY(bool hapticsEnabled READ hapticsEnabled WRITE setHapticsEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool sharesUsage READ sharesUsage WRITE setSharesUsage NOTIFY sharesUsageChanged)
    Q_PROPERTY(QVariantList defaultLookOptions READ defaultLookOptions CONSTANT)
    Q_PROPERTY(QVariantList patienceOptions READ patienceOptions CONSTANT)
    Q_PROPERTY(QString recordSummary READ recordSummary NOTIFY recordSummaryChanged)
    Q_PROPERTY(QString notificationStatusText READ notificationStatusText NOTIFY notificationStatusChanged)
    Q_PROPERTY(bool offersTurnOn READ offersTurnOn NOTIFY notificationStatusChanged)
    Q_PROPERTY(QString documentBytesText READ documentBytesText NOTIFY storageChanged)
    Q_PROPERTY(QString freeBytesText READ freeBytesText NOTIFY storageChanged)
    Q_PROPERTY(QString cacheBytesText READ cacheBytesText NOTIFY storageChanged)
    Q_PROPERTY(double usageFraction READ usageFraction NOTIFY storageChanged)
    Q_PROPERTY(bool canClear READ canClear NOTIFY storageChanged)
    Q_PROPERTY(bool isClearing READ isClearing NOTIFY storageChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(QString websiteDomain READ websiteDomain CONSTANT)
    Q_PROPERTY(QString socialHandle READ socialHandle CONSTANT)
    Q_PROPERTY(QObject* record READ recordObject CONSTANT)

public:
    // Starts a program detached with its arguments; false when it could not.
    using Launch = std::function<bool(const QString& program, const QStringList& arguments)>;

    struct Services {
        foundation::UserDefaults& defaults;
        telemetry::Telemetry& telemetry;
        record::AchievementStoreModel& record;
        storage::FileStore files;
        storage::ThumbnailStore& thumbnails;
        design::NotificationPermission* permission = nullptr;
        std::function<int()> notificationStatus;            // the platform's raw status
        std::function<concurrency::Task<void>()> refreshNotifications;
        Launch launch;                                      // empty: QProcess::startDetached
        std::function<void(const QString&)> copyText;       // empty: the clipboard
        std::function<void()> requestReview;                // empty: the system's review request
    };

    explicit SettingsScreenModel(Services services, QObject* parent = nullptr);
    ~SettingsScreenModel() override;

    QString appearance() const;
    void setAppearance(const QString& raw);
    QString patience() const;
    void setPatience(const QString& raw);
    QString patienceTitle() const;
    QString patienceDetail() const;
    QString defaultFilter() const;
    void setDefaultFilter(const QString& raw);
    QString defaultFilterTitle() const;
    bool startsAutoCapture() const;
    void setStartsAutoCapture(bool on);
    bool hapticsEnabled() const;
    void setHapticsEnabled(bool on);
    bool sharesUsage() const { return m_sharesUsage; }
    // Stores the opposite under "telemetry.disabled" and switches the
    // analytics and crash-report clients at once.
    void setSharesUsage(bool on);
    QVariantList defaultLookOptions() const;
    QVariantList patienceOptions() const;

    QString recordSummary() const;
    QString notificationStatusText() const;
    bool offersTurnOn() const;

    QString documentBytesText() const;
    QString freeBytesText() const;  // empty without a figure
    QString cacheBytesText() const;
    double usageFraction() const;
    bool canClear() const { return m_figures.cacheBytes != 0 && !m_isClearing; }
    bool isClearing() const { return m_isClearing; }
    const StorageFigures& figures() const { return m_figures; }

    QString versionLine() const;
    QString websiteDomain() const;
    QString socialHandle() const;
    QObject* recordObject() const;

    // What the page does each time it appears: the storage figures, then
    // the notification status.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void clearPreviews();
    Q_INVOKABLE void turnOnNotifications();
    Q_INVOKABLE void rate();
    Q_INVOKABLE void shareApp();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openSocialProfile();
    // The usage bar's filled width for a bar `width` points wide.
    Q_INVOKABLE double usageFillWidth(double width) const;
    // The title of a filter's or a patience level's raw value.
    Q_INVOKABLE QString filterTitle(const QString& raw) const;

    std::size_t runningTasks() const { return m_tasks.runningCount(); }

public slots:
    // The push service's status changed.
    void refreshNotificationRow();

signals:
    void preferencesChanged();
    void sharesUsageChanged();
    void recordSummaryChanged();
    void notificationStatusChanged();
    void storageChanged();

private:
    concurrency::Task<void> measure();
    concurrency::Task<void> clearing();
    concurrency::Task<void> askForNotifications();
    concurrency::Task<void> refreshing();
    void open(const std::string& url);

    Services m_services;
    SettingsPreferences m_preferences;
    bool m_sharesUsage;
    StorageFigures m_figures;
    bool m_isClearing = false;
    int m_notificationStatus = 0;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::settings
