#pragma once

#include <cstdint>
#include <optional>

namespace quillo::editor {

// The arithmetic of the zoomable page scroller: the page on screen follows
// the scroll position in proportion to the whole scroll range (top: the
// first page; the end of the range: the last), a jump to a page is its exact
// inverse, and two thresholds keep a zoom that came from the view from being
// pushed back into it.
struct PageScroller {
    PageScroller() = delete;

    static constexpr double minimumZoom = 1;
    static constexpr double maximumZoom = 4;
    // A zoom from the owner is applied only beyond this difference...
    static constexpr double zoomInThreshold = 0.01;
    // ...and the view's own zoom is written back only beyond this one.
    static constexpr double zoomBackThreshold = 0.001;

    // Content height less the visible height, taken as 1 when it is 1 or less.
    static double scrollableHeight(double contentHeight, double boundsHeight);
    // The page on screen; none for one page or none.
    static std::optional<std::int64_t> visiblePage(double offsetY, double contentHeight, double boundsHeight,
                                                   std::int64_t pageCount);
    // The vertical offset a jump to `page` puts the content at (the top for fewer than two pages).
    static double jumpOffset(std::int64_t page, std::int64_t pageCount, double contentHeight, double boundsHeight);
    static bool appliesZoom(double viewScale, double zoom, bool viewIsZooming);
    static bool writesBackZoom(double viewScale, double zoom);
};

}  // namespace quillo::editor
