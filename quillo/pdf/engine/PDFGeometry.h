#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/engine/NormalizedRect.h"

namespace quillo::pdf {

using graphics::Rect;
using graphics::Size;

// Conversions between fractions of the displayed page and PDF page space
// (origin bottom-left of the page's box, y up, possibly turned by /Rotate).
// Measured against the media box unless a caller names another box.
struct PDFGeometry {
    PDFGeometry() = delete;

    // 0, 90, 180 or 270.
    static int normalizedRotation(const pdfdoc::Page& page);
    // The box's size, its sides swapped for 90 and 270.
    static Size displaySize(const pdfdoc::Page& page, pdfdoc::Box box = pdfdoc::Box::media);

    // A rectangle of page space relative to the box's origin, in the upright
    // page's space (origin bottom-left), and back.
    static Rect displayRect(const Rect& fromPageRect, int rotation, const Rect& bounds);
    static Rect pageRect(const Rect& fromDisplayRect, int rotation, const Rect& bounds);

    // The clamped fractions scaled to the displayed size, origin top-left.
    static Rect viewRect(const NormalizedRect& rect, const pdfdoc::Page& page, pdfdoc::Box box = pdfdoc::Box::media);
    // The clamped fractions as a rectangle of the page's own space (absolute,
    // box origin included), ready for drawing, annotations and widgets.
    static Rect pageRect(const NormalizedRect& rect, const pdfdoc::Page& page, pdfdoc::Box box = pdfdoc::Box::media);
    // A page-space rectangle as fractions of the displayed page, not clamped;
    // zero for a box without area.
    static NormalizedRect normalizedRect(const Rect& fromPageRect, const pdfdoc::Page& page,
                                         pdfdoc::Box box = pdfdoc::Box::media);
};

}  // namespace quillo::pdf
