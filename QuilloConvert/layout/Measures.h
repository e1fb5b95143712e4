#pragma once

#include "platform/graphics/Geometry.h"

// Measures of rectangles as the layout code takes them: on the standardised
// rectangle, with the left and bottom edges inside and the right and top ones out.
namespace quillo::convert::layout {

inline double width(const graphics::Rect& r) { return r.maxX() - r.minX(); }
inline double height(const graphics::Rect& r) { return r.maxY() - r.minY(); }

inline graphics::Rect grown(const graphics::Rect& r, double d)
{
    return {r.minX() - d, r.minY() - d, width(r) + 2 * d, height(r) + 2 * d};
}

inline bool holds(const graphics::Rect& r, graphics::Point p)
{
    return r.minX() <= p.x && p.x < r.maxX() && r.minY() <= p.y && p.y < r.maxY();
}

inline graphics::Point centre(const graphics::Rect& r) { return {r.midX(), r.midY()}; }

}  // namespace quillo::convert::layout
