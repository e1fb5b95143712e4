#pragma once

#include "quillo/capture/DetectedQuad.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::capture {

// How long the tracker waits: frames required to be steady, and frames seen
// before it may fire, for the "scan.patience" setting ("snappy", "balanced",
// "relaxed"; anything else counts as balanced).
struct Patience {
    int framesRequired = 7;
    int armingFrames = 6;

    static Patience fromSetting(std::string_view value);
};

// Decides when the live document has held still long enough to shoot, and
// smooths its outline for display. Main thread only.
class QuadStabilityTracker {
public:
    // `patienceSetting` gives the current text of "scan.patience"; read at
    // creation and at every reset.
    explicit QuadStabilityTracker(std::function<std::string()> patienceSetting = {});

    void update(const std::optional<DetectedQuad>& quad);
    void reset();

    const std::optional<DetectedQuad>& smoothed() const { return m_smoothed; }
    int steadyFrames() const { return m_steadyFrames; }
    int framesSeen() const { return m_framesSeen; }
    int framesRequired() const { return m_patience.framesRequired; }
    int armingFrames() const { return m_patience.armingFrames; }
    double driftTolerance() const { return m_driftTolerance; }

    double progress() const;
    bool isReady() const;

private:
    std::function<std::string()> m_patienceSetting;
    std::optional<DetectedQuad> m_smoothed;
    int m_steadyFrames = 0;
    int m_framesSeen = 0;
    Patience m_patience;
    const double m_driftTolerance = 0.02;
};

}  // namespace quillo::capture
