/*
 * Works out sizes and positions for overlay drawing from page dimensions alone, without touching a
 * canvas. Lengths scale with the page's shorter side, so turning a page from portrait to landscape
 * keeps them. For tiled text the two steps chain: the item's rectangle is first cut down to what
 * can reach the page, then that area is filled with origins.
 */
#include "quillo/pdf/overlay/OverlayLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillo::pdf {

double OverlayLayout::fontSize(double relativeSize, graphics::Size pageSize)
{
    return std::max(4.0, relativeSize * std::min(pageSize.width, pageSize.height));
}

graphics::Rect OverlayLayout::imageRect(graphics::Size imageSize, const graphics::Rect& rect, bool stretches)
{
    const double iw = imageSize.width, ih = imageSize.height;
    // The negated comparisons also catch NaN, and zero sizes must leave before the divisions
    // below.
    if (stretches || !(iw > 0) || !(ih > 0) || rect.width == 0 || rect.height == 0)
        return rect;
    // The smaller ratio makes both sides fit: a 400 by 200 picture in a 100 by 100 rectangle gets
    // 0.25, so 100 by 50, with 25 left above and below.
    const double k = std::min(rect.width / iw, rect.height / ih);
    const double w = iw * k, h = ih * k;
    return {rect.midX() - w / 2, rect.midY() - h / 2, w, h};
}

graphics::Rect OverlayLayout::tiledArea(const graphics::Rect& rect, double rotation, graphics::Size pageSize)
{
    const graphics::Rect r = rect.standardized();
    // The page's centre seen from the item's own frame: turned back about the item's centre.
    const double t = -rotation * std::numbers::pi / 180;
    const double dx = pageSize.width / 2 - r.midX(), dy = pageSize.height / 2 - r.midY();
    const double px = r.midX() + dx * std::cos(t) - dy * std::sin(t);
    const double py = r.midY() + dx * std::sin(t) + dy * std::cos(t);
    // Half the diagonal reaches every page corner at any angle; a 600 by 800 page gives 500.
    const double half = std::hypot(pageSize.width, pageSize.height) / 2;
    const double x0 = std::max(r.minX(), px - half), x1 = std::min(r.maxX(), px + half);
    const double y0 = std::max(r.minY(), py - half), y1 = std::min(r.maxY(), py + half);
    if (!(x1 > x0) || !(y1 > y0))
        return {r.midX(), r.midY(), 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

std::vector<graphics::Point> OverlayLayout::tileOrigins(graphics::Size textSize, double spacing,
                                                        const graphics::Rect& area, graphics::Size pageSize)
{
    std::vector<graphics::Point> out;
    const double s = std::min(pageSize.width, pageSize.height);
    // Written so that a NaN spacing also falls back to 0.08.
    const double gap = (spacing > 0.08 ? spacing : 0.08) * s;
    // A positive, finite gap is what makes the loops below advance, since both steps are at least
    // that large.
    if (!(gap > 0) || !std::isfinite(gap) || area.isEmpty() || !std::isfinite(area.width) ||
        !std::isfinite(area.height))
        return out;
    // With a gap of 48 and text 100 by 20, copies are 128.8 apart and rows 48 apart, as 20 + 24
    // falls short of the gap.
    const double cx = std::max(gap, textSize.width + 0.6 * gap);
    const double ry = std::max(gap, textSize.height + 0.5 * gap);
    int row = 0;
    for (double y = area.minY() - gap; y < area.maxY() + gap; y += ry, ++row)
        for (double x = row % 2 == 0 ? area.minX() - cx : area.minX() - cx / 2; x < area.maxX() + cx; x += cx)
            out.push_back({x, y});
    return out;
}

}  // namespace quillo::pdf
