/*
 * Holds the widgets' colours as light and dark pairs and resolves them for a style. plate() builds
 * on resolved(), which builds on color(), so a changed table entry reaches all three.
 */
#include "QuilloWidgetsExtension/WidgetPalette.h"

namespace quillo::widgets {

namespace {

constexpr design::Rgba hex(std::uint32_t rgb)
{
    // Each cast keeps the low eight bits: 0x0D9488 gives 0x0D, then 0x0D94 cut to 0x94, then 0x88.
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb), 1};
}

// In the order of PaletteColor, as is kNames. The three inks share one pair and differ only in
// opacity.
constexpr std::array<design::DynamicColor, 8> kColors{
    design::dynamicColor(hex(0xFAFBFC), hex(0x161719)),
    design::dynamicColor(hex(0x18191C), hex(0xF5F6F7)),
    design::dynamicColor(hex(0x18191C), hex(0xF5F6F7), 0.6),
    design::dynamicColor(hex(0x18191C), hex(0xF5F6F7), 0.45),
    design::dynamicColor(hex(0xFFFFFF), hex(0x000000)),
    design::dynamicColor(hex(0x0D9488), hex(0x14B8A6)),
    design::dynamicColor(hex(0x0284C7), hex(0x38BDF8)),
    design::dynamicColor(hex(0x059669), hex(0x34D399)),
};

constexpr std::array<std::string_view, 8> kNames{"background", "ink",  "inkSecondary", "inkTertiary",
                                                 "onAccent",   "teal", "sky",          "emerald"};

constexpr double kPlateOpacity = 0.15;

}  // namespace

design::DynamicColor WidgetPalette::color(PaletteColor color) { return kColors[static_cast<std::size_t>(color)]; }

design::Rgba WidgetPalette::resolved(PaletteColor color, design::InterfaceStyle style)
{
    return WidgetPalette::color(color).resolved(style);
}

design::Rgba WidgetPalette::plate(PaletteColor color, design::InterfaceStyle style)
{
    design::Rgba rgba = resolved(color, style);
    // Multiplied, not replaced, so a faint colour gets a fainter plate: inkSecondary goes from 0.6
    // to 0.09.
    rgba.opacity *= kPlateOpacity;
    return rgba;
}

std::string_view rawValue(PaletteColor color) { return kNames[static_cast<std::size_t>(color)]; }

}  // namespace quillo::widgets
