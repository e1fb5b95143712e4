#pragma once

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/capture/CaptureMode.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace quillo::foundation {
class UserDefaults;
}

namespace quillo::camera {

class CaptureSessionModel;
class ScreenCamera;

// The camera screen's capture settings: auto-capture and its patience, the
// photo quality, the rule-of-thirds grid, and whether the settings panel is
// open. Auto-capture and patience are kept for the next sessions. Main
// thread only.
class CameraSettings final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the camera screen's model")
    Q_PROPERTY(bool autoCapture READ autoCapture WRITE chooseAutoCapture NOTIFY settingsChanged)
    Q_PROPERTY(QString patience READ patience WRITE choosePatience NOTIFY settingsChanged)
    Q_PROPERTY(QString quality READ qualityName WRITE chooseQuality NOTIFY settingsChanged)
    Q_PROPERTY(bool showsGrid READ showsGrid WRITE setShowsGrid NOTIFY showsGridChanged)
    Q_PROPERTY(bool showsPanel READ showsQualityPicker WRITE setShowsQualityPicker NOTIFY showsQualityPickerChanged)
    // The capture menu (auto-capture and patience) is offered in the modes that shoot by themselves.
    Q_PROPERTY(bool showsCaptureModeMenu READ showsCaptureModeMenu NOTIFY showsCaptureModeMenuChanged)

public:
    CameraSettings(ScreenCamera& camera, CaptureSessionModel& session, foundation::UserDefaults& defaults,
                   std::function<void(Haptic)> haptic, QObject* parent = nullptr);

    bool autoCapture() const;
    QString patience() const;
    QString qualityName() const;
    bool showsGrid() const { return m_showsGrid; }
    void setShowsGrid(bool shows);
    bool showsQualityPicker() const { return m_showsQualityPicker; }
    void setShowsQualityPicker(bool shows);
    bool showsCaptureModeMenu() const;

    Q_INVOKABLE void chooseAutoCapture(bool on);
    Q_INVOKABLE void choosePatience(const QString& patience);
    Q_INVOKABLE void chooseQuality(const QString& quality);
    // The photo size of a quality on this camera's sensor ("12 MP").
    Q_INVOKABLE QString sizeLabel(const QString& quality) const;
    Q_INVOKABLE void openCaptureSettings();
    Q_INVOKABLE void toggleCaptureSettings();

signals:
    void settingsChanged();
    void showsGridChanged();
    void showsQualityPickerChanged();
    void showsCaptureModeMenuChanged();

private:
    ScreenCamera& m_camera;
    CaptureSessionModel& m_session;
    foundation::UserDefaults& m_defaults;
    std::function<void(Haptic)> m_haptic;
    bool m_showsGrid = false;
    bool m_showsQualityPicker = false;
};

// The modes that shoot by themselves when auto-capture is on.
bool isAutoCaptureMode(capture::CaptureMode mode);

}  // namespace quillo::camera
