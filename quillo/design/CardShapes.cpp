/*
 * Builds the outlines of cards and works out how strongly a scrolling row fades at its edges. The
 * outlines start on the top edge and run clockwise with y growing downwards; the folded card and
 * the rounded rectangle differ only in their top-trailing corner and share the rest.
 */
#include "quillo/design/CardShapes.h"

#include <algorithm>
#include <cmath>

namespace quillo::design {

namespace {

// From the trailing edge down round the bottom-trailing, bottom-leading and
// top-leading corners, closing where the top edge began.
void closeRoundedCorners(ShapePath& path, double w, double h, double bottomTrailing, double bottomLeading,
                         double topLeading)
{
    path.lineTo({w, h - bottomTrailing});
    // Angles start at the trailing direction and grow towards the bottom, so 0 to π/2 leads from
    // the trailing edge to the bottom edge.
    path.arc({w - bottomTrailing, h - bottomTrailing}, bottomTrailing, 0, M_PI / 2);
    path.lineTo({bottomLeading, h});
    path.arc({bottomLeading, h - bottomLeading}, bottomLeading, M_PI / 2, M_PI);
    path.lineTo({0, topLeading});
    path.arc({topLeading, topLeading}, topLeading, M_PI, 3 * M_PI / 2);
    path.close();
}

}  // namespace

ShapePath foldedCardShape(Size rect, double fold, double radius)
{
    const double w = rect.width, h = rect.height;
    // Two corners on one side can then never overlap: a 40 by 20 card caps a radius of 16 at 10.
    const double half = std::min(w, h) / 2;
    const double r = std::min(radius, half);
    const double f = std::min(fold, half);
    ShapePath path;
    path.moveTo({r, 0});
    path.lineTo({w - f, 0});
    path.lineTo({w, f});
    closeRoundedCorners(path, w, h, r, r, r);
    return path;
}

ShapePath foldFlapShape(Size rect, double fold)
{
    const double s = std::min(fold, std::min(rect.width, rect.height) / 2);
    const double ox = rect.width - s;
    // Maps a unit square onto the fold's square in the top-trailing corner. With a width of 100
    // and s = 20, (0, 0) becomes (80, 0) and (1, 1) becomes (100, 20), the two ends of the card's
    // cut.
    auto p = [s, ox](double x, double y) { return Point{ox + x * s, y * s}; };
    ShapePath path;
    path.moveTo(p(0, 0));
    path.lineTo(p(1, 1));
    path.cubicTo(p(0.184, 0.842), p(0.632, 1.066), p(0.342, 1));
    path.cubicTo(p(0, 0), p(0.026, 0.684), p(-0.053, 0.368));
    path.close();
    return path;
}

ShapePath roundedRectShape(Size rect, CornerRadii radii)
{
    const double w = rect.width, h = rect.height;
    const double half = std::min(w, h) / 2;
    const double tl = std::min(radii.topLeading, half), tr = std::min(radii.topTrailing, half);
    const double br = std::min(radii.bottomTrailing, half), bl = std::min(radii.bottomLeading, half);
    ShapePath path;
    path.moveTo({tl, 0});
    path.lineTo({w - tr, 0});
    // Ends at (w, tr), on the trailing edge where closeRoundedCorners() takes over.
    path.arc({w - tr, tr}, tr, 3 * M_PI / 2, 2 * M_PI);
    closeRoundedCorners(path, w, h, br, bl, tl);
    return path;
}

ScrollEdges scrollEdges(const ScrollGeometry& g, double width)
{
    // Besides the division below, this protects std::clamp, which is undefined when its upper
    // bound is under its lower one.
    if (width <= 0)
        return {};
    const double offset = g.contentOffsetX + g.leadingInset;
    // The whole scrollable distance. Content 500 with insets of 20 in a container of 300 gives
    // 240; at offset 230 and width 40 the leading fade is 1 and the trailing one 10 / 40 = 0.25.
    // Content that fits gives a negative distance, which clamps to no trailing fade.
    const double extent = g.contentWidth + g.leadingInset + g.trailingInset - g.containerWidth;
    const double leadingRun = std::clamp(offset, 0.0, width);
    const double trailingRun = std::clamp(extent - offset, 0.0, width);
    return {leadingRun / width, trailingRun / width};
}

double fadeStop(double width, double frameWidth)
{
    const double s = frameWidth > 1 ? width / frameWidth : width;
    // At 0.5 the stops s and 1 − s meet; beyond it they would change order. A width of 40 in a
    // frame of 60 gives 0.67 and is capped.
    return std::min(s, 0.5);
}

}  // namespace quillo::design
