/*
 * Finds palette colours by name and accent hues by enum value. colorNamed searches the roles, then
 * the aliases, and looks an alias's target up among the roles again. Hues bypass those tables:
 * their names and colours sit in two arrays indexed by the enum, so both must follow its order.
 * The tables are compile-time constants and nothing here changes at run time.
 */
#include "quillo/design/Palette.h"

#include <algorithm>

namespace quillo::design::Palette {

namespace {

// A palette constant can be found by name only if it has a row here; declaring it in the header is
// not enough.
constexpr std::array kRoles{
    Role{"canvas", canvas},
    Role{"bar", bar},
    Role{"surface", surface},
    Role{"raised", raised},
    Role{"panel", panel},
    Role{"fill", fill},
    Role{"lineStrong", lineStrong},
    Role{"pageBackdrop", pageBackdrop},
    Role{"placeholder", placeholder},
    Role{"accent", accent},
    Role{"success", success},
    Role{"danger", danger},
    Role{"warning", warning},
    Role{"onAccent", onAccent},
    Role{"text", text},
    Role{"textSecondary", textSecondary},
    Role{"textTertiary", textTertiary},
    Role{"textFaint", textFaint},
    Role{"hairline", hairline},
    Role{"rule", rule},
    Role{"placeholderShade", placeholderShade},
};

// Where the same name has been used for two roles, it points at the one most
// screens mean by it: `backdrop` is the page backdrop, `inkFaint` the faint
// text, `hairline` stays the 8 % outline (use `rule` for 10 % separators).
constexpr std::array kAliases{
    Alias{"ink", "text"},
    Alias{"primaryText", "text"},
    Alias{"inkSecondary", "textSecondary"},
    Alias{"secondaryInk", "textSecondary"},
    Alias{"secondaryText", "textSecondary"},
    Alias{"inkMuted", "textSecondary"},
    Alias{"inkTertiary", "textTertiary"},
    Alias{"tertiaryInk", "textTertiary"},
    Alias{"tertiaryText", "textTertiary"},
    Alias{"inkFaint", "textFaint"},
    Alias{"inkDim", "textFaint"},
    Alias{"textQuaternary", "textFaint"},
    Alias{"background", "canvas"},
    Alias{"screenBackground", "canvas"},
    Alias{"backdrop", "pageBackdrop"},
    Alias{"well", "pageBackdrop"},
    Alias{"card", "surface"},
    Alias{"paper", "surface"},
    Alias{"raisedSurface", "raised"},
    Alias{"surfaceRaised", "raised"},
    Alias{"raisedCard", "raised"},
    Alias{"tile", "raised"},
    Alias{"floating", "panel"},
    Alias{"elevatedSurface", "panel"},
    Alias{"elevatedCard", "panel"},
    Alias{"surfaceFloating", "panel"},
    Alias{"chipFill", "fill"},
    Alias{"controlFill", "fill"},
    Alias{"inputFill", "fill"},
    Alias{"track", "fill"},
    Alias{"chip", "fill"},
    Alias{"border", "lineStrong"},
    Alias{"barBackground", "bar"},
    Alias{"red", "danger"},
    Alias{"alert", "danger"},
    Alias{"green", "success"},
    Alias{"separator", "rule"},
    Alias{"divider", "rule"},
    Alias{"stroke", "hairline"},
    Alias{"outline", "hairline"},
    Alias{"cardBorder", "hairline"},
    Alias{"faintFill", "hairline"},
};

// Entry n belongs to the enumerator with value n, so Hue::amber, value 3, reads "amber". A new hue
// needs its place in the enum, allHues, this array and kHueColors alike.
constexpr std::array<std::string_view, 9> kHueNames{"ink", "red", "rust", "amber", "olive",
                                                    "forest", "teal", "navy", "brown"};

// Light then dark for each hue, in enum order, read left to right and then down. The length is
// deduced from the entries, so a dropped one would still compile and leave Hue::brown indexing
// past the end.
constexpr std::array kHueColors{
    dynamicColor({42, 44, 49}, {214, 216, 221}),  dynamicColor({168, 42, 32}, {224, 104, 90}),
    dynamicColor({166, 82, 28}, {217, 135, 74}),  dynamicColor({138, 90, 18}, {207, 156, 62}),
    dynamicColor({90, 106, 38}, {167, 184, 92}),  dynamicColor({30, 107, 66}, {79, 175, 124}),
    dynamicColor({11, 124, 114}, {53, 198, 181}), dynamicColor({39, 68, 111}, {134, 166, 212}),
    dynamicColor({106, 71, 38}, {190, 148, 104}),
};

std::optional<DynamicColor> roleNamed(std::string_view name)
{
    const auto* it = std::find_if(kRoles.begin(), kRoles.end(), [&](const Role& r) { return r.name == name; });
    if (it == kRoles.end())
        return std::nullopt;
    return it->color;
}

}  // namespace

std::span<const Role> roles() { return kRoles; }

std::span<const Alias> aliases() { return kAliases; }

std::optional<DynamicColor> colorNamed(std::string_view name)
{
    // Roles come first, so a role would win over an alias of the same spelling. "ink" is no role,
    // so it goes through its alias to "text". These names are separate from the hues: "red" here
    // gives danger, {214, 65, 47} in light, while Hue::red is {168, 42, 32}.
    if (auto found = roleNamed(name))
        return found;
    const auto* alias = std::find_if(kAliases.begin(), kAliases.end(), [&](const Alias& a) { return a.name == name; });
    if (alias == kAliases.end())
        return std::nullopt;
    // Only one step is followed: an alias that pointed at another alias would give none.
    return roleNamed(alias->role);
}

// The index is not checked, so the value must be one of the declared enumerators.
std::string_view rawValue(Hue hue) { return kHueNames[static_cast<std::size_t>(hue)]; }

std::optional<Hue> hueFromRawValue(std::string_view raw)
{
    // Comparing through rawValue keeps the spellings in one table. "teal" gives Hue::teal, while
    // "Teal" and an empty string give none.
    for (Hue hue : allHues) {
        if (rawValue(hue) == raw)
            return hue;
    }
    return std::nullopt;
}

DynamicColor color(Hue hue) { return kHueColors[static_cast<std::size_t>(hue)]; }

}  // namespace quillo::design::Palette
