#pragma once

#include "quillo/editor/EditorTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillo::editor {

// What the editor's bottom bars offer and how their read-outs read.
struct EditorBars {
    EditorBars() = delete;

    // The shape picker's chips, in order, with their symbols.
    struct ShapeChip {
        OverlayItem::ShapeStyle::Form form;
        std::string_view symbol;
    };
    static constexpr std::array<ShapeChip, 5> shapeChips{{
        {OverlayItem::ShapeStyle::Form::rectangle, "rectangle"},
        {OverlayItem::ShapeStyle::Form::ellipse, "circle"},
        {OverlayItem::ShapeStyle::Form::line, "line.diagonal"},
        {OverlayItem::ShapeStyle::Form::arrow, "arrow.right"},
        {OverlayItem::ShapeStyle::Form::highlight, "highlighter"},
    }};
    // The style a picked shape is armed with: coral, opaque, a thin line.
    static OverlayItem::ShapeStyle pickedShape(OverlayItem::ShapeStyle::Form form, bool filled);

    // The watermark swatches after the accent (which follows the appearance), as 0xRRGGBB.
    static constexpr std::array<std::uint32_t, 5> watermarkSwatches{0x111111, 0xB3261E, 0x2E6BE6, 0x34A853, 0x8A8A8E};
    static constexpr double watermarkSizeMinimum = 0.03, watermarkSizeMaximum = 0.2;
    static constexpr double watermarkOpacityMinimum = 0.05, watermarkOpacityMaximum = 1;
    // The size and opacity read-outs: the nearest whole percent, "9%" for
    // 0.09 and "29%" for 0.29 (whose double lies just below 29 %).
    static std::string percentReadout(double fraction);
};

}  // namespace quillo::editor
