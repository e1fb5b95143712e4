#pragma once

#include "platform/camera/PixelBuffer.h"

#include <atomic>
#include <memory>

namespace quillo::capture {

// The latest camera frame, for the preview: written on the frame queue, read
// by the preview's image provider on the render thread. One atomic pointer
// swap each way; a reader always sees a whole frame.
class PreviewFrames {
public:
    void store(const cameradevice::PixelBuffer& frame)
    {
        m_latest.store(std::make_shared<const cameradevice::PixelBuffer>(frame), std::memory_order_release);
    }
    std::shared_ptr<const cameradevice::PixelBuffer> latest() const { return m_latest.load(std::memory_order_acquire); }
    void clear() { m_latest.store(nullptr, std::memory_order_release); }

private:
    std::atomic<std::shared_ptr<const cameradevice::PixelBuffer>> m_latest;
};

}  // namespace quillo::capture
