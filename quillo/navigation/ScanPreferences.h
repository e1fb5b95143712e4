#pragma once

#include "quillo/capture/ScanFilter.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::foundation {
class UserDefaults;
}

// The preferences of scanning and feedback. Every read goes to the user
// defaults store (the standard one unless a test passes its own), so a change
// made on one screen is seen by the next read anywhere; nothing is cached. A
// missing key, or a value of the wrong type or spelling, gives the default.
namespace quillo::navigation {

// How long automatic capture waits once the page in the camera is steady,
// stored as its raw value under "scan.patience".
class ScanPatience {
public:
    enum Level { snappy, balanced, relaxed };
    static constexpr std::string_view kKey = "scan.patience";

    constexpr ScanPatience(Level level) : m_level(level) { }

    static constexpr std::array<Level, 3> allCases{snappy, balanced, relaxed};
    // Exactly "snappy", "balanced" or "relaxed".
    static std::optional<ScanPatience> fromRawValue(std::string_view raw);
    // Balanced unless the key holds a raw value.
    static ScanPatience current();
    static ScanPatience current(const foundation::UserDefaults& defaults);

    Level level() const { return m_level; }
    std::string_view rawValue() const;
    std::string title() const;
    std::string detail() const;
    // The steady frames the stability tracker waits for, and the frames it
    // must have seen before it may fire.
    int framesRequired() const;
    int armingFrames() const { return 3 * (static_cast<int>(m_level) + 1); }

    friend bool operator==(ScanPatience, ScanPatience) = default;

private:
    Level m_level;
};

// Whether the app plays haptic feedback at all ("haptics.enabled"); every
// place that plays one asks right before it.
struct HapticSettings {
    static constexpr std::string_view kKey = "haptics.enabled";
    // True unless the key holds false.
    static bool isEnabled();
    static bool isEnabled(const foundation::UserDefaults& defaults);
};

// The filter a capture starts with ("scan.defaultFilter") and whether
// automatic capture starts switched on ("scan.autoCapture").
struct ScanDefaults {
    static constexpr std::string_view kDefaultFilterKey = "scan.defaultFilter";
    static constexpr std::string_view kAutoCaptureKey = "scan.autoCapture";

    // `auto` unless the key holds a filter's raw value.
    static capture::ScanFilter defaultFilter();
    static capture::ScanFilter defaultFilter(const foundation::UserDefaults& defaults);
    static void setDefaultFilter(capture::ScanFilter filter);
    static void setDefaultFilter(foundation::UserDefaults& defaults, capture::ScanFilter filter);
    // True unless the key holds false.
    static bool autoCapture();
    static bool autoCapture(const foundation::UserDefaults& defaults);
    static void setAutoCapture(bool on);
    static void setAutoCapture(foundation::UserDefaults& defaults, bool on);
};

}  // namespace quillo::navigation
