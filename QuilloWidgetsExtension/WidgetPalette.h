#pragma once

#include "quillo/design/Color.h"

#include <array>
#include <string_view>

namespace quillo::widgets {

// The widgets' own eight colours, apart from the app's: each a light and a
// dark value with one opacity, resolved for the style a widget is drawn in
// (an unspecified style draws light).
enum class PaletteColor { background, ink, inkSecondary, inkTertiary, onAccent, teal, sky, emerald };

inline constexpr std::array<PaletteColor, 8> allPaletteColors{
    PaletteColor::background, PaletteColor::ink,  PaletteColor::inkSecondary, PaletteColor::inkTertiary,
    PaletteColor::onAccent,   PaletteColor::teal, PaletteColor::sky,          PaletteColor::emerald};

struct WidgetPalette {
    static design::DynamicColor color(PaletteColor color);
    static design::Rgba resolved(PaletteColor color, design::InterfaceStyle style);
    // The colour with its opacity times 0.15: the plates behind symbols.
    static design::Rgba plate(PaletteColor color, design::InterfaceStyle style);
};

std::string_view rawValue(PaletteColor color);

}  // namespace quillo::widgets
