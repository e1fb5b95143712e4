#include "quillo/pdf/overlay/OverlayLayout.h"

#include <algorithm>

namespace quillo::pdf {

double OverlayLayout::fontSize(double relativeSize, graphics::Size pageSize)
{
    return std::max(4.0, relativeSize * std::min(pageSize.width, pageSize.height));
}

graphics::Rect OverlayLayout::imageRect(graphics::Size imageSize, const graphics::Rect& rect, bool stretches)
{
    const double iw = imageSize.width, ih = imageSize.height;
    if (stretches || !(iw > 0) || !(ih > 0) || rect.width == 0 || rect.height == 0)
        return rect;
    const double k = std::min(rect.width / iw, rect.height / ih);
    const double w = iw * k, h = ih * k;
    return {rect.midX() - w / 2, rect.midY() - h / 2, w, h};
}

}  // namespace quillo::pdf
