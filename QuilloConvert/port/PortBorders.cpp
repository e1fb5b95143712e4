/*
 * Settles where the borders of a layout lie, each border starting as a range of possible positions
 * on one axis. finalize first adds reference borders between neighbouring verticals, then matches
 * drawn strokes to the ranges, then the edges of coloured fills, and last gives the inner borders
 * still open shared positions. These stages work on one borders list and link its entries by
 * index, so an entry must keep its place while they run. Earlier stages win: a border marked
 * finalized is not moved by a later one.
 */
#include "QuilloConvert/port/PortLayout.h"

#include "QuilloConvert/port/PortShape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace quillo::convert {

namespace {

using Range = std::pair<double, double>;

// The band of a border: its range with one point of slack on each side.
bool fits(const PortBorder& b, double position) { return b.lRange - 1 <= position && position <= b.uRange + 1; }

// Reference borders are left out of the final alignment, though apply may still settle them on a
// stroke.
bool isFree(const PortBorder& b) { return !b.finalized && !b.isReference; }

}  // namespace

void PortBorders::finalize(std::span<const PortShape> strokes, std::span<const PortShape> fills)
{
    addReferenceBorders();
    apply(strokes);

    // The four edges of a fill become strokes of zero width. They are applied after the real
    // strokes, so they settle only borders still open by then.
    std::vector<PortShape> edges;
    for (const PortShape& fill : fills) {
        if (fill.color == 0xFFFFFF)
            continue;
        const PortBBox& b = fill.bbox;
        for (const PortBBox& edge : {PortBBox{b.x0, b.y0, b.x1, b.y0}, PortBBox{b.x0, b.y1, b.x1, b.y1},
                                     PortBBox{b.x0, b.y0, b.x0, b.y1}, PortBBox{b.x1, b.y0, b.x1, b.y1}})
            edges.push_back({PortShape::Kind::stroke, edge, fill.color, 0, PortRectType::undefined});
    }
    apply(edges);

    // The two orientations are aligned apart because their ranges lie on different axes.
    std::vector<std::size_t> horizontal, vertical;
    for (std::size_t i = 0; i < borders.size(); ++i) {
        const PortBorder& b = borders[i];
        if (!isFree(b))
            continue;
        if (b.orientation == PortBorder::Orientation::vertical)
            vertical.push_back(i);
        else if (b.position != PortBorder::Position::top && b.position != PortBorder::Position::bottom)
            horizontal.push_back(i);
    }
    // Free outer top and bottom rules keep their computed value.
    alignFreeBorders(horizontal);
    alignFreeBorders(vertical);
}

void PortBorders::addReferenceBorders()
{
    std::vector<std::size_t> horizontal, vertical;
    for (std::size_t i = 0; i < borders.size(); ++i)
        (borders[i].orientation == PortBorder::Orientation::horizontal ? horizontal : vertical).push_back(i);

    // Distinct ranges in the order they first occur, so the borders made are reproducible.
    std::vector<Range> ranges;
    std::set<Range> seen;
    // For each vertical border, the ranges of the horizontals that begin at it.
    std::map<std::size_t, std::set<Range>> starts;
    for (std::size_t h : horizontal) {
        const Range r{borders[h].lRange, borders[h].uRange};
        if (seen.insert(r).second)
            ranges.push_back(r);
        if (borders[h].lBorder)
            starts[*borders[h].lBorder].insert(r);
    }

    // Sorted by value, so ordered[i] and ordered[i + 1] are neighbours. A pair is passed over only
    // when both its upper and its lower links differ; sharing one is enough.
    const std::vector<std::size_t> ordered = sortByValue(vertical);
    auto lowOf = [&](std::optional<std::size_t> link) { return link ? borders[*link].lRange : 0.0; };
    auto highOf = [&](std::optional<std::size_t> link) { return link ? borders[*link].uRange : 0.0; };
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        const std::size_t a = ordered[i], b = ordered[i + 1];
        if (borders[a].lBorder != borders[b].lBorder && borders[a].uBorder != borders[b].uBorder)
            continue;
        // The stretch both verticals have in common: with upper links from 10 and 30 and lower
        // links up to 200 and 180 it runs from 30 to 180. A missing link counts as 0.
        const double top = std::max(lowOf(borders[a].lBorder), lowOf(borders[b].lBorder));
        const double bottom = std::min(highOf(borders[a].uBorder), highOf(borders[b].uBorder));
        const auto startsOfA = starts.find(a);
        for (const auto& [l, m] : ranges) {
            // A range that already starts at a has a horizontal of its own there, so only the gaps
            // get a reference border.
            if (startsOfA != starts.end() && startsOfA->second.contains({l, m}))
                continue;
            if (bottom < l || m < top)
                continue;
            add(PortBorder(PortBorder::Orientation::horizontal, PortBorder::Position::inner, true, l, m, a, b));
        }
    }
}

void PortBorders::apply(std::span<const PortShape> strokes)
{
    for (const PortShape& s : strokes) {
        // A stroke counts as vertical only if it is taller than wide; a square one is horizontal.
        // Its position is its left or top edge, not its centre line.
        const bool vertical = s.bbox.height() > s.bbox.width();
        const double pos = vertical ? s.bbox.x0 : s.bbox.y0;
        const double start = vertical ? s.bbox.y0 : s.bbox.x0;
        const double end = vertical ? s.bbox.y1 : s.bbox.x1;
        const auto orientation = vertical ? PortBorder::Orientation::vertical : PortBorder::Orientation::horizontal;
        for (std::size_t i = 0; i < borders.size(); ++i) {
            PortBorder& b = borders[i];
            if (b.orientation != orientation || !fits(b, pos))
                continue;
            if (b.lBorder && b.uBorder && start > borders[*b.lBorder].uRange && end < borders[*b.uBorder].lRange)
                continue;  // the stroke reaches neither crossing band
            // Width and colour are taken only together with the position. A finalized border is
            // not skipped altogether, since the ends of the stroke may still settle the borders it
            // links to; those get a position here but no width or colour.
            if (!b.finalized) {
                b.settle(pos);
                b.width = s.width;
                b.color = s.color;
            }
            // Settling through a link changes another border of the list.
            if (const auto l = borders[i].lBorder; l && !borders[*l].finalized && fits(borders[*l], start))
                borders[*l].settle(start);
            if (const auto u = borders[i].uBorder; u && !borders[*u].finalized && fits(borders[*u], end))
                borders[*u].settle(end);
        }
    }
}

// Looks for positions that serve many borders at once, trying the midpoint between each two
// neighbouring range ends. Ranges 10 to 20 and 15 to 30 give the midpoints 12.5, 17.5 and 25; only
// 17.5 fits both, so it is taken first and both borders settle at 17.
void PortBorders::alignFreeBorders(std::span<const std::size_t> indices)
{
    const std::size_t n = indices.size();
    if (n == 0)
        return;
    std::vector<double> values;
    for (std::size_t i : indices) {
        values.push_back(borders[i].lRange);
        values.push_back(borders[i].uRange);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());

    struct Candidate {
        double position;
        std::vector<bool> flags;
        std::size_t count;
    };
    std::vector<Candidate> candidates;
    // A single distinct value gives no midpoint, and the borders then stay as they were.
    for (std::size_t k = 0; k + 1 < values.size(); ++k) {
        Candidate c{(values[k] + values[k + 1]) / 2, std::vector<bool>(n), 0};
        for (std::size_t b = 0; b < n; ++b)
            if (fits(borders[indices[b]], c.position)) {
                c.flags[b] = true;
                ++c.count;
            }
        candidates.push_back(std::move(c));
    }
    // Best fit first; ties stay in ascending position.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.count > b.count; });

    std::vector<bool> covered(n, false);
    std::size_t coveredCount = 0;
    for (const Candidate& c : candidates) {
        if (coveredCount == n)
            break;
        // A candidate that touches a border already covered is dropped whole, so a border belongs
        // to at most one chosen position.
        bool clashes = false;
        for (std::size_t b = 0; b < n && !clashes; ++b)
            clashes = covered[b] && c.flags[b];
        if (clashes)
            continue;
        // Rounding down can carry the position out of a band, so the fit is tested again below. A
        // border that fails stays covered but is not settled.
        const double p = std::floor(c.position);
        for (std::size_t b = 0; b < n; ++b) {
            if (!c.flags[b])
                continue;
            covered[b] = true;
            ++coveredCount;
            PortBorder& border = borders[indices[b]];
            if (!border.finalized && fits(border, p))
                border.settle(p);
        }
    }
}

std::vector<std::size_t> PortBorders::sortByValue(std::vector<std::size_t> indices) const
{
    std::stable_sort(indices.begin(), indices.end(),
                     [&](std::size_t a, std::size_t b) { return borders[a].value() < borders[b].value(); });
    return indices;
}

}  // namespace quillo::convert
