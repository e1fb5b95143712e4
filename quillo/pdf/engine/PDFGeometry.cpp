/*
 * Converts rectangles between page space, the page as displayed after rotation, and fractions of
 * that displayed page. Fractions count y down from the top, while display rectangles count it up
 * from the bottom, so conversions to and from page space flip y. The rotation itself is left to
 * the pdfdoc functions.
 */
#include "quillo/pdf/engine/PDFGeometry.h"

#include "platform/pdf/PageGeometry.h"

namespace quillo::pdf {

int PDFGeometry::normalizedRotation(const pdfdoc::Page& page) { return pdfdoc::normalizedRotation(page.rotation()); }

Size PDFGeometry::displaySize(const pdfdoc::Page& page, pdfdoc::Box box)
{
    return pdfdoc::displaySize(page.bounds(box), page.rotation());
}

Rect PDFGeometry::displayRect(const Rect& fromPageRect, int rotation, const Rect& bounds)
{
    return pdfdoc::displayRectFromPageRect(fromPageRect, rotation, bounds);
}

Rect PDFGeometry::pageRect(const Rect& fromDisplayRect, int rotation, const Rect& bounds)
{
    return pdfdoc::pageRectFromDisplayRect(fromDisplayRect, rotation, bounds);
}

Rect PDFGeometry::viewRect(const NormalizedRect& rect, const pdfdoc::Page& page, pdfdoc::Box box)
{
    const Size shown = displaySize(page, box);
    const NormalizedRect n = rect.clamped();
    // No flip here: the view's y runs down from the top, as the fractions do.
    return {shown.width * n.x, shown.height * n.y, shown.width * n.width, shown.height * n.height};
}

Rect PDFGeometry::pageRect(const NormalizedRect& rect, const pdfdoc::Page& page, pdfdoc::Box box)
{
    const Rect bounds = page.bounds(box);
    const Size shown = displaySize(page, box);
    const NormalizedRect n = rect.clamped();
    // With a shown height of 400, y 0.1 and height 0.2, the bottom edge is 400 - 40 - 80 = 280.
    const Rect display{shown.width * n.x, shown.height - shown.height * n.y - shown.height * n.height,
                       shown.width * n.width, shown.height * n.height};
    // The rotation step works relative to the box's corner, so the box origin is added back last.
    return pageRect(display, normalizedRotation(page), bounds).offsetBy(bounds.minX(), bounds.minY());
}

NormalizedRect PDFGeometry::normalizedRect(const Rect& fromPageRect, const pdfdoc::Page& page, pdfdoc::Box box)
{
    const Rect bounds = page.bounds(box);
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes,
    // before the divisions below.
    if (!(bounds.width > 0) || !(bounds.height > 0))
        return {};
    const Rect local = fromPageRect.standardized().offsetBy(-bounds.minX(), -bounds.minY());
    const Rect d = displayRect(local, normalizedRotation(page), bounds);
    const Size shown = displaySize(page, box);
    // The top edge gives y: a maxY of 360 in a height of 400 yields 0.1. Nothing is clamped, so a
    // rectangle beyond the box gives fractions outside 0 to 1.
    return {d.minX() / shown.width, (shown.height - d.maxY()) / shown.height, d.width / shown.width,
            d.height / shown.height};
}

}  // namespace quillo::pdf
