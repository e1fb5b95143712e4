/*
 * Maps points between the video frame's 0-to-1 coordinates and the view, and computes shapes to
 * draw there. AspectFill::of fixes content size and offset once; toView and toFrame are then
 * inverses of each other, used by mapQuad in one direction and devicePointOfInterest in the other.
 * The remaining functions work on plain view points and keep no state.
 */
#include "quillo/capture/OverlayGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillo::capture {

AspectFill AspectFill::of(double w, double h, double a)
{
    AspectFill fill;
    if (a > 0 && w > 0 && h > 0) {
        // The larger of the two heights covers the view in both directions. A 400 × 800 view with
        // aspect 0.75 compares 800 with 533, so the content is 600 × 800 and offsetX is -100.
        fill.contentHeight = std::max(h, w / a);
        fill.contentWidth = a * fill.contentHeight;
    } else {
        fill.contentWidth = w;
        fill.contentHeight = h;
    }
    fill.offsetX = (w - fill.contentWidth) * 0.5;
    fill.offsetY = (h - fill.contentHeight) * 0.5;
    return fill;
}

ViewPoint AspectFill::toView(const QuadPoint& p) const
{
    return {offsetX + contentWidth * p.x, offsetY + contentHeight * p.y};
}

QuadPoint AspectFill::toFrame(const ViewPoint& p) const
{
    // A content side of zero gives 0 instead of a division by zero. Results are not clamped here,
    // so a point outside the content lands below 0 or above 1.
    return {contentWidth > 0 ? (p.x - offsetX) / contentWidth : 0, contentHeight > 0 ? (p.y - offsetY) / contentHeight : 0};
}

std::array<ViewPoint, 4> mapQuad(const DetectedQuad& quad, const AspectFill& fill)
{
    return {fill.toView(quad.topLeft), fill.toView(quad.topRight), fill.toView(quad.bottomRight),
            fill.toView(quad.bottomLeft)};
}

QuadPoint devicePointOfInterest(const ViewPoint& tap, const AspectFill& fill)
{
    const QuadPoint upright = fill.toFrame(tap);
    // The upright frame is the sensor's turned a quarter right: the sensor's x
    // runs down the upright picture and its y from right to left.
    return {std::clamp(upright.y, 0.0, 1.0), std::clamp(1.0 - upright.x, 0.0, 1.0)};
}

std::vector<std::array<ViewPoint, 3>> cornerBrackets(const std::vector<ViewPoint>& points, double length)
{
    std::vector<std::array<ViewPoint, 3>> marks;
    const std::size_t n = points.size();
    if (n <= 2)
        return marks;
    auto fraction = [length](const ViewPoint& a, const ViewPoint& b) {
        const double edge = std::hypot(b.x - a.x, b.y - a.y);
        // With length 20, an edge of 100 gives 0.2, while an edge of 30 would give 0.67 and is
        // held to 0.45, so the marks from both ends never meet. Edges of 1 or less skip the
        // division.
        return edge > 1 ? std::min(length / edge, 0.45) : std::min(length, 0.45);
    };
    for (std::size_t i = 0; i < n; ++i) {
        const ViewPoint& p = points[i];
        // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at the
        // first point.
        const ViewPoint& a = points[(i + n - 1) % n];
        const ViewPoint& b = points[(i + 1) % n];
        const double tb = fraction(p, b);
        const double ta = fraction(p, a);
        marks.push_back({ViewPoint{p.x + (b.x - p.x) * tb, p.y + (b.y - p.y) * tb}, p,
                         ViewPoint{p.x + (a.x - p.x) * ta, p.y + (a.y - p.y) * ta}});
    }
    return marks;
}

ViewRect boundingRect(const std::vector<ViewPoint>& points)
{
    if (points.empty())
        return {};
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const auto& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

std::vector<ViewPoint> trimmedOutline(const std::vector<ViewPoint>& points, double fraction)
{
    std::vector<ViewPoint> out;
    if (points.size() < 2)
        return out;
    // The lower bound keeps a fraction of 0 from yielding a bare starting point when the outline
    // has length.
    const double f = std::clamp(fraction, 0.0001, 1.0);
    double perimeter = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    double left = perimeter * f;
    out.push_back(points[0]);
    // Spends the remaining length edge by edge. A square of side 10 at fraction 0.625 has 25 to
    // spend: two whole edges, then half of the third. At fraction 1 the walk returns to the first
    // point. If all points coincide, the perimeter is 0 and just the first point comes back.
    for (std::size_t i = 0; i < points.size() && left > 0; ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        const double edge = std::hypot(b.x - a.x, b.y - a.y);
        if (edge <= left) {
            out.push_back(b);
            left -= edge;
        } else {
            const double t = edge > 0 ? left / edge : 0;
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            left = 0;
        }
    }
    return out;
}

}  // namespace quillo::capture
