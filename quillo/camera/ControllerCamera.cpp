/*
 * Adapts a CameraController to the ScreenCamera interface. Calls go down to the controller with
 * their arguments unchanged and its results come back as they are, so no camera state is kept here
 * that could fall out of step. Changes travel the other way through signal connections made once
 * in the constructor. Rules about owners, ranges or the order of calls therefore belong to the
 * controller, not to this class.
 */
#include "quillo/camera/ControllerCamera.h"

#include "quillo/capture/ui/CameraController.h"

namespace quillo::camera {

using capture::CameraController;

// Keeps a reference, so the controller must outlive this object. The parent owns the adapter
// alone, never the controller.
ControllerCamera::ControllerCamera(CameraController& controller, QObject* parent)
    : ScreenCamera(parent), m_controller(controller)
{
    // Each of these three has a signal of its own on the screen's side. They are joined signal to
    // signal, so no slot runs in between and a listener reads the new value through the getters
    // below.
    connect(&controller, &CameraController::statusChanged, this, &ScreenCamera::statusChanged);
    connect(&controller, &CameraController::autoCaptureTickChanged, this, &ScreenCamera::autoCaptureTickChanged);
    connect(&controller, &CameraController::detectedQuadChanged, this, &ScreenCamera::detectedQuadChanged);
    // Eight changes share one signal, so a listener cannot tell which setting moved and has to
    // read again those it shows. The list can be written this way because the signals all have the
    // same signature, which gives one pointer type. A new controller setting has to be added here,
    // or the screen is not told of its changes.
    for (auto signal : {&CameraController::isTorchOnChanged, &CameraController::isTorchAvailableChanged,
                        &CameraController::isAutoCaptureEnabledChanged, &CameraController::qualityChanged,
                        &CameraController::sensorDimensionsChanged, &CameraController::usesFrontCameraChanged,
                        &CameraController::zoomChanged, &CameraController::maximumZoomChanged})
        connect(&controller, signal, this, &ScreenCamera::settingsChanged);
}

// QObject drops the connections by itself. Nothing stops the camera here; whoever started it has
// to call stop with the same owner.
ControllerCamera::~ControllerCamera() = default;

// The view gets the controller itself, not this adapter, so bindings made on it read the
// controller's own properties.
QObject* ControllerCamera::viewObject() { return &m_controller; }
capture::CameraStatus ControllerCamera::status() const { return m_controller.status(); }
// Hands back the controller's task without awaiting it; this function is not a coroutine and adds
// no step of its own. The other task calls work the same way.
concurrency::Task<void> ControllerCamera::start(foundation::Uuid owner) { return m_controller.start(owner); }
void ControllerCamera::stop(foundation::Uuid owner) { m_controller.stop(owner); }
concurrency::Task<void> ControllerCamera::standDown(foundation::Uuid owner) { return m_controller.standDown(owner); }
concurrency::Task<Bytes> ControllerCamera::capture() { return m_controller.capture(); }
void ControllerCamera::rearmAutoCapture() { m_controller.rearmAutoCapture(); }
void ControllerCamera::resetStability() { m_controller.resetStability(); }
concurrency::Task<void> ControllerCamera::useFrontCamera(bool front) { return m_controller.useFrontCamera(front); }
bool ControllerCamera::usesFrontCamera() const { return m_controller.usesFrontCamera(); }
void ControllerCamera::setUltraWide(bool preferred) { m_controller.setUltraWide(preferred); }
bool ControllerCamera::isDetectionEnabled() const { return m_controller.isDetectionEnabled(); }
void ControllerCamera::setDetectionEnabled(bool enabled) { m_controller.setDetectionEnabled(enabled); }
std::optional<double> ControllerCamera::expectedQuadAspect() const { return m_controller.expectedQuadAspect(); }
void ControllerCamera::setExpectedQuadAspect(std::optional<double> aspect) { m_controller.setExpectedQuadAspect(aspect); }
bool ControllerCamera::isAutoCaptureEnabled() const { return m_controller.isAutoCaptureEnabled(); }
void ControllerCamera::setAutoCaptureEnabled(bool enabled) { m_controller.setAutoCaptureEnabled(enabled); }
bool ControllerCamera::isTorchAvailable() const { return m_controller.isTorchAvailable(); }
bool ControllerCamera::isTorchOn() const { return m_controller.isTorchOn(); }
void ControllerCamera::setTorchOn(bool on) { m_controller.setTorchOn(on); }
capture::CameraQuality ControllerCamera::quality() const { return m_controller.quality(); }
void ControllerCamera::setQuality(capture::CameraQuality quality) { m_controller.setQuality(quality); }
capture::SizeF ControllerCamera::sensorDimensions() const { return m_controller.sensorDimensions(); }
std::optional<capture::DetectedQuad> ControllerCamera::detectedQuad() const { return m_controller.detectedQuad(); }
double ControllerCamera::zoom() const { return m_controller.zoom(); }
double ControllerCamera::maximumZoom() const { return m_controller.maximumZoom(); }
void ControllerCamera::setZoom(double factor) { m_controller.setZoom(factor); }
// Borrowed from the controller, as is the access reference below; neither is handed over to the
// caller.
cameradevice::CameraDevice* ControllerCamera::device() { return m_controller.device(); }
const cameradevice::CameraAccess& ControllerCamera::access() const { return m_controller.access(); }
std::function<void(const cameradevice::PixelBuffer&)> ControllerCamera::previewSink() { return m_controller.previewSink(); }

}  // namespace quillo::camera
