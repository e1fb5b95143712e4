#pragma once

#include "quillo/design/Color.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace quillo::design {

// The app's named colours. Each is a plain constant; the style is chosen when
// a colour is resolved, so screens never branch on the colour scheme.
namespace Palette {

inline constexpr DynamicColor canvas = dynamicColor({243, 244, 246}, {0, 0, 0});
inline constexpr DynamicColor bar = dynamicColor({250, 251, 252}, {14, 14, 16});
inline constexpr DynamicColor surface = dynamicColor({255, 255, 255}, {22, 23, 25});
inline constexpr DynamicColor raised = dynamicColor({255, 255, 255}, {29, 30, 33});
inline constexpr DynamicColor panel = dynamicColor({255, 255, 255}, {31, 32, 35});
inline constexpr DynamicColor fill = dynamicColor({232, 234, 237}, {33, 34, 37});
inline constexpr DynamicColor lineStrong = dynamicColor({215, 218, 222}, {52, 54, 58});
inline constexpr DynamicColor pageBackdrop = dynamicColor({227, 229, 232}, {0, 0, 0});
inline constexpr DynamicColor placeholder = dynamicColor({231, 233, 236}, {22, 23, 25});
inline constexpr DynamicColor accent = dynamicColor({13, 148, 136}, {20, 184, 166});
inline constexpr DynamicColor success = dynamicColor({47, 142, 93}, {79, 174, 124});
inline constexpr DynamicColor danger = dynamicColor({214, 65, 47}, {255, 107, 94});
inline constexpr DynamicColor warning = dynamicColor({180, 83, 9}, {245, 158, 11});
inline constexpr DynamicColor onAccent = dynamicColor({255, 255, 255}, {0, 0, 0});
inline constexpr DynamicColor text = dynamicColor({24, 25, 28}, {245, 246, 247});
inline constexpr DynamicColor textSecondary = dynamicColor({24, 25, 28}, {245, 246, 247}, 0.6);
inline constexpr DynamicColor textTertiary = dynamicColor({24, 25, 28}, {245, 246, 247}, 0.45);
// Dark, a quarter of white fades to 1.9:1 on the canvas: at 0.45 counts and
// small chevrons keep 3:1, strokes' edges included, on the canvas and on
// every surface they sit on.
inline constexpr DynamicColor textFaint = DynamicColor{{24, 25, 28, 0.25}, {245, 246, 247, 0.45}};
inline constexpr DynamicColor hairline = dynamicColor({0, 0, 0}, {255, 255, 255}, 0.08);
inline constexpr DynamicColor rule = dynamicColor({0, 0, 0}, {255, 255, 255}, 0.10);
inline constexpr DynamicColor placeholderShade = dynamicColor({218, 221, 225}, {33, 34, 37});

// A palette colour by the name screens use for it.
struct Role {
    std::string_view name;
    DynamicColor color;
};

// The roles above, in their table order.
std::span<const Role> roles();

// Other names screens use for the same roles (`ink` for `text`, `card` for
// `surface`, ...), each pointing at the role it stands for.
struct Alias {
    std::string_view name;
    std::string_view role;
};
std::span<const Alias> aliases();

// A role or an alias by name; none for an unknown name.
std::optional<DynamicColor> colorNamed(std::string_view name);

// The nine accent hues that tag tools and actions.
enum class Hue { ink, red, rust, amber, olive, forest, teal, navy, brown };

inline constexpr std::array<Hue, 9> allHues{Hue::ink, Hue::red, Hue::rust, Hue::amber, Hue::olive,
                                            Hue::forest, Hue::teal, Hue::navy, Hue::brown};

std::string_view rawValue(Hue hue);
// Exact, case-sensitive match of a case name; none otherwise.
std::optional<Hue> hueFromRawValue(std::string_view raw);
DynamicColor color(Hue hue);

}  // namespace Palette

}  // namespace quillo::design
