#pragma once

#include "platform/graphics/Geometry.h"
#include "quillo/editor/EditorTypes.h"

#include <string>
#include <vector>

namespace quillo::editor {

// The measures the item views draw with, in points of the canvas, worked out
// here so the views only place what they are given. Text sizes and picture
// fitting come from OverlayLayout, as the burn-in's do.
struct ItemLook {
    ItemLook() = delete;

    // A shape in a frame of `frame` points on a page of `page` points.
    struct Shape {
        double lineWidth = 1;        // at least 1 point
        // The arrow's shaft runs from (0, h/2) to shaftEnd; its head is the
        // triangle tip, baseTop, baseBottom.
        graphics::Point shaftEnd, tip, baseTop, baseBottom;
        double head = 0;
        double alpha = 1;            // the colour's alpha: opacity, a highlight's once more by min(opacity, 0.45)
    };
    static Shape shape(const OverlayItem::ShapeStyle& style, graphics::Size frame, graphics::Size page);

    // The darkening laid over a blurred region.
    static double blurDarkness(double intensity) { return 0.12 + 0.1 * intensity; }

    // A form field before the document is saved: a tinted outline with its
    // symbol and label, or a toggle's symbol.
    struct Field {
        bool isToggle = false;
        bool isCircle = false;       // a radio's outline
        double cornerRadius = 3;
        bool showsLabelRow = false;  // taller than 14 points and not a toggle
        double fontSize = 0;         // min(height × 0.5, 11)
        double toggleSymbolSize = 0; // max(5, 0.6 × the shorter side)
        std::string toggleSymbol;    // "circle" or "square"
        std::string symbol;
        std::string labelText;
        bool required = false;
        bool isRTL = false;
    };
    static Field field(const pdf::FormFieldStyle& style, graphics::Size frame);

    // The placeholder of a page not rendered yet: its unit and text blocks,
    // in the page's points.
    struct Skeleton {
        double unit = 6;
        std::vector<graphics::Rect> blocks;
        double cornerRadius(const graphics::Rect& block) const { return block.height / 2.6; }
    };
    static Skeleton skeleton(graphics::Size page);

    // A tiled text's copies, laid out by the burn-in's own rule: the text's
    // size as the burn-in measures it and the top-left corner of every copy,
    // relative to the top-left corner of the item's canvas frame. Empty for
    // any other kind.
    struct Tiles {
        double fontSize = 4;
        graphics::Size textSize;
        std::vector<graphics::Point> origins;
    };
    static Tiles tiles(const OverlayItem& item, graphics::Size page);
};

}  // namespace quillo::editor
