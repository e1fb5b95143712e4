/*
 * Cleans the drawn shapes of a page, decides what each one is to the text near it, and groups
 * shapes by nearness. classify works in a fixed order: limit, clip, merge, turn thin fills into
 * strokes, then type, each step using the result of the one before. clusters and
 * dropNestedClusters stand apart from that: the first gathers shapes into groups, the second
 * discards groups that a larger one covers. Boxes count y downwards, so a smaller y0 stands higher
 * on the page.
 */
#include "QuilloConvert/port/PortShape.h"

#include "QuilloConvert/port/PortDocxRules.h"
#include "QuilloConvert/port/PortHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace quillo::convert {

namespace {

// Strict on both axes: boxes that only share an edge do not overlap, nor does a box without width
// or height lying on another's edge.
bool overlaps(const PortBBox& a, const PortBBox& b)
{
    return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0 && std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0;
}

double area(const PortBBox& b) { return b.width() * b.height(); }

// Top to bottom when the tops are more than a point apart, else left to right.
bool readsFirst(const PortBBox& a, const PortBBox& b)
{
    if (std::abs(a.y0 - b.y0) > 1)
        return a.y0 < b.y0;
    return a.x0 < b.x0;
}

bool mergeable(const PortShape& a, const PortShape& b) { return a.color == b.color && overlaps(a.bbox, b.bbox); }

}  // namespace

// Raw values are checked before the cast because a combination of bits, such as 3, would become an
// enum value that no case names.
std::optional<PortRectType> portRectType(std::int64_t raw)
{
    switch (raw) {
    case 1: case 2: case 4: case 8: case 16: case 32: case 63: return static_cast<PortRectType>(raw);
    default: return std::nullopt;
    }
}

std::vector<PortShape> PortShape::classify(std::span<const PortShape> shapes, std::span<const PortBBox> lineBoxes,
                                           const PortBBox& clip, double thinLimit, double minSize)
{
    std::vector<PortShape> kept;
    for (const PortShape& shape : shapes.first(std::min(shapes.size(), PortConstants::maxShapesPerPage))) {
        // Looks at the longer side, so a long hairline stays, and at the unclipped box, so a shape
        // cut small by the page edge is not taken for a speck.
        if (std::max(shape.bbox.width(), shape.bbox.height()) < minSize)
            continue;
        PortShape clipped = shape;
        clipped.bbox = {std::max(shape.bbox.x0, clip.x0), std::max(shape.bbox.y0, clip.y0),
                        std::min(shape.bbox.x1, clip.x1), std::min(shape.bbox.y1, clip.y1)};
        // Also drops a shape whose box is flat, so a stroke needs some thickness in its box to get
        // through.
        if (clipped.bbox.width() <= 0 || clipped.bbox.height() <= 0)
            continue;
        kept.push_back(clipped);
    }

    // Merging comes before the thin test so that strips of one area are judged together. With a
    // limit of 3, strips from 0 to 3 and 2 to 5 merge to a height of 5 and stay a fill.
    std::vector<PortShape> merged = mergeFills(kept);
    for (PortShape& shape : merged) {
        const double thin = std::min(shape.bbox.width(), shape.bbox.height());
        // Has to happen before typing, because classified treats fills and strokes by different
        // rules.
        if (shape.kind == Kind::fill && thin <= thinLimit) {
            shape.kind = Kind::stroke;
            shape.width = thin;
        }
    }

    std::vector<PortBBox> sorted(lineBoxes.begin(), lineBoxes.end());
    port::stableSortBy(sorted, readsFirst);
    for (PortShape& shape : merged)
        shape = shape.classified(sorted);
    return merged;
}

std::vector<PortShape> PortShape::mergeFills(std::span<const PortShape> shapes)
{
    std::vector<PortShape> result, fills;
    for (const PortShape& s : shapes)
        (s.kind == Kind::fill ? fills : result).push_back(s);

    // The scan takes fill i against every later fill and starts again from
    // the first fill after each merge. A restart needs no full rescan: every
    // pair before the grown fill was already apart, so only the grown fill
    // can now meet an earlier one, which then grows in its place.
    std::size_t i = 0;
    while (i < fills.size()) {
        std::size_t j = i + 1;
        while (j < fills.size() && !mergeable(fills[i], fills[j]))
            ++j;
        if (j == fills.size()) {
            ++i;
            continue;
        }
        // The union can reach fills that neither part touched, so i stays and its later fills are
        // scanned again. Spans 0 to 10, 20 to 30 and 8 to 22 at one height end as one fill from 0
        // to 30.
        fills[i].bbox = fills[i].bbox.unionWith(fills[j].bbox);
        fills.erase(fills.begin() + static_cast<std::ptrdiff_t>(j));
        for (;;) {
            std::size_t a = 0;
            while (a < i && !mergeable(fills[a], fills[i]))
                ++a;
            if (a == i)
                break;
            // The earlier fill keeps its place and colour. Every merge removes one fill, so the
            // loops come to an end.
            fills[a].bbox = fills[a].bbox.unionWith(fills[i].bbox);
            fills.erase(fills.begin() + static_cast<std::ptrdiff_t>(i));
            i = a;
        }
    }
    result.insert(result.end(), fills.begin(), fills.end());
    return result;
}

PortShape PortShape::classified(std::span<const PortBBox> sortedLineBoxes) const
{
    PortShape typed = *this;
    // With lines in reading order, this finds the first one whose bottom reaches the shape's top.
    // Only that line is considered; if it starts below the shape, the type stays as it was.
    const auto line = std::find_if(sortedLineBoxes.begin(), sortedLineBoxes.end(),
                                   [&](const PortBBox& l) { return l.y1 >= bbox.y0; });
    if (line == sortedLineBoxes.end() || line->y0 > bbox.y1)
        return typed;
    const PortBBox& l = *line;
    if (kind == Kind::fill) {
        // The match must hold both ways. A large panel behind a line contains it but is not
        // contained by it, so it becomes shading.
        typed.potentialType = l.isInside(bbox, 0.75) && bbox.isInside(l, 0.5) ? PortRectType::highlight
                                                                               : PortRectType::shading;
    } else if (bbox.height() > bbox.width()) {
        typed.potentialType = PortRectType::border;
    } else if (!bbox.isInside(l, 0.75)) {
        typed.potentialType = PortRectType::border;
    } else {
        // For a line from 100 to 120 the middle is 110 and the strike band reaches 3 either way. A
        // stroke with its top at 111 is a strike, at 118 an underline, at 101 a border.
        const double mid = (l.y0 + l.y1) / 2, h = l.y1 - l.y0;
        if (std::abs(bbox.y0 - mid) <= 0.15 * h)
            typed.potentialType = PortRectType::strike;
        else
            typed.potentialType = mid < bbox.y0 ? PortRectType::underline : PortRectType::border;
    }
    return typed;
}

void PortShape::sortReadingOrder(std::vector<PortShape>& shapes)
{
    port::stableSortBy(shapes, [](const PortShape& a, const PortShape& b) { return readsFirst(a.bbox, b.bbox); });
}

std::vector<std::vector<PortShape>> PortShape::clusters(std::span<const PortShape> shapes, double marginX,
                                                        double marginY)
{
    const std::size_t n = shapes.size();
    if (n == 0)
        return {};
    std::vector<PortBBox> grown;
    grown.reserve(n);
    // Both boxes of a pair grow, so shapes join across a gap of less than twice the margin: with a
    // margin of 2, spans 0 to 10 and 13 to 20 meet.
    for (const PortShape& s : shapes)
        grown.push_back({s.bbox.x0 - marginX, s.bbox.y0 - marginY, s.bbox.x1 + marginX, s.bbox.y1 + marginY});

    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](std::size_t i) {
        // Points each visited entry at its grandparent, which keeps later searches short.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = j + 1; k < n; ++k)
            if (overlaps(grown[j], grown[k])) {
                const std::size_t rj = find(j), rk = find(k);
                if (rj != rk)
                    parent[rj] = rk;
            }

    std::vector<std::vector<PortShape>> result;
    // Maps a root to its place in the result; the maximum value means that no member has been met
    // yet.
    std::vector<std::size_t> clusterOfRoot(n, std::numeric_limits<std::size_t>::max());
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t& c = clusterOfRoot[find(i)];
        if (c == std::numeric_limits<std::size_t>::max()) {
            c = result.size();
            result.emplace_back();
        }
        result[c].push_back(shapes[i]);
    }
    return result;
}

std::vector<std::vector<PortShape>> PortShape::dropNestedClusters(std::vector<std::vector<PortShape>> clusters)
{
    // Computed up front because the loop moves clusters out while later ones are still compared
    // with their bounds.
    std::vector<PortBBox> boxes;
    for (const auto& c : clusters)
        boxes.push_back(bounds(c));
    std::vector<std::vector<PortShape>> kept;
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        const double a = area(boxes[i]);
        bool nested = false;
        for (std::size_t j = 0; j < clusters.size() && !nested && a > 0; ++j) {
            // Only a strictly larger cluster can swallow another, so two with equal bounds both
            // stay instead of removing each other. Clusters of zero area are kept as well.
            if (j == i || !(area(boxes[j]) > a))
                continue;
            const PortBBox common = boxes[i].intersection(boxes[j]);
            nested = common.width() > 0 && common.height() > 0 && area(common) >= 0.99 * a;
        }
        if (!nested)
            kept.push_back(std::move(clusters[i]));
    }
    return kept;
}

PortBBox PortShape::bounds(std::span<const PortShape> shapes)
{
    return port::unionOf(shapes, [](const PortShape& s) { return s.bbox; });
}

}  // namespace quillo::convert
