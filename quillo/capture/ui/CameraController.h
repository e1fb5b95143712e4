#pragma once

#include "quillo/capture/CameraTypes.h"
#include "quillo/capture/DetectedQuad.h"
#include "quillo/capture/QuadStabilityTracker.h"

#include "platform/camera/CameraDevice.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo::capture {

class FrameDelegate;
class PreviewFrames;

// The app's one camera: status, photo quality, torch and zoom, the live
// document quad and the auto-capture progress, over a CameraDevice. Main thread
// only. Session and device work runs on the serial queue
// "com.orvik.quillo.camera", frames arrive on "com.orvik.quillo.camera.video".
// Screens share it: the one that started it last owns it, and a stop from
// another screen is ignored while an owner is recorded.
class CameraController final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the app's one camera comes from C++")
    Q_PROPERTY(QSizeF sensorDimensions READ sensorDimensionsQt NOTIFY sensorDimensionsChanged)
    Q_PROPERTY(QString quality READ qualityName WRITE setQualityName NOTIFY qualityChanged)
    Q_PROPERTY(Status status READ statusValue NOTIFY statusChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusChanged)
    Q_PROPERTY(bool isTorchAvailable READ isTorchAvailable NOTIFY isTorchAvailableChanged)
    Q_PROPERTY(bool isTorchOn READ isTorchOn WRITE setTorchOn NOTIFY isTorchOnChanged)
    Q_PROPERTY(bool prefersMaximumResolution READ prefersMaximumResolution NOTIFY prefersMaximumResolutionChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(double maximumZoom READ maximumZoom NOTIFY maximumZoomChanged)
    Q_PROPERTY(bool usesFrontCamera READ usesFrontCamera NOTIFY usesFrontCameraChanged)
    Q_PROPERTY(double previewAspect READ previewAspect NOTIFY previewAspectChanged)
    Q_PROPERTY(bool isDetectionEnabled READ isDetectionEnabled WRITE setDetectionEnabled NOTIFY isDetectionEnabledChanged)
    Q_PROPERTY(QVariant expectedQuadAspect READ expectedQuadAspectQt WRITE setExpectedQuadAspectQt NOTIFY expectedQuadAspectChanged)
    Q_PROPERTY(bool isAutoCaptureEnabled READ isAutoCaptureEnabled WRITE setAutoCaptureEnabled NOTIFY isAutoCaptureEnabledChanged)
    Q_PROPERTY(QVariantList detectedQuad READ detectedQuadQt NOTIFY detectedQuadChanged)
    Q_PROPERTY(double stabilityProgress READ stabilityProgress NOTIFY stabilityProgressChanged)
    Q_PROPERTY(int autoCaptureTick READ autoCaptureTick NOTIFY autoCaptureTickChanged)
    Q_PROPERTY(bool isAutoCaptureSuspended READ isAutoCaptureSuspended NOTIFY isAutoCaptureSuspendedChanged)
    Q_PROPERTY(double wideAngleZoom READ wideAngleZoom NOTIFY wideAngleZoomChanged)
    Q_PROPERTY(bool hasUltraWide READ hasUltraWide NOTIFY wideAngleZoomChanged)
    Q_PROPERTY(double relativeZoom READ relativeZoom NOTIFY relativeZoomChanged)
    Q_PROPERTY(bool prefersUltraWide READ prefersUltraWide NOTIFY prefersUltraWideChanged)
    Q_PROPERTY(int inFlightCount READ inFlightCount NOTIFY inFlightCountChanged)
    Q_PROPERTY(int previewFrame READ previewFrame NOTIFY previewFrameChanged)

public:
    // The camera's state: the cases of `CameraStatus::Kind`, in its order.
    enum class Status { Failed, Idle, Configuring, Running, Denied, Unavailable };
    Q_ENUM(Status)

    struct Environment {
        cameradevice::CameraDevice* device = nullptr;  // none: no camera at all
        cameradevice::CameraAccess* access = nullptr;  // none: authorised
        concurrency::Clock* clock = nullptr;     // none: the system clock
        concurrency::Executor* main = nullptr;   // none: the main executor
        std::function<std::string()> patience;   // the text of "scan.patience"
    };

    explicit CameraController(Environment environment, QObject* parent = nullptr);
    ~CameraController() override;

    // The app's controller, made on first use with the environment handed to
    // setSharedEnvironment() (the webcam, the user defaults) and kept for the process.
    static CameraController& shared();
    static void setSharedEnvironment(Environment environment);

    // Owner protocol.
    concurrency::Task<void> start(std::optional<foundation::Uuid> owner);
    void stop(std::optional<foundation::Uuid> owner);
    concurrency::Task<void> standDown(std::optional<foundation::Uuid> owner);
    concurrency::Task<void> useFrontCamera(bool front);

    // The photo as JPEG, downscaled to the quality. Throws CaptureFailure.
    concurrency::Task<std::vector<std::uint8_t>> capture();
    void rearmAutoCapture();
    void resetStability();
    void syncFrameDelegate();
    void applyTorch();
    void setZoom(double factor);
    void setUltraWide(bool preferred);
    void focus(double x, double y);  // a point of interest, 0 to 1, sensor orientation
    void handleDetectedQuad(const std::optional<DetectedQuad>& quad);

    // Upright JPEG with the long side limited; none below 640 pixels or when the
    // data does not decode.
    static std::optional<std::vector<std::uint8_t>> downscaledJPEG(const std::vector<std::uint8_t>& data,
                                                                   double maxPixelSize, double quality);

    // State.
    SizeF sensorDimensions() const { return m_sensorDimensions; }
    CameraQuality quality() const { return m_quality; }
    void setQuality(CameraQuality quality);
    const CameraStatus& status() const { return m_status; }
    bool isTorchAvailable() const { return m_torchAvailable; }
    bool isTorchOn() const { return m_torchOn; }
    void setTorchOn(bool on);
    bool prefersMaximumResolution() const { return m_prefersMaximumResolution; }
    double zoom() const { return m_zoom; }
    double maximumZoom() const { return m_maximumZoom; }
    bool usesFrontCamera() const { return m_usesFrontCamera; }
    // Width ÷ height of the upright frames as shown: the device's video size
    // turned right until frames arrive, then the frames' own.
    double previewAspect() const { return m_previewAspect; }
    bool isDetectionEnabled() const { return m_detectionEnabled; }
    void setDetectionEnabled(bool enabled);
    std::optional<double> expectedQuadAspect() const { return m_expectedQuadAspect; }
    void setExpectedQuadAspect(std::optional<double> aspect);
    bool isAutoCaptureEnabled() const { return m_autoCaptureEnabled; }
    void setAutoCaptureEnabled(bool enabled);
    const std::optional<DetectedQuad>& detectedQuad() const { return m_detectedQuad; }
    double stabilityProgress() const { return m_stabilityProgress; }
    int autoCaptureTick() const { return m_autoCaptureTick; }
    bool isAutoCaptureSuspended() const { return m_autoCaptureSuspended; }
    double wideAngleZoom() const { return m_wideAngleZoom; }
    bool hasUltraWide() const { return m_wideAngleZoom > 1; }
    double relativeZoom() const { return m_zoom / m_wideAngleZoom; }
    bool prefersUltraWide() const { return m_prefersUltraWide; }
    int inFlightCount() const { return static_cast<int>(m_inFlight.size()); }
    const std::optional<foundation::Uuid>& owner() const { return m_owner; }
    const QuadStabilityTracker& stability() const { return m_stability; }
    concurrency::SerialExecutor& sessionQueue() { return m_sessionQueue; }
    concurrency::SerialExecutor& videoQueue() { return m_videoQueue; }
    bool isFramePaused() const;
    std::shared_ptr<PreviewFrames> previewFrames() const { return m_preview; }
    // Shows a frame in the preview, as the controller's own frames are: from
    // any thread, for as long as the returned function is kept (it does
    // nothing once the controller is gone). A live scanner that holds the
    // device after standDown() hands its frames here, so the preview stays the
    // one picture of the camera.
    std::function<void(const cameradevice::PixelBuffer&)> previewSink() const;
    // The device and its access, for a live scanner that reads the camera
    // after standDown(); none without a camera. Without an access of its own
    // the camera counts as authorised.
    cameradevice::CameraDevice* device() const { return m_env.device; }
    const cameradevice::CameraAccess& access() const;
    int previewFrame() const { return m_previewFrame; }

    // For QML.
    QSizeF sensorDimensionsQt() const { return {m_sensorDimensions.width, m_sensorDimensions.height}; }
    QString qualityName() const;
    void setQualityName(const QString& name);
    Status statusValue() const { return static_cast<Status>(m_status.kind); }
    QString statusMessage() const { return QString::fromStdString(m_status.message); }
    QVariant expectedQuadAspectQt() const;
    void setExpectedQuadAspectQt(const QVariant& aspect);
    QVariantList detectedQuadQt() const;
    Q_INVOKABLE void startCamera(const QString& owner);
    Q_INVOKABLE void stopCamera(const QString& owner);
    Q_INVOKABLE void standDownCamera(const QString& owner);
    Q_INVOKABLE void switchCamera(bool front);
    Q_INVOKABLE void takePhoto();
    Q_INVOKABLE void requestZoom(double factor) { setZoom(factor); }
    Q_INVOKABLE void requestUltraWide(bool preferred) { setUltraWide(preferred); }
    Q_INVOKABLE void rearm() { rearmAutoCapture(); }
    // A tap in a preview of w × h, focused where it lands in the picture.
    Q_INVOKABLE void focusAtViewPoint(double x, double y, double width, double height);
    // The detected quad's corners in a view of w × h (empty without a quad).
    Q_INVOKABLE QVariantList quadInView(double width, double height) const;
    // What the overlay draws in a view of w × h: "points" (the corners),
    // "brackets" (three points per corner mark), "bounds" (a rect),
    // "bracketLength" and "trace" (the outline cut at the stability progress);
    // an empty map without a quad.
    Q_INVOKABLE QVariantMap quadOverlay(double width, double height) const;
    // The same for another outline (four corners, fractions of the picture),
    // traced to `progress`: the card a screen holds on to after it is lost.
    Q_INVOKABLE QVariantMap quadOverlayOf(const QVariantList& corners, double width, double height,
                                          double progress) const;
    // A tap in a view of w × h as the camera's point of interest.
    Q_INVOKABLE QPointF devicePointAt(double x, double y, double width, double height) const;
    Q_INVOKABLE void focusAt(double x, double y) { focus(x, y); }
    Q_INVOKABLE QString sizeLabelFor(const QString& quality) const;

signals:
    void sensorDimensionsChanged();
    void qualityChanged();
    void statusChanged();
    void isTorchAvailableChanged();
    void isTorchOnChanged();
    void prefersMaximumResolutionChanged();
    void zoomChanged();
    void maximumZoomChanged();
    void usesFrontCameraChanged();
    void previewAspectChanged();
    void isDetectionEnabledChanged();
    void expectedQuadAspectChanged();
    void isAutoCaptureEnabledChanged();
    void detectedQuadChanged();
    void stabilityProgressChanged();
    void autoCaptureTickChanged();
    void isAutoCaptureSuspendedChanged();
    void wideAngleZoomChanged();
    void relativeZoomChanged();
    void prefersUltraWideChanged();
    void inFlightCountChanged();
    void previewFrameChanged();
    void photoCaptured(const QByteArray& jpeg);
    void captureFailed(const QString& message);

private:
    // A frame of `width` × `height` (as the sensor stores it) reached the preview.
    void notePreviewFrame(int width, int height);
    struct DeviceState;
    struct ConfigureResult;

    concurrency::Task<void> startSession(bool front);
    concurrency::Task<bool> isSessionRunning();
    concurrency::Task<void> resumeIfOwned();
    concurrency::Task<bool> configureSession(bool front);
    concurrency::Task<void> runStartItem();
    concurrency::Task<std::optional<std::string>> takeShot(cameradevice::PhotoSettings settings, std::uint64_t id);
    void refreshDeviceState();
    void observeSessionNotifications();
    void setStatus(CameraStatus status);
    void setZoomValue(double zoom);
    void removeInFlight(std::uint64_t id);
    QVariantMap overlayOf(const DetectedQuad& quad, double width, double height, double progress) const;

    Environment m_env;
    concurrency::Clock& m_clock;
    concurrency::Executor& m_main;

    SizeF m_sensorDimensions{4032, 3024};
    CameraQuality m_quality = CameraQuality::hd;
    CameraStatus m_status;
    bool m_torchAvailable = false;
    bool m_torchOn = false;
    bool m_prefersMaximumResolution = false;
    double m_zoom = 1;
    double m_maximumZoom = 1;
    bool m_usesFrontCamera = false;
    double m_previewAspect = 0.75;
    bool m_detectionEnabled = true;
    std::optional<double> m_expectedQuadAspect;
    bool m_autoCaptureEnabled = true;
    std::optional<DetectedQuad> m_detectedQuad;
    double m_stabilityProgress = 0;
    int m_autoCaptureTick = 0;
    QuadStabilityTracker m_stability;
    bool m_autoCaptureSuspended = false;
    std::unique_ptr<DeviceState> m_device;         // written on the session queue while the main thread waits
    std::shared_ptr<FrameDelegate> m_frameDelegate;  // likewise
    std::vector<std::uint64_t> m_inFlight;
    std::uint64_t m_nextShot = 1;
    std::optional<foundation::Uuid> m_owner;
    double m_wideAngleZoom = 1;
    bool m_prefersUltraWide = true;
    std::shared_ptr<PreviewFrames> m_preview;
    int m_previewFrame = 0;
    // Frames, events and shots reach the controller only while it exists: the
    // destructor clears it, and the jobs that read it run on the main thread.
    std::shared_ptr<std::atomic<CameraController*>> m_self;
    concurrency::TaskScope m_tasks;
    // Last: destroyed first, so no queued work outlives the state it touches.
    concurrency::SerialExecutor m_videoQueue{"com.orvik.quillo.camera.video"};
    concurrency::SerialExecutor m_sessionQueue{"com.orvik.quillo.camera"};
};

}  // namespace quillo::capture
