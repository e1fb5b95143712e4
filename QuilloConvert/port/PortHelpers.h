#pragma once

#include "QuilloConvert/port/PortLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

// Small pieces the port engine's steps share: a sort that stays sound
// under tolerant orders, unions of boxes, rounding and the turn between
// the extraction's bottom-up rectangles and the engine's top-down boxes.
namespace quillo::convert::port {

// A stable merge sort that asks only whether one item comes before another.
// The engine orders by rules such as "by top when more than a point apart,
// else by left", which are not strict weak orderings (the standard sorts
// may then misbehave or read out of bounds); this sort is well defined for
// any rule, and for a rule that is a strict weak ordering it gives exactly
// the stable sorted order.
template <class T, class ComesFirst>
void stableSortBy(std::vector<T>& items, ComesFirst comesFirst)
{
    const std::size_t n = items.size();
    if (n < 2)
        return;
    std::vector<T> buffer;
    buffer.reserve(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        buffer.clear();
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t a = lo, b = mid;
            while (a < mid && b < hi) {
                // The right item moves ahead only when it comes first: equal items keep their order.
                if (comesFirst(items[b], items[a]))
                    buffer.push_back(std::move(items[b++]));
                else
                    buffer.push_back(std::move(items[a++]));
            }
            while (a < mid)
                buffer.push_back(std::move(items[a++]));
            while (b < hi)
                buffer.push_back(std::move(items[b++]));
        }
        items.swap(buffer);
    }
}

// The union of the boxes of a list's items; the zero box for an empty list.
template <class Items, class BoxOf>
auto unionOf(const Items& items, BoxOf boxOf)
{
    auto it = std::begin(items);
    decltype(boxOf(*it)) box{};
    if (it == std::end(items))
        return box;
    box = boxOf(*it);
    for (; it != std::end(items); ++it)
        box = box.unionWith(boxOf(*it));
    return box;
}

// A bottom-up rectangle of the extraction as a top-down box, and back.
inline PortBBox topDown(const Rect& r, double pageHeight)
{
    return {r.minX(), pageHeight - r.maxY(), r.maxX(), pageHeight - r.minY()};
}
inline Rect bottomUp(const PortBBox& b, double pageHeight) { return {b.x0, pageHeight - b.y1, b.x1 - b.x0, b.y1 - b.y0}; }

// Rounding to a number of decimal places, halves away from zero.
inline double roundTo(double v, double scale)
{
    return std::round(v * scale) / scale;
}

}  // namespace quillo::convert::port
