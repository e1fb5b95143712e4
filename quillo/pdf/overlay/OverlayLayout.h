#pragma once

#include "platform/graphics/Geometry.h"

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
};

}  // namespace quillo::pdf
