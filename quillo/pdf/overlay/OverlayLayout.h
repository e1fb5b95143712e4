#pragma once

#include "platform/graphics/Geometry.h"

#include <vector>

namespace quillo::pdf {

// The two sizing rules that the renderer and the editor's item views share, so
// an item looks the same on screen as in the saved file.
struct OverlayLayout {
    OverlayLayout() = delete;

    // Points for a text size given as a fraction of the page's shorter side;
    // never below 4.
    static double fontSize(double relativeSize, graphics::Size pageSize);

    // Where a picture of `imageSize` goes in `rect`: the rectangle itself when
    // stretching (or for a picture or rectangle without area), else the
    // largest rectangle of the picture's proportions centred in it.
    static graphics::Rect imageRect(graphics::Size imageSize, const graphics::Rect& rect, bool stretches);

    // The part of a tiled item's rectangle (turned by `rotation` degrees
    // about its centre) that its grid covers: the rectangle cut to the
    // square of the page's diagonal around the page's centre, in the item's
    // own unturned frame. Nothing outside that square can ever show on the
    // page, so an oversized item cannot make the grid grow with it.
    static graphics::Rect tiledArea(const graphics::Rect& rect, double rotation, graphics::Size pageSize);

    // The top-left corners of the copies of a tiled text `textSize` large
    // over `area`: rows `max(step, text height + step / 2)` apart, copies
    // `max(step, text width + 0.6 step)` apart, every odd row shifted by half
    // a copy, a margin of one step around the area; the step is `spacing`
    // (at least 0.08) of the page's shorter side.
    static std::vector<graphics::Point> tileOrigins(graphics::Size textSize, double spacing, const graphics::Rect& area,
                                                    graphics::Size pageSize);
};

}  // namespace quillo::pdf
