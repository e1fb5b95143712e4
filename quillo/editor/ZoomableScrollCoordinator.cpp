/*
 * Ties the stateless scroll arithmetic to a QML view by holding the zoom, the page count and the
 * last page jumped to. The view asks appliesZoom before taking the zoom and reports its own
 * through viewZoomed, while scrolled stores nothing and only emits the page.
 */
#include "quillo/editor/ZoomableScrollCoordinator.h"

#include "quillo/editor/PageScroller.h"

#include <algorithm>
#include <cmath>

namespace quillo::editor {

void ZoomableScrollCoordinator::setZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged();
}

void ZoomableScrollCoordinator::setPageCount(int count)
{
    if (count == m_pageCount)
        return;
    m_pageCount = count;
    emit pageCountChanged();
}

double ZoomableScrollCoordinator::minimumZoom() const { return PageScroller::minimumZoom; }
double ZoomableScrollCoordinator::maximumZoom() const { return PageScroller::maximumZoom; }

bool ZoomableScrollCoordinator::appliesZoom(double viewScale, bool viewIsZooming) const
{
    return PageScroller::appliesZoom(viewScale, m_zoom, viewIsZooming);
}

void ZoomableScrollCoordinator::viewZoomed(double viewScale)
{
    // Clamping comes before the comparison, so a pinch to 4.3 while the zoom is 4 writes nothing
    // back.
    const double scale = std::clamp(viewScale, PageScroller::minimumZoom, PageScroller::maximumZoom);
    if (PageScroller::writesBackZoom(scale, m_zoom))
        setZoom(scale);
}

double ZoomableScrollCoordinator::jumpOffset(int requestedPage, double contentHeight, double boundsHeight)
{
    if (requestedPage < 0) {
        m_lastScrolledTo = -1;
        return -1;
    }
    if (requestedPage == m_lastScrolledTo)
        return -1;
    // The request is spent here: asking for the same page again gives -1 even if the heights have
    // changed.
    m_lastScrolledTo = requestedPage;
    return PageScroller::jumpOffset(requestedPage, m_pageCount, contentHeight, boundsHeight);
}

void ZoomableScrollCoordinator::scrolled(double offsetY, double contentHeight, double boundsHeight)
{
    if (const auto page = PageScroller::visiblePage(offsetY, contentHeight, boundsHeight, m_pageCount))
        emit visiblePageReported(static_cast<int>(*page));
}

// Only computes, leaving m_zoom alone. From 2, a delta of 240 gives 2.42, and -240 from there
// gives 2 again.
double ZoomableScrollCoordinator::wheelZoom(double angleDelta) const
{
    // One notch (120) zooms by a tenth, multiplicatively, so in and out are inverses.
    return std::clamp(m_zoom * std::pow(1.1, angleDelta / 120), PageScroller::minimumZoom, PageScroller::maximumZoom);
}

}  // namespace quillo::editor
