/*
 * Drives one camera device for the scanner's view: starting and stopping it, zoom, torch and
 * focus, photos, and the outline of a detected page. Device work is posted to a serial session
 * queue, frames arrive on a video queue, and published properties change on the main executor.
 * Frames feed the preview and a frame delegate, whose quads come back to the main executor and go
 * through a stability tracker that can trigger an automatic capture. Callbacks reach the
 * controller through a shared atomic pointer that its destructor clears. The last part turns this
 * state into values for QML.
 */
#include "quillo/capture/ui/CameraController.h"

#include "quillo/capture/FrameDelegate.h"
#include "quillo/capture/OverlayGeometry.h"
#include "quillo/capture/ui/PreviewFrames.h"

#include "platform/camera/FrameSourceCamera.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imageproc/ImageProcessor.h"

#include <QRectF>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace quillo::capture {

using namespace std::chrono_literals;
using concurrency::Task;

// What is known of the open device. It exists only after a device was opened and gave its
// capabilities; while it is null, zoom, torch and focus items do nothing.
struct CameraController::DeviceState {
    cameradevice::CameraCapabilities capabilities;
    double zoomFactor = 1;
};

// Brings the outcome back from the session queue, so that the status is set by the caller and not
// on that queue.
struct CameraController::ConfigureResult {
    bool ok = false;
    std::optional<CameraStatus> failure;
};

namespace {

// A photo's result, handed from the device's queue back to the suspended capture.
struct ShotState {
    std::optional<cameradevice::PhotoResult> result;
    std::coroutine_handle<> handle;
    concurrency::Executor* resumeOn = nullptr;
    concurrency::detail::ChainContext chain;
};

// Turns a callback-style photo request into something a coroutine can await. The callback must be
// called exactly once: each call schedules a resumption of the same coroutine.
class ShotAwaiter {
public:
    explicit ShotAwaiter(std::function<void(std::function<void(cameradevice::PhotoResult)>)> launch)
        : m_state(std::make_shared<ShotState>()), m_launch(std::move(launch))
    {
    }

    // Suspending is a must, because the request is only launched in await_suspend.
    bool await_ready() const noexcept { return false; }

    template <class P>
    void await_suspend(std::coroutine_handle<P> handle)
    {
        // The state is shared with the callback, so it does not depend on the awaiter's lifetime.
        // Handle, executor and chain are filled in before the launch, as the callback reads all
        // three.
        m_state->handle = handle;
        m_state->resumeOn = concurrency::currentExecutor();
        if (const auto* chain = concurrency::detail::chainOf(handle))
            m_state->chain = *chain;
        // Launched only once the handle is known, so the result cannot race it.
        m_launch([state = m_state](cameradevice::PhotoResult result) {
            state->result = std::move(result);
            concurrency::detail::scheduleResume(state->resumeOn, state->handle, state->chain);
        });
    }

    // The result is stored before the resumption is scheduled, so it is present here.
    cameradevice::PhotoResult await_resume() { return std::move(*m_state->result); }

private:
    std::shared_ptr<ShotState> m_state;
    std::function<void(std::function<void(cameradevice::PhotoResult)>)> m_launch;
};

// 1.0 when the device's ultra-wide lens can focus continuously; otherwise none.
std::optional<double> ultraWideZoomFactor(const cameradevice::CameraCapabilities& caps)
{
    if (caps.switchOverZoomFactors.empty() || !caps.hasUltraWide)
        return std::nullopt;
    return caps.ultraWideAutoFocus ? std::optional<double>(1.0) : std::nullopt;
}

// The first zoom factor at which the device changes lens: a list of 2 and 5 gives 2, and a device
// without such factors gives 1.
double firstSwitchOver(const cameradevice::CameraCapabilities& caps)
{
    return caps.switchOverZoomFactors.empty() ? 1.0 : caps.switchOverZoomFactors.front();
}

// Sets a property and signals it only when the value differs. The member is written first, so a
// slot that reads the property gets the new value, and repeated equal values, such as the same
// aspect with each frame, stay silent.
template <class T, class Signal>
void assign(CameraController* self, T& member, const T& value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    (self->*signal)();
}

std::mutex g_sharedMutex;  // guards only the hand-over of the app's environment at start-up
std::optional<CameraController::Environment> g_sharedEnvironment;

// An empty text means no owner, which lets stop and standDown skip their ownership check.
std::optional<foundation::Uuid> ownerFrom(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return foundation::Uuid::parse(text.toStdString());
}

}  // namespace

// Clock, executor and device are borrowed from the environment and must outlive the controller;
// clock and executor fall back to the system's when not given.
CameraController::CameraController(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)),
      m_clock(m_env.clock ? *m_env.clock : concurrency::Clock::system()),
      m_main(m_env.main ? *m_env.main : concurrency::MainExecutor::shared()), m_stability(m_env.patience),
      m_preview(std::make_shared<PreviewFrames>()), m_self(std::make_shared<std::atomic<CameraController*>>(this))
{
    observeSessionNotifications();
}

CameraController::~CameraController()
{
    if (m_env.device) {
        cameradevice::CameraDevice* device = m_env.device;
        // Captures the device pointer alone, since the item must not need the controller. Taking
        // the handlers away first keeps frames and events from arriving while the device stops.
        m_sessionQueue.post([device] {
            device->setFrameHandler(nullptr, {});
            device->setEventHandler({});
            if (device->isRunning())
                device->stopRunning();
        });
    }
    // From here on, callbacks already posted to the main executor load a null pointer and do
    // nothing.
    m_self->store(nullptr);
}

CameraController& CameraController::shared()
{
    static CameraController* controller = [] {
        Environment env;
        {
            // The environment is copied under the lock, and the slower work of opening a webcam
            // happens after it is released.
            std::lock_guard lock(g_sharedMutex);
            if (g_sharedEnvironment)
                env = *g_sharedEnvironment;
        }
        if (!env.device) {
            // The machine's webcam; without one the camera reports itself unavailable.
            static const std::unique_ptr<cameradevice::FrameSourceCamera> webcam = cameradevice::FrameSourceCamera::webcam(0);
            env.device = webcam.get();
        }
        if (!env.patience)
            env.patience = [] { return foundation::UserDefaults::standard().getString("scan.patience", ""); };
        return new CameraController(std::move(env));  // lives for the process
    }();
    // Its device does not: the process's camera and the webcam above are
    // statics made before this one, so they go after it, and this lets the
    // device work the controller queued end before they do.
    static const struct QueuedWorkEnds {
        ~QueuedWorkEnds()
        {
            controller->m_sessionQueue.waitForQueued();
            controller->m_videoQueue.waitForQueued();
        }
    } queuedWorkEnds;
    return *controller;
}

// Has to be called before the first use of shared(), which reads the environment once, when it
// builds the controller.
void CameraController::setSharedEnvironment(Environment environment)
{
    std::lock_guard lock(g_sharedMutex);
    g_sharedEnvironment = std::move(environment);
}

const cameradevice::CameraAccess& CameraController::access() const
{
    static const cameradevice::CameraAccess authorised;
    return m_env.access ? *m_env.access : authorised;
}

// Owner protocol ---------------------------------------------------------------

Task<void> CameraController::start(std::optional<foundation::Uuid> owner)
{
    if (owner)
        m_owner = owner;  // a start always takes the camera over
    // A stop pauses the frame delegate, so it is resumed even when the session turns out to be
    // running already.
    if (m_frameDelegate)
        m_frameDelegate->setPaused(false);
    if (m_status.kind == CameraStatus::Kind::running)
        co_return;
    co_await startSession(m_usesFrontCamera);
}

void CameraController::stop(std::optional<foundation::Uuid> owner)
{
    // Only the current owner can stop the camera. When view A starts it and view B then takes it
    // over, a late stop from A is ignored. If the caller or the controller has no owner, the stop
    // goes through.
    if (owner && m_owner && *m_owner != *owner)
        return;
    if (m_frameDelegate)
        m_frameDelegate->setPaused(true);
    resetStability();
    cameradevice::CameraDevice* device = m_env.device;
    // The device stops later, in its turn on the queue; the status turns idle right away. Use
    // standDown to wait for the real end.
    m_sessionQueue.post([device] {
        if (device && device->isRunning())
            device->stopRunning();
    });
    setStatus(CameraStatus::of(CameraStatus::Kind::idle));
}

// Does the same as stop but completes only after the queue has stopped the device, and sets the
// status to idle after that.
Task<void> CameraController::standDown(std::optional<foundation::Uuid> owner)
{
    if (owner && m_owner && *m_owner != *owner)
        co_return;
    if (m_frameDelegate)
        m_frameDelegate->setPaused(true);
    resetStability();
    cameradevice::CameraDevice* device = m_env.device;
    co_await concurrency::taskFrom([this, device]() -> Task<void> {
        co_await concurrency::on(m_sessionQueue);
        if (device && device->isRunning())
            device->stopRunning();
    });
    setStatus(CameraStatus::of(CameraStatus::Kind::idle));
}

// Goes through permission, configuration and start in that order and leaves a status for each way
// out: denied, the failure from configuring, running or idle.
Task<void> CameraController::startSession(bool front)
{
    // The status may lag behind the device, so the device is asked too before the work is skipped.
    if (m_status.kind == CameraStatus::Kind::running && co_await isSessionRunning())
        co_return;

    cameradevice::CameraAccess* access = m_env.access;
    const auto authorization = access ? access->status() : cameradevice::CameraAuthorization::authorized;
    if (authorization == cameradevice::CameraAuthorization::restricted || authorization == cameradevice::CameraAuthorization::denied) {
        setStatus(CameraStatus::of(CameraStatus::Kind::denied));
        co_return;
    }
    // access cannot be null here: without one, the authorisation above is already authorized and
    // the request is not evaluated.
    if (authorization == cameradevice::CameraAuthorization::notDetermined && !(co_await access->request())) {
        setStatus(CameraStatus::of(CameraStatus::Kind::denied));
        co_return;
    }

    setStatus(CameraStatus::of(CameraStatus::Kind::configuring));
    assign(this, m_usesFrontCamera, front, &CameraController::usesFrontCameraChanged);
    // configureSession has set the failure as the status, so there is nothing to add.
    if (!(co_await configureSession(front)))
        co_return;

    co_await runStartItem();
    // Starting reports no result, so the device is asked afterwards. If it is not running, one
    // more attempt follows after 350 ms; a second miss ends in idle.
    bool running = co_await isSessionRunning();
    if (!running) {
        try {
            co_await m_clock.sleep(350ms);
        } catch (const concurrency::CancellationError&) {
            // a cancelled wait still tries once more
        }
        co_await runStartItem();
        running = co_await isSessionRunning();
    }
    setStatus(CameraStatus::of(running ? CameraStatus::Kind::running : CameraStatus::Kind::idle));
    refreshDeviceState();
}

// Goes through the session queue, so it runs after configuration work queued earlier and before
// the check that follows it.
Task<void> CameraController::runStartItem()
{
    cameradevice::CameraDevice* device = m_env.device;
    co_await concurrency::taskFrom([this, device]() -> Task<void> {
        co_await concurrency::on(m_sessionQueue);
        if (device && !device->isRunning())
            device->startRunning();
    });
}

Task<bool> CameraController::isSessionRunning()
{
    cameradevice::CameraDevice* device = m_env.device;
    co_return co_await concurrency::taskFrom([this, device]() -> Task<bool> {
        co_await concurrency::on(m_sessionQueue);
        co_return device && device->isRunning();
    });
}

// Called when the device reports something other than an interruption. A camera that nobody has
// claimed stays off.
Task<void> CameraController::resumeIfOwned()
{
    if (!m_owner)
        co_return;
    co_await startSession(m_usesFrontCamera);
}

// The returned function runs on the video queue and therefore captures no plain pointer to the
// controller. The frame is stored there at once; only its size travels to the main executor, where
// the controller is looked up.
std::function<void(const cameradevice::PixelBuffer&)> CameraController::previewSink() const
{
    return [preview = m_preview, alive = m_self, main = &m_main](const cameradevice::PixelBuffer& frame) {
        preview->store(frame);
        main->post([alive, width = frame.width, height = frame.height] {
            if (CameraController* self = alive->load())
                self->notePreviewFrame(width, height);
        });
    };
}

void CameraController::notePreviewFrame(int width, int height)
{
    // A device's frames may differ from the size it announced (a picture
    // played from a file, a webcam that picked its own mode): the outline
    // follows the picture as shown.
    if (width >= 1 && height >= 1)
        assign(this, m_previewAspect, static_cast<double>(height) / width, &CameraController::previewAspectChanged);
    // The counter moves with each frame, so the signal goes out even when the size is unchanged.
    ++m_previewFrame;
    emit previewFrameChanged();
}

// Opens the wanted lens and prepares it, all in one item on the session queue so that no other
// device work comes in between. The steps depend on each other: capabilities need an open device,
// and the start zoom needs the capabilities. The first failing step ends the work and its reason
// becomes the status.
Task<bool> CameraController::configureSession(bool front)
{
    // Read before the hop, so the queue works with the setting as it was when the call was made.
    const bool ultraWide = m_prefersUltraWide;
    const ConfigureResult result = co_await concurrency::taskFrom([this, front, ultraWide]() -> Task<ConfigureResult> {
        co_await concurrency::on(m_sessionQueue);
        cameradevice::CameraDevice* device = m_env.device;
        // Switching lenses closes the old device first; m_device stays null if anything before its
        // new assignment fails.
        if (device && m_device) {
            device->close();
            m_device.reset();
        }
        const auto wanted = front ? cameradevice::CameraPosition::front : cameradevice::CameraPosition::back;
        const auto positions = device ? device->positions() : std::vector<cameradevice::CameraPosition>{};
        if (positions.empty())
            co_return ConfigureResult{false, CameraStatus::of(CameraStatus::Kind::unavailable)};
        // The lens asked for, else whichever the device has.
        const auto position = std::find(positions.begin(), positions.end(), wanted) != positions.end() ? wanted
                                                                                                       : positions.front();
        if (const auto error = device->open(position))
            co_return ConfigureResult{false, CameraStatus::failed(*error)};
        const auto caps = device->capabilities();
        if (!caps)
            co_return ConfigureResult{false, CameraStatus::failed("The camera input was refused.")};
        m_device = std::make_unique<DeviceState>(DeviceState{*caps, device->zoomFactor()});

        // Made once and kept across lens changes, so its paused state and expected aspect carry
        // over. Detection results are posted to the main executor and dropped there if the
        // controller is gone.
        if (!m_frameDelegate) {
            std::shared_ptr<std::atomic<CameraController*>> alive = m_self;
            concurrency::Executor* main = &m_main;
            m_frameDelegate = std::make_shared<FrameDelegate>(
                [alive, main](std::optional<DetectedQuad> quad) {
                    main->post([alive, quad] {
                        if (CameraController* self = alive->load())
                            self->handleDetectedQuad(quad);
                    });
                },
                m_clock);
        }
        // Subscribed at every configuration: a live scanner that had the
        // device meanwhile took the frames for itself.
        device->setFrameHandler(&m_videoQueue,
                                [delegate = m_frameDelegate, show = previewSink()](const cameradevice::PixelBuffer& frame) {
                                    // The preview gets the frame first and regardless of the
                                    // delegate's paused state, so the picture keeps moving while
                                    // detection rests.
                                    show(frame);
                                    delegate->handle(frame);
                                });

        // Zoom and focus mode are changed only between lock and unlock.
        if (!device->lockForConfiguration())
            co_return ConfigureResult{false, CameraStatus::failed("The camera could not be set up.")};
        // With a first switch-over at 2 and an ultra-wide lens that can focus, preferring it
        // starts at 1; otherwise the zoom starts at 2, where the device changes lens.
        const double startZoom = ultraWide && ultraWideZoomFactor(*caps) ? 1.0 : firstSwitchOver(*caps);
        device->setZoomFactor(startZoom);
        if (caps->supportsContinuousAutoFocus)
            device->setContinuousAutoFocus();
        device->unlockForConfiguration();
        // Replaces the value from before the start zoom was set with what the device reports now.
        m_device->zoomFactor = device->zoomFactor();
        co_return ConfigureResult{true, std::nullopt};
    });
    if (result.failure)
        setStatus(*result.failure);
    co_return result.ok;
}

void CameraController::observeSessionNotifications()
{
    if (!m_env.device)
        return;
    std::shared_ptr<std::atomic<CameraController*>> alive = m_self;
    concurrency::Executor* main = &m_main;
    m_env.device->setEventHandler([alive, main](cameradevice::CameraEvent event) {
        // The event is handled on the main executor. An interruption only changes the status; any
        // other event tries to start the session again for its owner.
        main->post([alive, event] {
            CameraController* controller = alive->load();
            if (!controller)
                return;
            if (event == cameradevice::CameraEvent::interrupted)
                controller->setStatus(CameraStatus::of(CameraStatus::Kind::idle));
            else
                controller->m_tasks.spawn(controller->resumeIfOwned(), &controller->m_main);
        });
    });
}

// Copies what the configured device can do into the published properties. Without a device the old
// values stay.
void CameraController::refreshDeviceState()
{
    if (!m_device)
        return;
    const auto& caps = m_device->capabilities;
    assign(this, m_torchAvailable, caps.hasTorch && caps.isTorchAvailable, &CameraController::isTorchAvailableChanged);
    // Frames are shown turned right: the upright width is the stored height.
    if (caps.videoSize.width >= 1 && caps.videoSize.height >= 1)
        assign(this, m_previewAspect, static_cast<double>(caps.videoSize.height) / caps.videoSize.width,
               &CameraController::previewAspectChanged);
    // A device that gives no photo size is taken to deliver photos as large as its video frames.
    cameradevice::PixelSize photo = caps.maxPhotoSize;
    if (photo.width <= 0)
        photo = caps.videoSize;
    assign(this, m_sensorDimensions, SizeF{static_cast<double>(photo.width), static_cast<double>(photo.height)},
           &CameraController::sensorDimensionsChanged);
    if (m_frameDelegate) {
        m_frameDelegate->setExpectedAspect(m_expectedQuadAspect);
    }
    // The zoom offered is capped at 8, so a device that reaches 15 shows 8, while one that reaches
    // 5 keeps 5.
    assign(this, m_maximumZoom, std::min(caps.maxZoom, 8.0), &CameraController::maximumZoomChanged);
    setZoomValue(m_device->zoomFactor);
    const double wide = firstSwitchOver(caps);
    // The relative zoom is signalled when either this factor or the zoom itself changes, here and
    // in setZoomValue.
    if (m_wideAngleZoom != wide) {
        m_wideAngleZoom = wide;
        emit wideAngleZoomChanged();
        emit relativeZoomChanged();
    }
}

Task<void> CameraController::useFrontCamera(bool front)
{
    if (m_usesFrontCamera == front)
        co_return;
    // Published before the device has switched, so the view reacts at once; if configuring fails,
    // the status tells.
    assign(this, m_usesFrontCamera, front, &CameraController::usesFrontCameraChanged);
    setTorchOn(false);  // its work item reaches the queue before the reconfiguration
    co_await configureSession(front);
    refreshDeviceState();
}

void CameraController::applyTorch()
{
    // The wanted state is copied on the calling side, so quick toggles reach the device in order,
    // each with its own value.
    const bool on = m_torchOn;
    std::shared_ptr<std::atomic<CameraController*>> alive = m_self;
    m_sessionQueue.post([this, alive, on] {
        // The controller is checked before any of its members; a device without a torch is left
        // alone.
        if (!alive->load() || !m_device || !m_device->capabilities.hasTorch || !m_env.device)
            return;
        if (!m_env.device->lockForConfiguration())
            return;  // left as it is, silently
        m_env.device->setTorch(on);
        m_env.device->unlockForConfiguration();
    });
}

// Clears the tracker and both published values together, so no outline or progress of an earlier
// page stays on screen.
void CameraController::resetStability()
{
    m_stability.reset();
    assign(this, m_detectedQuad, std::optional<DetectedQuad>(), &CameraController::detectedQuadChanged);
    assign(this, m_stabilityProgress, 0.0, &CameraController::stabilityProgressChanged);
}

void CameraController::syncFrameDelegate()
{
    // The delegate is created by the first configuration. An aspect set earlier is kept in the
    // member and passed on by refreshDeviceState.
    if (!m_frameDelegate)
        return;
    m_frameDelegate->setExpectedAspect(m_expectedQuadAspect);
}

// Device controls ---------------------------------------------------------------

void CameraController::setZoom(double factor)
{
    // With a maximum of 8, a pinch to 12 gives 8 and one to 0.5 gives 1. The view follows
    // immediately; the device follows when the queue gets to the item.
    const double zoom = std::min(std::max(factor, 1.0), m_maximumZoom);
    setZoomValue(zoom);
    std::shared_ptr<std::atomic<CameraController*>> alive = m_self;
    m_sessionQueue.post([this, alive, zoom] {
        if (!alive->load() || !m_device || !m_env.device || !m_env.device->lockForConfiguration())
            return;
        m_env.device->setZoomFactor(zoom);  // not clamped to the device's range
        m_device->zoomFactor = zoom;
        m_env.device->unlockForConfiguration();
    });
}

void CameraController::setUltraWide(bool preferred)
{
    if (m_prefersUltraWide == preferred)
        return;
    m_prefersUltraWide = preferred;
    emit prefersUltraWideChanged();
    // Before a device is configured only the wish is stored; configureSession reads it for the
    // start zoom.
    if (!m_device)
        return;
    const auto caps = m_device->capabilities;
    // Without a usable ultra-wide lens the zoom stays where it is. Turning the preference off goes
    // back to the first switch-over factor.
    const double target = preferred ? (ultraWideZoomFactor(caps) ? 1.0 : m_zoom) : firstSwitchOver(caps);
    cameradevice::CameraDevice* device = m_env.device;
    m_sessionQueue.post([this, device, caps, target] {
        if (!device || !device->lockForConfiguration())
            return;
        // std::clamp needs its lower bound not to exceed the upper one; the inner max keeps that
        // true for a device whose reported maximum lies below its minimum.
        const double clamped = std::clamp(target, caps.minZoom, std::max(caps.minZoom, caps.maxZoom));
        device->setZoomFactor(clamped);
        if (m_device)
            m_device->zoomFactor = clamped;
        device->unlockForConfiguration();
    });
    setZoomValue(target);
}

// The point is in the device's own coordinates; focusAtViewPoint converts from the view first.
void CameraController::focus(double x, double y)
{
    std::shared_ptr<std::atomic<CameraController*>> alive = m_self;
    m_sessionQueue.post([this, alive, x, y] {
        if (!alive->load() || !m_device || !m_env.device || !m_env.device->lockForConfiguration())
            return;
        // Either ability is enough to pass the point on; with neither, the device is only locked
        // and unlocked.
        if (m_device->capabilities.supportsFocusPoint || m_device->capabilities.supportsExposurePoint)
            m_env.device->focus(x, y);
        m_env.device->unlockForConfiguration();
    });
}

void CameraController::setZoomValue(double zoom)
{
    if (m_zoom == zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged();
    emit relativeZoomChanged();
}

// Photos and frames --------------------------------------------------------------

Task<std::vector<std::uint8_t>> CameraController::capture()
{
    // Fails at once, before anything is paused or counted as in flight.
    if (m_status.kind != CameraStatus::Kind::running)
        throw CaptureFailure(CaptureError::notRunning);
    // Detection rests while the photo is taken, so the frame delegate finds no quads that could
    // trigger another one.
    if (m_frameDelegate)
        m_frameDelegate->setPaused(true);

    cameradevice::PhotoSettings settings;
    settings.highestQuality = m_prefersMaximumResolution;
    if (m_device) {
        const auto& caps = m_device->capabilities;
        // There is no separate flash setting: the torch switch decides whether the photo is taken
        // with flash.
        if (caps.hasFlash)
            settings.flash = m_torchOn;
        if (caps.maxPhotoSize.width >= 1 && caps.maxPhotoSize.height >= 1)
            settings.maxDimensions = caps.maxPhotoSize;
    }
    settings.mirrored = m_usesFrontCamera;
    // Kept for the time after the photo, so changing the quality meanwhile does not affect a photo
    // already asked for.
    const CameraQuality quality = m_quality;
    // The id lets overlapping photos leave the list in whatever order they finish.
    const std::uint64_t id = m_nextShot++;
    m_inFlight.push_back(id);
    emit inFlightCountChanged();

    cameradevice::CameraDevice* device = m_env.device;
    std::shared_ptr<std::atomic<CameraController*>> alive = m_self;
    concurrency::Executor* main = &m_main;
    // A named awaiter, not a temporary in the co_await: g++ 12 may destroy a
    // temporary holding captures twice.
    ShotAwaiter shot([this, device, settings, alive, main, id](auto complete) {
        m_sessionQueue.post([device, settings, alive, main, id, complete = std::move(complete)] {
            // Runs for failures as well, so the in-flight count goes down for each photo that is
            // answered. The removal is posted before the capture is resumed, and it finds the
            // controller through the shared pointer.
            auto finish = [alive, main, id, complete](cameradevice::PhotoResult r) {
                main->post([alive, id] {
                    if (CameraController* self = alive->load())
                        self->removeInFlight(id);
                });
                complete(std::move(r));
            };
            if (!device) {
                finish(std::string("The camera is not ready yet."));
                return;
            }
            device->capturePhoto(settings, finish);
        });
    });
    cameradevice::PhotoResult result = co_await shot;

    // Resumed before the result is looked at, because the throws below would otherwise leave
    // detection paused.
    if (m_frameDelegate)
        m_frameDelegate->setPaused(false);
    if (auto* error = std::get_if<std::string>(&result))
        throw CaptureFailure(CaptureError::failed, *error);
    std::vector<std::uint8_t> data = std::move(std::get<std::vector<std::uint8_t>>(result));
    if (data.empty())
        throw CaptureFailure(CaptureError::noImageData);

    // When the quality has no target size, the photo is returned as the device delivered it.
    if (const auto longSide = targetLongSide(quality, m_sensorDimensions)) {
        // Re-encoding a full-size photo takes a while: off the main thread.
        const double jpeg = jpegQuality(quality);
        // data is captured by reference; this holds because the capture stays suspended in the
        // same frame until the nested task is done.
        auto smaller = co_await concurrency::taskFrom(
            [&data, side = *longSide, jpeg, main]() -> Task<std::optional<std::vector<std::uint8_t>>> {
                co_await concurrency::on(concurrency::ThreadPool::shared());
                auto out = downscaledJPEG(data, side, jpeg);
                co_await concurrency::on(*main);
                co_return out;
            });
        // If scaling gives nothing, the full-size photo is kept rather than failing the capture.
        if (smaller)
            data = std::move(*smaller);
    }
    co_return data;
}

void CameraController::removeInFlight(std::uint64_t id)
{
    const auto before = m_inFlight.size();
    std::erase(m_inFlight, id);
    // Signals only when the id was still listed.
    if (m_inFlight.size() != before)
        emit inFlightCountChanged();
}

std::optional<std::vector<std::uint8_t>> CameraController::downscaledJPEG(const std::vector<std::uint8_t>& data,
                                                                          double maxPixelSize, double quality)
{
    // Targets below 640 pixels are refused; the capture then keeps its original data.
    if (maxPixelSize < 640)
        return std::nullopt;
    return imageproc::downscaledJPEG(data, maxPixelSize, quality);
}

void CameraController::handleDetectedQuad(const std::optional<DetectedQuad>& quad)
{
    // Quads posted before detection was switched off may still arrive. They are not tracked, and
    // an outline left from before is cleared.
    if (!m_detectionEnabled) {
        if (m_detectedQuad)
            resetStability();
        return;
    }
    m_stability.update(quad);
    assign(this, m_detectedQuad, m_stability.smoothed(), &CameraController::detectedQuadChanged);
    assign(this, m_stabilityProgress, m_stability.progress(), &CameraController::stabilityProgressChanged);
    // The suspended flag is raised with the first ready quad, so a page held still triggers one
    // capture and not one per frame. rearmAutoCapture lowers it again.
    if (m_autoCaptureEnabled && !m_autoCaptureSuspended && m_stability.isReady()) {
        m_autoCaptureSuspended = true;
        emit isAutoCaptureSuspendedChanged();
        // A counter instead of a flag makes each trigger a change that a view can observe.
        ++m_autoCaptureTick;
        emit autoCaptureTickChanged();
    }
}

// Tracking starts from nothing at once, but the flag falls only after 900 ms, which leaves time to
// turn the page before the next automatic photo.
void CameraController::rearmAutoCapture()
{
    resetStability();
    m_tasks.spawn(concurrency::taskFrom([this]() -> Task<void> {
                      try {
                          co_await m_clock.sleep(900ms);
                      } catch (const concurrency::CancellationError&) {
                          // a cancelled wait clears the flag too
                      }
                      assign(this, m_autoCaptureSuspended, false, &CameraController::isAutoCaptureSuspendedChanged);
                  }),
                  &m_main);
}

bool CameraController::isFramePaused() const { return m_frameDelegate && m_frameDelegate->isPaused(); }

// Settings -------------------------------------------------------------------------

void CameraController::setStatus(CameraStatus status) { assign(this, m_status, status, &CameraController::statusChanged); }

void CameraController::setQuality(CameraQuality quality)
{
    assign(this, m_quality, quality, &CameraController::qualityChanged);
    // Only the hd quality asks the device for its highest photo quality; choosing any other turns
    // that off.
    assign(this, m_prefersMaximumResolution, quality == CameraQuality::hd,
           &CameraController::prefersMaximumResolutionChanged);
}

void CameraController::setTorchOn(bool on)
{
    assign(this, m_torchOn, on, &CameraController::isTorchOnChanged);
    // Sent to the queue even when the value is unchanged, so the device is brought in line if its
    // torch differs from the property.
    applyTorch();
}

void CameraController::setDetectionEnabled(bool enabled)
{
    assign(this, m_detectionEnabled, enabled, &CameraController::isDetectionEnabledChanged);
    // The last outline would otherwise stay on screen, as later quads are no longer tracked.
    if (!enabled)
        resetStability();
}

void CameraController::setExpectedQuadAspect(std::optional<double> aspect)
{
    assign(this, m_expectedQuadAspect, aspect, &CameraController::expectedQuadAspectChanged);
    syncFrameDelegate();
}

void CameraController::setAutoCaptureEnabled(bool enabled)
{
    assign(this, m_autoCaptureEnabled, enabled, &CameraController::isAutoCaptureEnabledChanged);
}

// QML --------------------------------------------------------------------------------

QString CameraController::qualityName() const { return QString::fromUtf8(rawValue(m_quality).data()); }

void CameraController::setQualityName(const QString& name)
{
    // An unknown name leaves the current quality as it is.
    if (const auto q = cameraQualityFromRawValue(name.toStdString()))
        setQuality(*q);
}

// The view's cases are the device layer's, one for one.
static_assert(int(CameraController::Status::Failed) == int(CameraStatus::Kind::failed));
static_assert(int(CameraController::Status::Idle) == int(CameraStatus::Kind::idle));
static_assert(int(CameraController::Status::Configuring) == int(CameraStatus::Kind::configuring));
static_assert(int(CameraController::Status::Running) == int(CameraStatus::Kind::running));
static_assert(int(CameraController::Status::Denied) == int(CameraStatus::Kind::denied));
static_assert(int(CameraController::Status::Unavailable) == int(CameraStatus::Kind::unavailable));

QVariant CameraController::expectedQuadAspectQt() const
{
    return m_expectedQuadAspect ? QVariant(*m_expectedQuadAspect) : QVariant();
}

void CameraController::setExpectedQuadAspectQt(const QVariant& aspect)
{
    bool ok = false;
    const double value = aspect.toDouble(&ok);
    // An undefined or null value, a text that is no number, zero and negative numbers all mean
    // that no aspect is expected; 0.707 or the text "0.707" sets it.
    setExpectedQuadAspect(aspect.isValid() && !aspect.isNull() && ok && value > 0 ? std::optional<double>(value)
                                                                                  : std::nullopt);
}

QVariantList CameraController::detectedQuadQt() const
{
    QVariantList out;
    if (m_detectedQuad)
        for (const auto& p : m_detectedQuad->corners())
            out.append(QPointF(p.x, p.y));
    return out;
}

// QML cannot await a coroutine, so start, stand-down and lens switch are spawned as tasks and
// report through the properties' signals. Stopping needs no wait and is called directly.
void CameraController::startCamera(const QString& owner) { m_tasks.spawn(start(ownerFrom(owner)), &m_main); }
void CameraController::stopCamera(const QString& owner) { stop(ownerFrom(owner)); }
void CameraController::standDownCamera(const QString& owner) { m_tasks.spawn(standDown(ownerFrom(owner)), &m_main); }
void CameraController::switchCamera(bool front) { m_tasks.spawn(useFrontCamera(front), &m_main); }

void CameraController::takePhoto()
{
    m_tasks.spawn(concurrency::taskFrom([this]() -> Task<void> {
                      try {
                          const auto jpeg = co_await capture();
                          // QByteArray copies the bytes, so receivers do not depend on the local
                          // vector.
                          emit photoCaptured(QByteArray(reinterpret_cast<const char*>(jpeg.data()),
                                                        static_cast<qsizetype>(jpeg.size())));
                      } catch (const CaptureFailure& failure) {
                          emit captureFailed(QString::fromUtf8(failure.what()));
                      }
                  }),
                  &m_main);
}

void CameraController::focusAtViewPoint(double x, double y, double width, double height)
{
    const QPointF point = devicePointAt(x, y, width, height);
    focus(point.x(), point.y());
}

QVariantList CameraController::quadInView(double width, double height) const
{
    QVariantList out;
    if (!m_detectedQuad)
        return out;
    // Uses the same fill mapping and aspect as the overlay and the focus point, so the corners
    // land on the page as the preview shows it.
    for (const auto& p : mapQuad(*m_detectedQuad, AspectFill::of(width, height, m_previewAspect)))
        out.append(QPointF(p.x, p.y));
    return out;
}

QVariantMap CameraController::quadOverlay(double width, double height) const
{
    if (!m_detectedQuad)
        return {};
    return overlayOf(*m_detectedQuad, width, height, m_stabilityProgress);
}

QVariantMap CameraController::quadOverlayOf(const QVariantList& corners, double width, double height,
                                            double progress) const
{
    // A quad needs exactly four points, given in the order of its fields; anything else gives an
    // empty map.
    if (corners.size() != 4)
        return {};
    std::array<QuadPoint, 4> p;
    for (std::size_t i = 0; i < 4; ++i) {
        const QPointF point = corners[static_cast<qsizetype>(i)].toPointF();
        p[i] = {point.x(), point.y()};
    }
    return overlayOf(DetectedQuad{p[0], p[1], p[2], p[3], 1}, width, height, progress);
}

QVariantMap CameraController::overlayOf(const DetectedQuad& quad, double width, double height, double progress) const
{
    QVariantMap out;
    const auto fill = AspectFill::of(width, height, m_previewAspect);
    const auto mapped = mapQuad(quad, fill);
    const std::vector<ViewPoint> points(mapped.begin(), mapped.end());
    // Brackets are 6 % of the shorter content side but at least 16 long: content 400 wide and 711
    // high gives 24, while 200 wide would give 12 and gets 16.
    const double length = std::max(0.06 * std::min(fill.contentWidth, fill.contentHeight), 16.0);
    QVariantList corners;
    for (const auto& p : points)
        corners.append(QPointF(p.x, p.y));
    QVariantList brackets;
    for (const auto& mark : cornerBrackets(points, length)) {
        QVariantList line;
        for (const auto& p : mark)
            line.append(QPointF(p.x, p.y));
        // Wrapped in a QVariant so that it is added as one nested list; appending the list itself
        // would add its points one by one.
        brackets.append(QVariant(line));
    }
    const ViewRect bounds = boundingRect(points);
    out.insert(QStringLiteral("points"), corners);
    out.insert(QStringLiteral("brackets"), brackets);
    out.insert(QStringLiteral("bounds"), QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
    out.insert(QStringLiteral("bracketLength"), length);
    QVariantList trace;
    // Only the trace depends on the progress; the other entries follow from the quad and the
    // view's size.
    for (const auto& p : trimmedOutline(points, progress))
        trace.append(QPointF(p.x, p.y));
    out.insert(QStringLiteral("trace"), trace);
    return out;
}

QPointF CameraController::devicePointAt(double x, double y, double width, double height) const
{
    const auto point = devicePointOfInterest(ViewPoint{x, y}, AspectFill::of(width, height, m_previewAspect));
    return {point.x, point.y};
}

QString CameraController::sizeLabelFor(const QString& quality) const
{
    const auto q = cameraQualityFromRawValue(quality.toStdString());
    // An unknown quality name gives an empty label.
    return q ? QString::fromStdString(sizeLabel(*q, m_sensorDimensions)) : QString();
}

}  // namespace quillo::capture
