#include "quillo/design/CardShapes.h"

#include <algorithm>
#include <cmath>

namespace quillo::design {

ShapePath foldedCardShape(Size rect, double fold, double radius)
{
    const double w = rect.width, h = rect.height;
    const double half = std::min(w, h) / 2;
    const double r = std::min(radius, half);
    const double f = std::min(fold, half);
    ShapePath path;
    path.moveTo({r, 0});
    path.lineTo({w - f, 0});
    path.lineTo({w, f});
    path.lineTo({w, h - r});
    path.arc({w - r, h - r}, r, 0, M_PI / 2);
    path.lineTo({r, h});
    path.arc({r, h - r}, r, M_PI / 2, M_PI);
    path.lineTo({0, r});
    path.arc({r, r}, r, M_PI, 3 * M_PI / 2);
    path.close();
    return path;
}

ShapePath foldFlapShape(Size rect, double fold)
{
    const double s = std::min(fold, std::min(rect.width, rect.height) / 2);
    const double ox = rect.width - s;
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
    path.arc({w - tr, tr}, tr, 3 * M_PI / 2, 2 * M_PI);
    path.lineTo({w, h - br});
    path.arc({w - br, h - br}, br, 0, M_PI / 2);
    path.lineTo({bl, h});
    path.arc({bl, h - bl}, bl, M_PI / 2, M_PI);
    path.lineTo({0, tl});
    path.arc({tl, tl}, tl, M_PI, 3 * M_PI / 2);
    path.close();
    return path;
}

ScrollEdges scrollEdges(const ScrollGeometry& g, double width)
{
    if (width <= 0)
        return {};
    const double offset = g.contentOffsetX + g.leadingInset;
    const double extent = g.contentWidth + g.leadingInset + g.trailingInset - g.containerWidth;
    const double leadingRun = std::clamp(offset, 0.0, width);
    const double trailingRun = std::clamp(extent - offset, 0.0, width);
    return {leadingRun / width, trailingRun / width};
}

double fadeStop(double width, double frameWidth)
{
    const double s = frameWidth > 1 ? width / frameWidth : width;
    return std::min(s, 0.5);
}

}  // namespace quillo::design
