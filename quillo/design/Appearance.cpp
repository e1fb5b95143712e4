/*
 * Keeps each appearance's stored string, text key and English title in one table and looks them up
 * in both directions. Turning a stored value into a choice, and a choice into a window style, both
 * fall back to a default, so neither can fail.
 */
#include "quillo/design/Appearance.h"

namespace quillo::design {

namespace {

struct Case {
    std::string_view raw;
    std::string_view key;
    std::string_view english;
};

// Indexed by the enumerator's numeric value, so the rows must follow the order of the enum: `dark`
// is 2 and reads the third row. A new enumerator needs a row here and an entry in allAppearances.
constexpr std::array<Case, 3> kCases{
    Case{"system", "appearance.system", "System"},
    Case{"light", "appearance.light", "Light"},
    Case{"dark", "appearance.dark", "Dark"},
};

const Case& caseOf(Appearance appearance) { return kCases[static_cast<std::size_t>(appearance)]; }

}  // namespace

std::string_view rawValue(Appearance appearance) { return caseOf(appearance).raw; }

std::optional<Appearance> appearanceFromRawValue(std::string_view raw)
{
    for (Appearance a : allAppearances) {
        if (rawValue(a) == raw)
            return a;
    }
    return std::nullopt;
}

Appearance storedAppearance(const std::optional<std::string_view>& stored)
{
    if (!stored)
        return Appearance::system;
    return appearanceFromRawValue(*stored).value_or(Appearance::system);
}

std::string_view titleKey(Appearance appearance) { return caseOf(appearance).key; }

std::string_view title(Appearance appearance) { return caseOf(appearance).english; }

InterfaceStyle resolvedStyle(Appearance appearance, std::optional<InterfaceStyle> desktopPreference)
{
    switch (appearance) {
    case Appearance::light:
        return InterfaceStyle::light;
    case Appearance::dark:
        return InterfaceStyle::dark;
    case Appearance::system:
        break;
    }
    // An empty optional compares unequal to `dark`, so a missing preference and `unspecified` both
    // come out light.
    if (desktopPreference == InterfaceStyle::dark)
        return InterfaceStyle::dark;
    return InterfaceStyle::light;
}

}  // namespace quillo::design
