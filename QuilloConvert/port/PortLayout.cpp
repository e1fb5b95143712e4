/*
 * Holds the arithmetic behind the engine's boxes, text blocks and borders. The box operations
 * never reorder edges, so callers must test extents before trusting an intersection. A border
 * reports a place estimated from its band until settle fixes it.
 */
#include "QuilloConvert/port/PortLayout.h"

#include "QuilloConvert/port/PortHelpers.h"

#include <algorithm>

namespace quillo::convert {

PortBBox PortBBox::unionWith(const PortBBox& o) const
{
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PortBBox PortBBox::intersection(const PortBBox& o) const
{
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

bool PortBBox::isInside(const PortBBox& o, double fraction) const
{
    const double w = width(), h = height();
    // Written as a negated comparison so that a NaN extent is refused along with zero and negative
    // ones, which also keeps the division below valid.
    if (!(w > 0) || !(h > 0))
        return false;
    const double ow = std::min(x1, o.x1) - std::max(x0, o.x0);
    if (!(ow > 0))
        return false;
    const double oh = std::min(y1, o.y1) - std::max(y0, o.y0);
    if (!(oh > 0))
        return false;
    // A 10 × 10 box with 8 × 10 of it covered gives 0.8, which passes a fraction of 0.75.
    return ow * oh / (w * h) >= fraction;
}

std::string_view caseName(PortAlignment alignment)
{
    switch (alignment) {
    case PortAlignment::left: return "left";
    case PortAlignment::right: return "right";
    case PortAlignment::center: return "center";
    case PortAlignment::justify: return "justify";
    case PortAlignment::none: return "none";
    }
    return "none";
}

PortBBox PortTextBlock::bbox() const
{
    return port::unionOf(lines, [](const PortLine& l) { return l.bbox; });
}

PortBorder::PortBorder(Orientation orientation, Position position, bool isReference, double limitA, double limitB,
                       std::optional<std::size_t> lBorder, std::optional<std::size_t> uBorder)
    : orientation(orientation)
    , position(position)
    , isReference(isReference)
    , lRange(std::min(limitA, limitB))
    , uRange(std::max(limitA, limitB))
    , lBorder(lBorder)
    , uBorder(uBorder)
{
}

double PortBorder::value() const
{
    if (finalized && storedValue)
        return *storedValue;
    const double mid = (lRange + uRange) / 2;
    switch (position) {
    // For a band from 100 to 120 the middle is 110: a top rule moves to 117 and a bottom rule to
    // 103. In a band narrower than 6 points the middle wins.
    case Position::top: return std::max(mid, uRange - 3);
    case Position::bottom: return std::min(mid, lRange + 3);
    default: return mid;
    }
}

void PortBorder::settle(double at)
{
    storedValue = at;
    finalized = true;
    // A settled border is no longer a mere proposal.
    isReference = false;
}

std::size_t PortBorders::add(PortBorder border)
{
    borders.push_back(std::move(border));
    // Borders are named by index because growth of the vector may move them, which would break
    // pointers.
    return borders.size() - 1;
}

}  // namespace quillo::convert
