/*
 * Turns a scroll offset into a page and a page into an offset, without any state. Both ways use
 * the same scrollable height and divide the range into pageCount - 1 steps, which makes them
 * inverse.
 */
#include "quillo/editor/PageScroller.h"

#include <algorithm>
#include <cmath>

namespace quillo::editor {

double PageScroller::scrollableHeight(double contentHeight, double boundsHeight)
{
    const double h = contentHeight - boundsHeight;
    // A NaN is not <= 1, so isfinite has to catch it; the result is later a divisor.
    return h <= 1 || !std::isfinite(h) ? 1 : h;
}

std::optional<std::int64_t> PageScroller::visiblePage(double offsetY, double contentHeight, double boundsHeight,
                                                      std::int64_t pageCount)
{
    if (pageCount <= 1)
        return std::nullopt;
    const double fraction = std::clamp(offsetY / scrollableHeight(contentHeight, boundsHeight), 0.0, 1.0);
    // A NaN offset passes through clamp, and casting it to an integer would be undefined.
    if (!std::isfinite(fraction))
        return 0;
    // With 5 pages and a range of 800, offset 390 gives 1.95 and so page 2, whose jump offset is
    // 400.
    return static_cast<std::int64_t>(std::round(fraction * static_cast<double>(pageCount - 1)));
}

double PageScroller::jumpOffset(std::int64_t page, std::int64_t pageCount, double contentHeight, double boundsHeight)
{
    const double fraction = pageCount >= 2 ? static_cast<double>(page) / static_cast<double>(pageCount - 1) : 0;
    return fraction * scrollableHeight(contentHeight, boundsHeight);
}

bool PageScroller::appliesZoom(double viewScale, double zoom, bool viewIsZooming)
{
    return !viewIsZooming && std::abs(viewScale - zoom) > zoomInThreshold;
}

bool PageScroller::writesBackZoom(double viewScale, double zoom) { return std::abs(viewScale - zoom) > zoomBackThreshold; }

}  // namespace quillo::editor
