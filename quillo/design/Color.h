#pragma once

#include <cstdint>

namespace quillo::design {

// The user-interface style a colour is resolved for. `unspecified` is what a
// view sees before any style has been decided; it resolves like `light`.
enum class InterfaceStyle { unspecified, light, dark };

// One sRGB colour with 8-bit channels and an opacity from 0 to 1.
struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    double opacity = 1;

    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

// A colour with one triple for the light and one for the dark style, and one
// opacity shared by both.
struct DynamicColor {
    Rgba light;
    Rgba dark;

    constexpr Rgba resolved(InterfaceStyle style) const { return style == InterfaceStyle::dark ? dark : light; }

    friend constexpr bool operator==(const DynamicColor&, const DynamicColor&) = default;
};

// Builds a dynamic colour from two triples and the opacity they share.
constexpr DynamicColor dynamicColor(Rgba light, Rgba dark, double opacity = 1)
{
    light.opacity = opacity;
    dark.opacity = opacity;
    return DynamicColor{light, dark};
}

}  // namespace quillo::design
