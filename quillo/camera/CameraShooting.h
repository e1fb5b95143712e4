#pragma once

#include "quillo/camera/CaptureFeedback.h"
#include "quillo/camera/SessionImages.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

namespace quillo::capture {
class DocumentDetector;
}

namespace quillo::camera {

class CameraCovers;
class CaptureSessionModel;
class ScreenCamera;

// The camera screen's shutter: one shot at a time from the capture to the
// end of its processing, by hand or on auto-capture's tick, with its flash;
// in the ID-card mode the card's sides, each cut from its photo, and the
// side being taken again. A finished shot shows its review cover. Main
// thread only.
class CameraShooting final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the camera screen's model")
    Q_PROPERTY(bool shutterFlash READ shutterFlash NOTIFY shutterChanged)
    Q_PROPERTY(double shutterScale READ shutterScale NOTIFY shutterChanged)
    Q_PROPERTY(bool isProcessingCapture READ isProcessingCapture NOTIFY isProcessingCaptureChanged)
    Q_PROPERTY(bool isShooting READ isShooting NOTIFY isShootingChanged)
    Q_PROPERTY(bool canShoot READ canShoot NOTIFY canShootChanged)
    Q_PROPERTY(Shutter shutterKind READ shutterKind NOTIFY shutterKindChanged)
    Q_PROPERTY(int cardSides READ cardSides WRITE setCardSides NOTIFY cardSidesChanged)
    Q_PROPERTY(int capturedSideCount READ capturedSideCount NOTIFY capturedSidesChanged)

public:
    // The shutter button: a shot, Keep (the live translation's still) or
    // the live code reader's mark, which takes no shot.
    enum class Shutter { Shot, Keep, Live };
    Q_ENUM(Shutter)

    struct Environment {
        ScreenCamera& camera;
        CaptureSessionModel& session;
        CameraCovers& covers;
        capture::DocumentDetector& detector;
        concurrency::Clock& clock;
        std::function<void(Haptic)> haptic;
        // Whether the screen runs the camera now (active, shown, uncovered).
        // The camera is shared: every screen hears its auto-capture ticks,
        // and only the one running it shoots on them.
        std::function<bool()> runsCamera;
    };

    explicit CameraShooting(Environment environment, QObject* parent = nullptr);
    ~CameraShooting() override;

    bool shutterFlash() const { return m_shutterFlash; }
    double shutterScale() const { return m_shutterScale; }
    bool isProcessingCapture() const { return m_isProcessingCapture; }
    void setProcessingCapture(bool processing);
    bool isShooting() const { return m_isShooting; }
    bool canShoot() const;
    Shutter shutterKind() const;
    int cardSides() const { return m_cardSides; }
    void setCardSides(int sides);
    const std::vector<Bytes>& capturedSides() const { return m_capturedSides; }
    void setCapturedSides(std::vector<Bytes> sides);
    int capturedSideCount() const { return static_cast<int>(m_capturedSides.size()); }
    const std::optional<int>& retakingSide() const { return m_retakingSide; }
    void setRetakingSide(std::optional<int> side);

    // Takes one photo into the session; returns at once while a shot is under
    // way (from the capture to the end of its processing).
    concurrency::Task<void> shoot();
    Q_INVOKABLE void shootLater();
    Q_INVOKABLE void undoLastStrip();

signals:
    void shutterChanged();
    void isProcessingCaptureChanged();
    void isShootingChanged();
    void canShootChanged();
    void shutterKindChanged();
    void cardSidesChanged();
    void capturedSidesChanged();
    void retakingSideChanged();

private:
    void setShutter(bool flash, double scale);
    void setShooting(bool shooting);
    void refreshCanShoot();
    void flashShutter();
    void onAutoCaptureTick();
    concurrency::Task<void> captureCardSide(Bytes photo);

    Environment m_env;
    bool m_shutterFlash = false;
    double m_shutterScale = 1;
    bool m_isProcessingCapture = false;
    bool m_isShooting = false;
    bool m_canShoot = false;
    int m_cardSides = 1;
    std::vector<Bytes> m_capturedSides;
    std::optional<int> m_retakingSide;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::camera
