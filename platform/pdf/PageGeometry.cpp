/*
 * Converts rectangles between a page's own space and the page as shown after a quarter-turn
 * rotation. Each corner goes through the point formula for that rotation, and the bounding box of
 * the results comes back. The two rectangle mappings work relative to the box's origin, which the
 * renderer conversion adds at the end and the matrix has built in.
 */
#include "platform/pdf/PageGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace quillo::pdfdoc {

using graphics::AffineTransform;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

namespace {

template <class Map>
Rect boundingRectOfCorners(const Rect& rect, Map map)
{
    // A turn changes which corner is lowest and leftmost, so all four are mapped and the extremes
    // taken.
    const std::array<Point, 4> corners{Point{rect.minX(), rect.minY()}, Point{rect.maxX(), rect.minY()},
                                       Point{rect.minX(), rect.maxY()}, Point{rect.maxX(), rect.maxY()}};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& c : corners) {
        const Point p = map(c);
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

int normalizedRotation(int degrees)
{
    int r = degrees % 360;
    if (r < 0)
        r += 360;
    // -100 is raised to 260, which is 2.89 quarters, rounded to 3: 270. From 315 up the quarter is
    // 4, which the last modulo folds to 0.
    const auto quarter = static_cast<int>(std::round(r / 90.0));  // std::round: halves away from zero
    return (quarter * 90) % 360;
}

Size displaySize(const Rect& box, int rotation)
{
    const int r = normalizedRotation(rotation);
    if (r == 90 || r == 270)
        return {std::abs(box.height), std::abs(box.width)};
    return {box.width, box.height};
}

Rect displayRectFromPageRect(const Rect& rect, int rotation, const Rect& box)
{
    const double W = box.width, H = box.height;
    // Matches exact values only: 450 or -90 would take the default and come back unturned, so the
    // rotation must be normalised beforehand.
    switch (rotation) {
    case 90: return boundingRectOfCorners(rect, [&](Point p) { return Point{p.y, W - p.x}; });
    case 180: return boundingRectOfCorners(rect, [&](Point p) { return Point{W - p.x, H - p.y}; });
    case 270: return boundingRectOfCorners(rect, [&](Point p) { return Point{H - p.y, p.x}; });
    default: return rect;
    }
}

Rect pageRectFromDisplayRect(const Rect& rect, int rotation, const Rect& box)
{
    const double W = box.width, H = box.height;
    switch (rotation) {
    case 90: return boundingRectOfCorners(rect, [&](Point p) { return Point{W - p.y, p.x}; });
    case 180: return boundingRectOfCorners(rect, [&](Point p) { return Point{W - p.x, H - p.y}; });
    case 270: return boundingRectOfCorners(rect, [&](Point p) { return Point{p.y, H - p.x}; });
    default: return rect;
    }
}

AffineTransform pageToDisplayTransform(int rotation, const Rect& box)
{
    const double W = box.width, H = box.height, mx = box.x, my = box.y;
    switch (normalizedRotation(rotation)) {
    case 90: return {0, -1, 1, 0, -my, W + mx};
    case 180: return {-1, 0, 0, -1, W + mx, H + my};
    case 270: return {0, 1, -1, 0, H + my, -mx};
    default: return AffineTransform::translation(-mx, -my);
    }
}

Rect pageRectFromRendererRect(double x1, double y1, double x2, double y2, const Rect& media, int rotation)
{
    const Size shown = displaySize(media, rotation);
    // The larger y is the lower edge, as y runs down here. With a 612 by 792 media box at rotation
    // 90, corners (10, 100) and (30, 150) give a display rectangle at (10, 462), 20 by 50, and a
    // page rectangle at (100, 10), 50 by 20.
    const Rect display{std::min(x1, x2), shown.height - std::max(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
    return pageRectFromDisplayRect(display, rotation, media).offsetBy(media.x, media.y);
}

}  // namespace quillo::pdfdoc
