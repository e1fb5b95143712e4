/*
 * Filters camera frames, runs the live detector on the rest and reports its results through
 * m_onQuad. The pause flag and expected aspect are atomics, so they can change while frames are
 * being handled.
 */
#include "quillo/capture/FrameDelegate.h"

namespace quillo::capture {

FrameDelegate::FrameDelegate(std::function<void(std::optional<DetectedQuad>)> onQuad, concurrency::Clock& clock)
    : m_detector(clock), m_onQuad(std::move(onQuad))
{
}

std::optional<double> FrameDelegate::expectedAspect() const
{
    // Loaded once, so the value tested is the value returned.
    const double value = m_expectedAspect.load(std::memory_order_acquire);
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

void FrameDelegate::setExpectedAspect(std::optional<double> aspect)
{
    m_expectedAspect.store(aspect ? *aspect : std::numeric_limits<double>::quiet_NaN(), std::memory_order_release);
}

void FrameDelegate::handle(const cameradevice::PixelBuffer& frame)
{
    if (isPaused())
        return;
    // Must come before the division by the width below.
    if (frame.isEmpty())
        return;
    // Turned right, the stored height is the upright width.
    const double uprightAspect = static_cast<double>(frame.height) / frame.width;
    const LiveDetection result = m_detector.detect(frame, kFrameOrientation, expectedAspect(), uprightAspect);
    // Skipped differs from "nothing found", which does reach the callback as an empty quad.
    if (result.kind == LiveDetection::Kind::skipped)
        return;
    if (m_onQuad)
        m_onQuad(result.quad);
}

}  // namespace quillo::capture
