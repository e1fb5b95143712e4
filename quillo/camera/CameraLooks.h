#pragma once

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/capture/CaptureMode.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::camera {

class CaptureSessionModel;

// The camera screen's looks: the one the next page gets (the session's
// preset, else the mode's default) and the offered choices. A look chosen in
// a document mode becomes the default of the next sessions. Main thread only.
class CameraLooks final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the camera screen's model")
    Q_PROPERTY(QString shown READ shownLook NOTIFY lookChanged)
    Q_PROPERTY(QString shownTitle READ shownLookTitle NOTIFY lookChanged)
    Q_PROPERTY(QString shownSymbol READ shownLookSymbol NOTIFY lookChanged)
    Q_PROPERTY(bool hasPreset READ hasPresetLook NOTIFY lookChanged)
    Q_PROPERTY(bool showsSection READ showsLookSection NOTIFY lookChanged)
    Q_PROPERTY(QVariantList chips READ lookChips NOTIFY lookChanged)

public:
    CameraLooks(CaptureSessionModel& session, foundation::UserDefaults& defaults, std::function<void(Haptic)> haptic,
                QObject* parent = nullptr);

    capture::ScanFilter shownLookFilter() const;
    QString shownLook() const;
    QString shownLookTitle() const;
    QString shownLookSymbol() const;
    bool hasPresetLook() const;
    bool showsLookSection() const;
    // The offered looks: filter, title, symbol, selected.
    QVariantList lookChips() const;

    void chooseLookFilter(capture::ScanFilter filter);
    Q_INVOKABLE void chooseLook(const QString& filter);

signals:
    // The shown look, the preset or the mode (and with it the section) changed.
    void lookChanged();

private:
    CaptureSessionModel& m_session;
    foundation::UserDefaults& m_defaults;
    std::function<void(Haptic)> m_haptic;
};

}  // namespace quillo::camera
