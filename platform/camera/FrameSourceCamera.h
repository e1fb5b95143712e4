#pragma once

#include "platform/camera/CameraDevice.h"
#include "platform/concurrency/Clock.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace quillo::cameradevice {

// A camera fed by pictures from elsewhere: a sequence of image files or a
// video played at a steady rate (on the clock, so tests can step it), or a
// webcam read through V4L2. One back lens, no torch, no zoom beyond 1. Frames
// are handed out as a sensor would: turned left, so that reading them turned
// right (orientation 6) shows them upright.
class FrameSourceCamera final : public CameraDevice {
public:
    ~FrameSourceCamera() override;

    // Plays the images in order, or the video when given one file that is not
    // an image; loops at the end. Nothing when nothing can be read.
    static std::unique_ptr<FrameSourceCamera> playing(std::vector<std::filesystem::path> files, double fps = 30,
                                                      concurrency::Clock& clock = concurrency::Clock::system());
    // The webcam /dev/video<index>; a camera without lenses (so "unavailable")
    // when there is none.
    static std::unique_ptr<FrameSourceCamera> webcam(int index = 0);
    // Whether this user may use the webcam: denied when /dev/video<index>
    // exists but may not be opened for reading and writing, else authorised
    // (a missing webcam is no matter of access).
    static CameraAuthorization webcamAuthorization(int index = 0);

    std::vector<CameraPosition> positions() const override;
    std::optional<std::string> open(CameraPosition position) override;
    void close() override;
    std::optional<CameraCapabilities> capabilities() const override;
    bool lockForConfiguration() override { return true; }
    void unlockForConfiguration() override { }
    double zoomFactor() const override { return 1; }
    void setZoomFactor(double) override { }  // a fixed lens
    void setTorch(bool) override { }
    bool isTorchOn() const override { return false; }
    void focus(double, double) override { }
    void setContinuousAutoFocus() override { }
    void startRunning() override;
    void stopRunning() override;
    bool isRunning() const override;
    void setFrameHandler(concurrency::Executor* queue, std::function<void(const PixelBuffer&)> handler) override;
    void setEventHandler(std::function<void(CameraEvent)> handler) override;
    void capturePhoto(const PhotoSettings& settings, std::function<void(PhotoResult)> completion) override;

    struct Impl;

private:
    explicit FrameSourceCamera(std::shared_ptr<Impl> impl);
    // Shared with the clock's pending frame job, which holds it only weakly.
    std::shared_ptr<Impl> m_impl;
};

}  // namespace quillo::cameradevice
