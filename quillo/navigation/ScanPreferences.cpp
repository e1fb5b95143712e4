/*
 * Reads and writes scanning and feedback preferences through the user defaults store. The
 * overloads without a store pass the standard one to their counterparts, which hold the actual
 * logic. Reads check the stored type first and then, for words, the spelling, and a failure at
 * either step ends in the default.
 */
#include "quillo/navigation/ScanPreferences.h"

#include "platform/foundation/Localized.h"
#include "platform/foundation/UserDefaults.h"

namespace quillo::navigation {

namespace {

struct PatienceInfo {
    std::string_view raw;
    std::string_view title;
    std::string_view detail;
    int framesRequired;
};

// Indexed by Level, so the rows keep its order. The same numeric value drives armingFrames(),
// which gives 3, 6 and 9 for these rows beside the 5, 7 and 10 steady frames here.
constexpr std::array<PatienceInfo, 3> kPatience{{
    {"snappy", "Snappy", "Fires quickly once steady", 5},
    {"balanced", "Balanced", "A moment to line up, then fires", 7},
    {"relaxed", "Relaxed", "Waits longest before firing", 10},
}};

const PatienceInfo& info(ScanPatience::Level level) { return kPatience[static_cast<std::size_t>(level)]; }

// A Boolean stored under the key, or the fallback for anything else.
bool storedBool(const foundation::UserDefaults& defaults, std::string_view key, bool fallback)
{
    const foundation::Json value = defaults.getJson(key);
    // No conversion is tried: a stored number 0 or the text "false" gives the fallback, not false.
    return value.is_boolean() ? value.get<bool>() : fallback;
}

std::optional<std::string> storedString(const foundation::UserDefaults& defaults, std::string_view key)
{
    const foundation::Json value = defaults.getJson(key);
    // The type is tested before the value is read, so a key holding another type looks the same as
    // a missing one.
    if (!value.is_string())
        return std::nullopt;
    return value.get<std::string>();
}

}  // namespace

std::optional<ScanPatience> ScanPatience::fromRawValue(std::string_view raw)
{
    for (const Level level : allCases)
        if (info(level).raw == raw)
            return ScanPatience(level);
    return std::nullopt;
}

ScanPatience ScanPatience::current() { return current(foundation::UserDefaults::standard()); }

ScanPatience ScanPatience::current(const foundation::UserDefaults& defaults)
{
    const auto stored = storedString(defaults, kKey);
    // Two ways lead to balanced: no stored text, or text that is no raw value, such as "Snappy"
    // with a capital.
    return stored ? fromRawValue(*stored).value_or(balanced) : ScanPatience(balanced);
}

std::string_view ScanPatience::rawValue() const { return info(m_level).raw; }

std::string ScanPatience::title() const
{
    // The key comes from the raw word, as in "patience.snappy.title"; the word is also what is
    // stored, so renaming it affects both.
    return foundation::localized("patience." + std::string(rawValue()) + ".title", info(m_level).title);
}

std::string ScanPatience::detail() const
{
    return foundation::localized("patience." + std::string(rawValue()) + ".detail", info(m_level).detail);
}

int ScanPatience::framesRequired() const { return info(m_level).framesRequired; }

bool HapticSettings::isEnabled() { return isEnabled(foundation::UserDefaults::standard()); }

bool HapticSettings::isEnabled(const foundation::UserDefaults& defaults) { return storedBool(defaults, kKey, true); }

capture::ScanFilter ScanDefaults::defaultFilter() { return defaultFilter(foundation::UserDefaults::standard()); }

capture::ScanFilter ScanDefaults::defaultFilter(const foundation::UserDefaults& defaults)
{
    const auto stored = storedString(defaults, kDefaultFilterKey);
    // Text that names no filter ends up as none here, just like a missing key, and the next line
    // covers both.
    const auto filter = stored ? capture::scanFilterFromRawValue(*stored) : std::nullopt;
    return filter.value_or(capture::ScanFilter::autoFilter);
}

void ScanDefaults::setDefaultFilter(capture::ScanFilter filter)
{
    setDefaultFilter(foundation::UserDefaults::standard(), filter);
}

void ScanDefaults::setDefaultFilter(foundation::UserDefaults& defaults, capture::ScanFilter filter)
{
    // Stored as the raw word, the form defaultFilter() parses back.
    defaults.set(kDefaultFilterKey, capture::rawValue(filter));
}

bool ScanDefaults::autoCapture() { return autoCapture(foundation::UserDefaults::standard()); }

bool ScanDefaults::autoCapture(const foundation::UserDefaults& defaults)
{
    return storedBool(defaults, kAutoCaptureKey, true);
}

void ScanDefaults::setAutoCapture(bool on) { setAutoCapture(foundation::UserDefaults::standard(), on); }

void ScanDefaults::setAutoCapture(foundation::UserDefaults& defaults, bool on) { defaults.set(kAutoCaptureKey, on); }

}  // namespace quillo::navigation
