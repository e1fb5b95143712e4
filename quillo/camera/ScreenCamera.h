#pragma once

#include "quillo/camera/SessionImages.h"
#include "quillo/capture/CameraTypes.h"
#include "quillo/capture/DetectedQuad.h"

#include "platform/concurrency/Task.h"
#include "platform/foundation/Uuid.h"

#include <QObject>

#include <functional>
#include <optional>

namespace quillo::cameradevice {
class CameraAccess;
class CameraDevice;
struct PixelBuffer;
}  // namespace quillo::cameradevice

namespace quillo::camera {

// The camera as the camera screen drives it: the owner protocol, the shot and
// the settings a capture mode sets up. The app's is the shared controller
// (ControllerCamera); tests drive a fake. Setters of the real camera notify
// only on change, and the three signals carry the changes the screen reacts
// to. Main thread only.
class ScreenCamera : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~ScreenCamera() override;

    // What the views bind to for the picture, the outline and the ring; none
    // for a camera without pictures.
    virtual QObject* viewObject() = 0;

    virtual capture::CameraStatus status() const = 0;
    virtual concurrency::Task<void> start(foundation::Uuid owner) = 0;
    virtual void stop(foundation::Uuid owner) = 0;
    virtual concurrency::Task<void> standDown(foundation::Uuid owner) = 0;
    // The photo as JPEG; throws capture::CaptureFailure.
    virtual concurrency::Task<Bytes> capture() = 0;
    virtual void rearmAutoCapture() = 0;
    virtual void resetStability() = 0;
    virtual concurrency::Task<void> useFrontCamera(bool front) = 0;
    virtual bool usesFrontCamera() const = 0;
    virtual void setUltraWide(bool preferred) = 0;
    virtual bool isDetectionEnabled() const = 0;
    virtual void setDetectionEnabled(bool enabled) = 0;
    virtual std::optional<double> expectedQuadAspect() const = 0;
    virtual void setExpectedQuadAspect(std::optional<double> aspect) = 0;
    virtual bool isAutoCaptureEnabled() const = 0;
    virtual void setAutoCaptureEnabled(bool enabled) = 0;
    virtual bool isTorchAvailable() const = 0;
    virtual bool isTorchOn() const = 0;
    virtual void setTorchOn(bool on) = 0;
    virtual capture::CameraQuality quality() const = 0;
    virtual void setQuality(capture::CameraQuality quality) = 0;
    virtual capture::SizeF sensorDimensions() const = 0;
    virtual std::optional<capture::DetectedQuad> detectedQuad() const = 0;
    virtual double zoom() const = 0;
    virtual double maximumZoom() const = 0;
    virtual void setZoom(double factor) = 0;
    // What a live scanner reads after standDown(); none without a camera.
    virtual cameradevice::CameraDevice* device() = 0;
    virtual const cameradevice::CameraAccess& access() const = 0;
    // Where a live scanner hands the frames it reads, to be shown in the
    // camera's own preview; callable from any thread. Empty for a camera
    // without pictures.
    virtual std::function<void(const cameradevice::PixelBuffer&)> previewSink() = 0;

signals:
    void statusChanged();
    void autoCaptureTickChanged();
    void detectedQuadChanged();
    void settingsChanged();  // torch, auto-capture, quality, sensor, lens or zoom
};

}  // namespace quillo::camera
