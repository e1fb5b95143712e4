#pragma once

#include "quillo/capture/LiveQuadDetector.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace quillo::capture {

// Receives the camera's frames on the frame queue, runs live detection on the
// ones not dropped, and hands every result that was not skipped to `onQuad`
// (still on the frame queue). Its two settings are written on the main
// thread and read whole on the frame queue; the frame's shape is each
// frame's own.
class FrameDelegate {
public:
    FrameDelegate(std::function<void(std::optional<DetectedQuad>)> onQuad, concurrency::Clock& clock);

    void handle(const cameradevice::PixelBuffer& frame);

    bool isPaused() const { return m_paused.load(std::memory_order_acquire); }
    void setPaused(bool paused) { m_paused.store(paused, std::memory_order_release); }
    std::optional<double> expectedAspect() const;
    void setExpectedAspect(std::optional<double> aspect);

    // Frames reach the detector turned right: the sensor's landscape buffers are
    // read as upright portrait frames.
    static constexpr int kFrameOrientation = 6;

private:
    LiveQuadDetector m_detector;
    std::function<void(std::optional<DetectedQuad>)> m_onQuad;
    std::atomic<bool> m_paused{false};
    std::atomic<double> m_expectedAspect{std::numeric_limits<double>::quiet_NaN()};  // NaN: none
};

}  // namespace quillo::capture
