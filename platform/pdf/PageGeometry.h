#pragma once

#include "platform/graphics/Geometry.h"

namespace quillo::pdfdoc {

// A page's /Rotate folded to 0, 90, 180 or 270 (clockwise): modulo 360 (a
// negative remainder raised by 360), divided by 90, rounded half away from
// zero, times 90, modulo 360 again. 45 becomes 90, 315 becomes 0.
int normalizedRotation(int degrees);

// The size the page shows upright: the box, with its sides swapped when the
// rotation is 90 or 270.
graphics::Size displaySize(const graphics::Rect& box, int rotation);

// A rectangle in page space relative to the box's origin (y up) turned into the
// upright page's space (origin bottom-left), for a normalised rotation; W and H
// are the box's own width and height. The bounding box of the mapped corners.
graphics::Rect displayRectFromPageRect(const graphics::Rect& rect, int rotation, const graphics::Rect& box);

// The inverse of displayRectFromPageRect.
graphics::Rect pageRectFromDisplayRect(const graphics::Rect& rect, int rotation, const graphics::Rect& box);

// A rectangle of the renderer's display space (the upright media box, origin
// top-left, y down), given by two corners, in page space (absolute, y up).
graphics::Rect pageRectFromRendererRect(double x1, double y1, double x2, double y2, const graphics::Rect& media,
                                        int rotation);

// The matrix that takes page space (absolute, y up) to the upright page's space
// with its origin at the box's bottom-left corner as the reader sees it.
graphics::AffineTransform pageToDisplayTransform(int rotation, const graphics::Rect& box);

}  // namespace quillo::pdfdoc
