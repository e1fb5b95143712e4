#pragma once

#include "platform/camera/CameraDevice.h"
#include "platform/concurrency/Clock.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quillo::cameradevice {

// A point of the upright picture, 0 to 1 with the origin at the top left.
struct ScenePoint {
    double x = 0;
    double y = 0;
};

// Corners of the subject in the upright picture: top left, top right, bottom
// right, bottom left.
using ScenePose = std::array<ScenePoint, 4>;

enum class SyntheticSubject { page, card, code, textLines };

// One stretch of the script. With a pose the subject is in view (reached at
// once, or glided to from the previous pose over the step); without one it has
// left the picture.
struct SyntheticStep {
    double seconds = 1;
    std::optional<ScenePose> pose;
    double jitter = 0;   // random corner movement per frame, in picture units
    bool glide = false;
};

// What the synthetic camera shows and how it misbehaves. The same seed and
// script give the same frames.
struct SyntheticScript {
    std::uint64_t seed = 1;
    SyntheticSubject subject = SyntheticSubject::page;
    std::vector<SyntheticStep> steps;  // the last step lasts for ever
    double noise = 4;                  // sensor noise, standard deviation in 8-bit levels
    double fps = 30;
    PixelSize videoSize{640, 480};
    PixelSize photoSize{4032, 3024};

    // Failures.
    CameraAuthorization authorization = CameraAuthorization::authorized;
    bool grantOnRequest = true;
    std::vector<CameraPosition> lenses{CameraPosition::back, CameraPosition::front};
    bool refuseInput = false;
    bool refuseLock = false;
    int startsBeforeRunning = 1;   // start calls until the session runs; 0: never
    std::optional<std::string> photoError;

    // Lens description of the back camera.
    bool tripleLens = true;
    bool ultraWideAutoFocus = true;
    double maxZoom = 15;
};

// A camera that films a page, card, code or text lines on a desk, following a
// seeded script on the given clock, so that tests can drive live detection and
// auto-capture frame by frame.
class SyntheticCamera final : public CameraDevice {
public:
    explicit SyntheticCamera(SyntheticScript script, concurrency::Clock& clock = concurrency::Clock::system());
    ~SyntheticCamera() override;

    CameraAccess& access() { return m_access; }
    // Where the subject is at `secondsSinceStart` of the script (none when out of view).
    std::optional<ScenePose> poseAt(double secondsSinceStart) const;
    // The upright picture at a moment of the script, as 8-bit BGR of `size`.
    std::vector<std::uint8_t> render(double secondsSinceStart, PixelSize uprightSize, std::uint64_t frameIndex) const;
    // Fires a session event, as the system would.
    void raise(CameraEvent event);
    int startCalls() const { return m_startCalls.load(); }
    int openCalls() const { return m_openCalls.load(); }

    std::vector<CameraPosition> positions() const override;
    std::optional<std::string> open(CameraPosition position) override;
    void close() override;
    std::optional<CameraCapabilities> capabilities() const override;
    bool lockForConfiguration() override;
    void unlockForConfiguration() override;
    double zoomFactor() const override;
    void setZoomFactor(double factor) override;
    void setTorch(bool on) override;
    bool isTorchOn() const override;
    void focus(double x, double y) override;
    void setContinuousAutoFocus() override;
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override;
    void setFrameHandler(concurrency::Executor* queue, std::function<void(const PixelBuffer&)> handler) override;
    void setEventHandler(std::function<void(CameraEvent)> handler) override;
    void capturePhoto(const PhotoSettings& settings, std::function<void(PhotoResult)> completion) override;

    struct Controls {
        double zoom = 1;
        bool torch = false;
        std::optional<ScenePoint> focusPoint;
        bool continuousFocus = false;
        int locks = 0;
    };
    Controls controls() const;

private:
    struct Shared;
    void scheduleFrame();

    SyntheticScript m_script;
    concurrency::Clock& m_clock;
    CameraAccess m_access;
    std::shared_ptr<Shared> m_shared;
    std::atomic<int> m_startCalls{0};
    std::atomic<int> m_openCalls{0};
    // Last, so that it is destroyed first: it waits for a shot in progress.
    concurrency::SerialExecutor m_photoQueue{"synthetic camera photos"};
};

}  // namespace quillo::cameradevice
