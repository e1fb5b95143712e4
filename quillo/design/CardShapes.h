#pragma once

#include "quillo/design/ShapePath.h"

namespace quillo::design {

// A card whose top-trailing corner is cut by `fold` and whose other corners
// are rounded by `radius`; both are capped at half the shorter side.
ShapePath foldedCardShape(Size rect, double fold, double radius);

// The corner folded down onto the card, on the card side of the cut of
// foldedCardShape() with the same fold.
ShapePath foldFlapShape(Size rect, double fold);

// A rectangle with its own radius at each corner, each capped at half the
// shorter side.
struct CornerRadii {
    double topLeading = 0;
    double topTrailing = 0;
    double bottomTrailing = 0;
    double bottomLeading = 0;
};
ShapePath roundedRectShape(Size rect, CornerRadii radii);

// The fraction (0 to 1) of the fade applied at each edge of a horizontal row.
struct ScrollEdges {
    double leading = 0;
    double trailing = 0;

    friend constexpr bool operator==(const ScrollEdges&, const ScrollEdges&) = default;
};

struct ScrollGeometry {
    double contentOffsetX = 0;
    double leadingInset = 0;
    double trailingInset = 0;
    double contentWidth = 0;
    double containerWidth = 0;
};

// How far each edge fades: the scrolled distance (leading) and the distance
// still left to scroll (trailing), each capped at `width`, over `width`.
// A width of 0 or less means no fade.
ScrollEdges scrollEdges(const ScrollGeometry& geometry, double width);

// The mask's stop position s: width / frameWidth (width itself when the frame
// is 1 point or less), capped at 0.5. The four stops are
// (0, 1 − leading), (s, 1), (1 − s, 1), (1, 1 − trailing).
double fadeStop(double width, double frameWidth);

}  // namespace quillo::design
