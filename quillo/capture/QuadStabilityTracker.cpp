/*
 * Counts how many frames in a row a detected outline stays near its own smoothed position, and
 * reports readiness once both the steady count and the total count reach the current patience. A
 * frame without an outline clears the counts and the smoothing; reset also reads the patience
 * setting again.
 */
#include "quillo/capture/QuadStabilityTracker.h"

#include <algorithm>
#include <cmath>

namespace quillo::capture {

Patience Patience::fromSetting(std::string_view value)
{
    if (value == "snappy")
        return {5, 3};
    if (value == "relaxed")
        return {10, 9};
    return {7, 6};
}

QuadStabilityTracker::QuadStabilityTracker(std::function<std::string()> patienceSetting)
    : m_patienceSetting(std::move(patienceSetting))
{
    m_patience = Patience::fromSetting(m_patienceSetting ? m_patienceSetting() : std::string());
}

void QuadStabilityTracker::update(const std::optional<DetectedQuad>& quad)
{
    if (!quad) {
        m_smoothed.reset();
        m_steadyFrames = 0;
        m_framesSeen = 0;
        return;
    }
    ++m_framesSeen;
    if (!m_smoothed) {
        m_smoothed = quad;
        m_steadyFrames = 1;
        return;
    }
    const double drift = m_smoothed->maxCornerDistance(*quad);
    if (drift <= m_driftTolerance)  // false for NaN too
        ++m_steadyFrames;
    else
        m_steadyFrames = 1;
    // Worked out before smoothing, so the frame that completes the wait already uses the smaller
    // factor 0.2.
    const bool ready = m_steadyFrames >= m_patience.framesRequired && m_framesSeen >= m_patience.armingFrames;
    m_smoothed = m_smoothed->interpolated(*quad, ready ? 0.2 : 0.5);
}

void QuadStabilityTracker::reset()
{
    m_smoothed.reset();
    m_steadyFrames = 0;
    m_framesSeen = 0;
    m_patience = Patience::fromSetting(m_patienceSetting ? m_patienceSetting() : std::string());
}

// The slower of the two counts decides: with {7, 6}, three steady frames out of three give
// min(3/7, 3/6), about 0.43. The result is at least 1 exactly when isReady is true.
double QuadStabilityTracker::progress() const
{
    return std::min(static_cast<double>(m_steadyFrames) / m_patience.framesRequired,
                    static_cast<double>(m_framesSeen) / m_patience.armingFrames);
}

bool QuadStabilityTracker::isReady() const
{
    return m_steadyFrames >= m_patience.framesRequired && m_framesSeen >= m_patience.armingFrames;
}

}  // namespace quillo::capture
