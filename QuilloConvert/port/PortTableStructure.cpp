/*
 * Rebuilds the grid of a table from the strokes drawn for it. The constructor hands them to
 * strokeMaps, which sorts each stroke into a horizontal or a vertical map through addStroke,
 * closes the outer frame with completeEdge and orders the strokes on every line. grid then lays
 * one plain cell between each pair of neighbouring keys, and columnEdges, rowEdges and bbox read
 * positions back from those cells. Keys are compared exactly, so lines must be snapped together
 * before the cells are laid out.
 */
#include "QuilloConvert/port/PortTableStructure.h"

#include "QuilloConvert/port/PortHelpers.h"

#include <algorithm>
#include <cmath>

namespace quillo::convert {

namespace {

// An invisible frame stroke: colour 0, width 0, 0.1 point thick.
PortShape frameStroke(const PortBBox& box) { return {PortShape::Kind::stroke, box, 0, 0, PortRectType::undefined}; }

// Returns null when no line has exactly this key. The pointer goes into the map's own storage, so
// it must not be used after a line is added or erased.
std::vector<PortShape>* strokesAt(PortStrokeMap& map, double key)
{
    for (PortStrokeLine& line : map)
        if (line.key == key)
            return &line.strokes;
    return nullptr;
}

// Stores strokes under a key, joining the line already stored there.
void store(PortStrokeMap& map, double key, std::vector<PortShape> strokes)
{
    if (std::vector<PortShape>* existing = strokesAt(map, key))
        existing->insert(existing->end(), strokes.begin(), strokes.end());
    else
        map.push_back({key, std::move(strokes)});
}

void sortAlong(std::vector<PortShape>& strokes, bool byX)
{
    // Stable, so strokes that start at the same position keep the order in which they were added.
    std::stable_sort(strokes.begin(), strokes.end(), [byX](const PortShape& a, const PortShape& b) {
        return byX ? a.bbox.x0 < b.bbox.x0 : a.bbox.y0 < b.bbox.y0;
    });
}

std::vector<double> sortedKeys(const PortStrokeMap& map)
{
    std::vector<double> keys;
    for (const PortStrokeLine& line : map)
        keys.push_back(line.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

PortShape placeholderShape() { return frameStroke({0, 0, 0, 0}); }

// Without both horizontal and vertical lines the cells stay empty, and strokeMaps has then
// returned two empty maps as well.
PortTableStructure::PortTableStructure(std::span<const PortShape> strokes, double snap, double outerSnap)
{
    if (strokes.empty())
        return;
    std::tie(hStrokes, vStrokes) = strokeMaps(strokes, snap, outerSnap);
    if (!hStrokes.empty() && !vStrokes.empty())
        cells = grid(hStrokes, vStrokes);
}

std::pair<PortStrokeMap, PortStrokeMap> PortTableStructure::strokeMaps(std::span<const PortShape> strokes,
                                                                       double snap, double outerSnap)
{
    PortStrokeMap h, v;
    PortBBox bounds;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        const PortShape& s = strokes[i];
        addStroke(s, s.isHorizontal() ? h : v, snap);
        // The first box replaces the default one; a union with the default box would pull the
        // bounds to the page origin.
        bounds = i == 0 ? s.bbox : bounds.unionWith(s.bbox);
    }
    if (h.empty() || v.empty())
        return {};
    // The bounds come from the strokes' own boxes, not from the snapped keys, so an outermost line
    // that moved while snapping is compared with where the strokes really end.
    completeEdge(h, Side::top, bounds, outerSnap);
    completeEdge(h, Side::bottom, bounds, outerSnap);
    completeEdge(v, Side::left, bounds, outerSnap);
    completeEdge(v, Side::right, bounds, outerSnap);
    // Sorted only now because completeEdge appends its fillers at the end of a line.
    for (PortStrokeLine& line : h)
        sortAlong(line.strokes, true);
    for (PortStrokeLine& line : v)
        sortAlong(line.strokes, false);
    return {std::move(h), std::move(v)};
}

// The result depends on the order of the strokes. With a snap of 3, strokes at 100 and 102 share a
// line at 101, and a later one at 103 moves it to 102.
void PortTableStructure::addStroke(const PortShape& stroke, PortStrokeMap& map, double snap)
{
    const double position = stroke.isHorizontal() ? stroke.bbox.y0 : stroke.bbox.x0;
    const double key = port::roundTo(position, 10);
    for (std::size_t i = 0; i < map.size(); ++i) {
        // The first line within reach takes the stroke, even when a later line is nearer.
        if (std::abs(key - map[i].key) > snap)
            continue;
        // The line moves halfway towards every stroke that joins it.
        std::vector<PortShape> strokes = std::move(map[i].strokes);
        strokes.push_back(stroke);
        const double moved = (key + map[i].key) / 2;
        map.erase(map.begin() + static_cast<std::ptrdiff_t>(i));
        // The moved key may land exactly on another line. The strokes are then joined to it, which
        // keeps every key unique for the exact lookup.
        if (std::vector<PortShape>* existing = strokesAt(map, moved)) {
            existing->insert(existing->end(), strokes.begin(), strokes.end());
        } else {
            map.insert(map.begin() + static_cast<std::ptrdiff_t>(i), {moved, std::move(strokes)});
        }
        return;
    }
    map.push_back({key, {stroke}});
}

// Makes the map reach the given side of the bounds. An outermost line farther away than the
// tolerance stays as it is and a new full-length frame line is added; a nearer one counts as the
// frame and has its holes filled.
void PortTableStructure::completeEdge(PortStrokeMap& map, Side side, const PortBBox& bounds, double tolerance)
{
    if (map.empty())
        return;
    const bool horizontal = side == Side::top || side == Side::bottom;
    const bool low = side == Side::top || side == Side::left;
    double s = map.front().key;
    for (const PortStrokeLine& line : map)
        s = low ? std::min(s, line.key) : std::max(s, line.key);
    const double g = side == Side::top ? bounds.y0 : side == Side::bottom ? bounds.y1
                   : side == Side::left ? bounds.x0 : bounds.x1;
    // The lookup cannot fail, as s was copied from one of the keys. The reference is not used
    // after store, which may reallocate the map.
    std::vector<PortShape>& strokes = *strokesAt(map, s);
    sortAlong(strokes, horizontal);

    if (std::abs(g - s) > tolerance) {
        store(map, g, {frameStroke(horizontal ? PortBBox{bounds.x0, g, bounds.x1, g + 0.1}
                                              : PortBBox{g, bounds.y0, g + 0.1, bounds.y1})});
        return;
    }
    // Fill the holes along the frame line, up to the far end of the bounds.
    std::vector<std::pair<double, double>> extents;
    for (const PortShape& stroke : strokes)
        extents.emplace_back(horizontal ? stroke.bbox.x0 : stroke.bbox.y0, horizontal ? stroke.bbox.x1 : stroke.bbox.y1);
    const double end = horizontal ? bounds.x1 : bounds.y1;
    // An empty extent at the far end lets the loop also find a hole behind the last stroke.
    extents.emplace_back(end, end);
    double running = horizontal ? bounds.x0 : bounds.y0;
    std::vector<PortShape> fillers;
    for (const auto& [start, stop] : extents) {
        // With bounds from 0 to 100 and strokes 0 to 40 and 60 to 100, running is 40 when start is
        // 60, so a filler from 40 to 60 is added. Differences up to 1 are ignored.
        if (std::abs(running - start) > 1)
            fillers.push_back(frameStroke(horizontal ? PortBBox{running, g, start, g + 0.1}
                                                     : PortBBox{g, running, g + 0.1, start}));
        running = stop;
    }
    strokes.insert(strokes.end(), fillers.begin(), fillers.end());
}

// Keys 10, 30, 60 down and 0, 50 across give two rows of one cell each. Fewer than two keys in
// either direction enclose nothing and give no rows.
std::vector<std::vector<PortCellStructure>> PortTableStructure::grid(const PortStrokeMap& hStrokes,
                                                                    const PortStrokeMap& vStrokes)
{
    const std::vector<double> ys = sortedKeys(hStrokes), xs = sortedKeys(vStrokes);
    std::vector<std::vector<PortCellStructure>> rows;
    if (ys.size() < 2 || xs.size() < 2)
        return rows;
    for (std::size_t r = 0; r + 1 < ys.size(); ++r) {
        std::vector<PortCellStructure>& row = rows.emplace_back();
        for (std::size_t c = 0; c + 1 < xs.size(); ++c) {
            const PortBBox box{xs[c], ys[r], xs[c + 1], ys[r + 1]};
            row.push_back({box, box, std::nullopt, std::nullopt, {1, 1}});
        }
    }
    return rows;
}

std::vector<double> PortTableStructure::columnEdges() const
{
    std::vector<double> edges;
    if (cells.empty() || cells.front().empty())
        return edges;
    // The first row is enough because grid builds every row from the same x keys. The result has
    // one entry more than the row has cells.
    for (const PortCellStructure& c : cells.front())
        edges.push_back(c.bbox.x0);
    edges.push_back(cells.front().back().bbox.x1);
    return edges;
}

std::vector<double> PortTableStructure::rowEdges() const
{
    std::vector<double> edges;
    if (cells.empty() || cells.front().empty())
        return edges;
    for (const auto& row : cells)
        edges.push_back(row.front().bbox.y0);
    edges.push_back(cells.back().front().bbox.y1);
    return edges;
}

PortBBox PortTableStructure::bbox() const
{
    if (cells.empty() || cells.front().empty() || cells.back().empty())
        return {};
    const PortBBox& first = cells.front().front().bbox;
    const PortBBox& last = cells.back().back().bbox;
    return {first.x0, first.y0, last.x1, last.y1};
}

}  // namespace quillo::convert
