/*
 * Declares the adapter that lets code written against ScreenCamera run on a CameraController. It
 * stores nothing but a reference to that controller, and its overrides leave the work to it.
 */
#pragma once

#include "quillo/camera/ScreenCamera.h"

namespace quillo::capture {
// A forward declaration is enough here, as the class holds only a reference; the source file
// includes the full type for the calls and connections.
class CameraController;
}

namespace quillo::camera {

// The camera screen's camera over the app's shared controller: calls go
// straight through, and the controller's change signals become the screen's.
class ControllerCamera final : public ScreenCamera {
    Q_OBJECT

public:
    // The controller has to live longer than this object, whoever the parent is. Explicit, so a
    // controller never turns into an adapter unasked.
    explicit ControllerCamera(capture::CameraController& controller, QObject* parent = nullptr);
    ~ControllerCamera() override;

    // Returns the controller, not this object, for the view to bind to.
    QObject* viewObject() override;
    capture::CameraStatus status() const override;
    concurrency::Task<void> start(foundation::Uuid owner) override;
    void stop(foundation::Uuid owner) override;
    concurrency::Task<void> standDown(foundation::Uuid owner) override;
    concurrency::Task<Bytes> capture() override;
    void rearmAutoCapture() override;
    void resetStability() override;
    concurrency::Task<void> useFrontCamera(bool front) override;
    bool usesFrontCamera() const override;
    void setUltraWide(bool preferred) override;
    bool isDetectionEnabled() const override;
    void setDetectionEnabled(bool enabled) override;
    std::optional<double> expectedQuadAspect() const override;
    void setExpectedQuadAspect(std::optional<double> aspect) override;
    bool isAutoCaptureEnabled() const override;
    void setAutoCaptureEnabled(bool enabled) override;
    bool isTorchAvailable() const override;
    bool isTorchOn() const override;
    void setTorchOn(bool on) override;
    capture::CameraQuality quality() const override;
    void setQuality(capture::CameraQuality quality) override;
    capture::SizeF sensorDimensions() const override;
    std::optional<capture::DetectedQuad> detectedQuad() const override;
    double zoom() const override;
    double maximumZoom() const override;
    void setZoom(double factor) override;
    cameradevice::CameraDevice* device() override;
    const cameradevice::CameraAccess& access() const override;
    std::function<void(const cameradevice::PixelBuffer&)> previewSink() override;

private:
    // Not owned. Being a reference it cannot be empty or pointed at another controller later.
    capture::CameraController& m_controller;
};

}  // namespace quillo::camera
