/*
 * Builds tables in two ways: from ruled lines drawn on the page, and from how text lines fall into
 * columns and rows. latticeTables clusters the strokes and makes a grid from each cluster. For
 * streamTable, outerBorders and cutBorders fill one shared PortBorders with borders that each get
 * a range to lie in, finalize settles them, and thin rules made from them become the table.
 * Borders name one another by index into that shared list, so entries must not be moved or removed
 * during the cutting. Either way a table is kept only if it has a first cell.
 */
#include "QuilloConvert/port/PortTableStructure.h"

#include "QuilloConvert/port/PortDocxRules.h"
#include "QuilloConvert/port/PortHelpers.h"

#include <algorithm>

namespace quillo::convert {

namespace {

// A stroke that met no text line keeps the type undefined, so it counts too; underlines and
// strikes stay out of the grid.
bool isBorderLike(const PortShape& s)
{
    return s.kind == PortShape::Kind::stroke
           && (s.potentialType == PortRectType::border || s.potentialType == PortRectType::undefined);
}

bool isShadingCandidate(const PortShape& s)
{
    return s.kind == PortShape::Kind::fill
           && (s.potentialType == PortRectType::shading || s.potentialType == PortRectType::undefined);
}

// Checks the first row only, and guards front() against a table without rows.
bool hasFirstCell(const PortTableStructure& t) { return !t.cells.empty() && !t.cells.front().empty(); }

PortBBox linesBox(std::span<const PortLine> lines)
{
    return port::unionOf(lines, [](const PortLine& l) { return l.bbox; });
}

}  // namespace

// Each surviving cluster of strokes gives at most one table. Without any border-like stroke there
// is none, however many fills the page has.
std::vector<PortTableStructure> PortTableStructure::latticeTables(std::span<const PortShape> shapes, double margin,
                                                                  double snap, double outerSnap)
{
    std::vector<PortShape> strokes, shadingCandidates;
    for (const PortShape& s : shapes) {
        if (isBorderLike(s))
            strokes.push_back(s);
        else if (isShadingCandidate(s))
            shadingCandidates.push_back(s);
    }
    std::vector<PortTableStructure> tables;
    if (strokes.empty())
        return tables;

    for (std::vector<PortShape>& cluster :
         PortShape::dropNestedClusters(PortShape::clusters(strokes, margin, margin))) {
        const PortBBox b = PortShape::bounds(cluster);
        std::vector<PortShape> shadings;
        for (const PortShape& fill : shadingCandidates) {
            const double area = fill.bbox.width() * fill.bbox.height();
            const PortBBox common = fill.bbox.intersection(b);
            // A fill belongs to the cluster when at least half of its area lies within the bounds:
            // 100 by 40 with 100 by 25 inside gives 2500 of 4000 and counts. A fill without area
            // is passed over.
            if (area > 0 && common.width() > 0 && common.height() > 0
                && common.width() * common.height() >= 0.5 * area)
                shadings.push_back(fill);
        }
        PortShape::sortReadingOrder(cluster);
        PortTableStructure table;
        std::tie(table.hStrokes, table.vStrokes) = strokeMaps(cluster, snap, outerSnap);
        // A grid needs lines in both directions. A lone row of horizontal rules leaves the cells
        // empty.
        if (!table.hStrokes.empty() && !table.vStrokes.empty())
            table.cells = grid(table.hStrokes, table.vStrokes);
        table.finish(shadings);
        if (hasFirstCell(table))
            tables.push_back(std::move(table));
    }
    return tables;
}

// Gives nothing when there are no lines, when no border yields a rule, or when the rules enclose
// no first cell.
std::optional<PortTableStructure> PortTableStructure::streamTable(std::span<const PortLine> lines,
                                                                  std::span<const PortShape> strokes,
                                                                  std::span<const PortShape> shadings,
                                                                  const PortBBox& bounds)
{
    if (lines.empty())
        return std::nullopt;
    PortBorders borders;
    const auto [top, bottom, left, right] = outerBorders(borders, linesBox(lines), bounds);
    cutBorders(borders, lines, top, bottom, left, right);
    // Comes after all cutting and before the first value() below, since the rules are drawn at the
    // settled positions.
    borders.finalize(strokes, shadings);

    std::vector<PortShape> rules;
    for (const PortBorder& b : borders.borders) {
        // Reference borders draw no rule, nor does a border lacking one of the two that limit its
        // length.
        if (b.isReference || !b.lBorder || !b.uBorder)
            continue;
        // A border runs between the positions of its two limiting borders. A vertical one at 100
        // between horizontals at 50 and 200 gets the box 100, 50, 100.2, 200; the 0.2 gives the
        // box an area, while the line's own thickness travels in b.width.
        const double v = b.value(), lo = borders.borders[*b.lBorder].value(), hi = borders.borders[*b.uBorder].value();
        const PortBBox box = b.orientation == PortBorder::Orientation::vertical ? PortBBox{v, lo, v + 0.2, hi}
                                                                                : PortBBox{lo, v, hi, v + 0.2};
        rules.push_back({PortShape::Kind::stroke, box, b.color, b.width, PortRectType::border});
    }
    if (rules.empty())
        return std::nullopt;
    PortShape::sortReadingOrder(rules);
    PortTableStructure table(rules, 2, 6);
    table.finish(shadings);
    if (!hasFirstCell(table))
        return std::nullopt;
    return table;
}

std::array<std::size_t, 4> PortTableStructure::outerBorders(PortBorders& borders, const PortBBox& text,
                                                            const PortBBox& bounds)
{
    using O = PortBorder::Orientation;
    using P = PortBorder::Position;
    // The four indices are worked out before anything is added, because the top border already
    // names the left and right ones. The add calls below must keep this order. Each border may lie
    // between the edge of the text and the edge of the bounds.
    const std::size_t top = borders.borders.size(), bottom = top + 1, left = top + 2, right = top + 3;
    borders.add(PortBorder(O::horizontal, P::top, false, text.y0, bounds.y0, left, right));
    borders.add(PortBorder(O::horizontal, P::bottom, false, text.y1, bounds.y1, left, right));
    borders.add(PortBorder(O::vertical, P::left, false, text.x0, bounds.x0, top, bottom));
    borders.add(PortBorder(O::vertical, P::right, false, text.x1, bounds.x1, top, bottom));
    return {top, bottom, left, right};
}

// Cuts a region into columns, each column into rows, and each row again by calling itself with
// that row's own borders as limits. Returns the indices of the inner borders made on the way,
// nested ones included, without the four passed in.
std::vector<std::size_t> PortTableStructure::cutBorders(PortBorders& borders, std::span<const PortLine> lines,
                                                        std::size_t top, std::size_t bottom, std::size_t left,
                                                        std::size_t right, int depth)
{
    using O = PortBorder::Orientation;
    using P = PortBorder::Position;
    std::vector<std::size_t> made;
    std::vector<PortLine::Group> columns = PortLine::groupColumns(lines, 0);
    PortLine::sortGroupsByLeft(columns);
    // Side-by-side columns make the region a real grid, so its four limits stop being mere
    // references and streamTable can draw them.
    if (columns.size() > 1)
        for (std::size_t b : {top, bottom, left, right})
            borders.borders[b].isReference = false;

    std::size_t columnLeft = left;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const PortLine::Group& column = columns[c];
        std::size_t columnRight = right;
        if (c + 1 < columns.size()) {
            // The border may lie anywhere in the empty strip between two columns. If the widest
            // line ends at 180 and the next column starts at 200, the range is 180 to 200.
            double rightmost = column.front().bbox.x1, nextLeft = columns[c + 1].front().bbox.x0;
            for (const PortLine& l : column)
                rightmost = std::max(rightmost, l.bbox.x1);
            for (const PortLine& l : columns[c + 1])
                nextLeft = std::min(nextLeft, l.bbox.x0);
            columnRight = borders.add(PortBorder(O::vertical, P::inner, false, rightmost, nextLeft, top, bottom));
            made.push_back(columnRight);
        }
        std::vector<PortLine::Group> rows = PortLine::groupRows(column, 0.1);
        PortLine::sortGroupsByTop(rows);
        // A column with a single row is left whole, which also ends the recursion for it.
        if (rows.size() >= 2) {
            std::size_t rowTop = top;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                std::size_t rowBottom = bottom;
                if (r + 1 < rows.size()) {
                    // Same idea downwards: from the lowest bottom of this row to the highest top
                    // of the next. The border spans just this column, so neighbouring columns can
                    // have rows of different heights.
                    double lowest = rows[r].front().bbox.y1, nextTop = rows[r + 1].front().bbox.y0;
                    for (const PortLine& l : rows[r])
                        lowest = std::max(lowest, l.bbox.y1);
                    for (const PortLine& l : rows[r + 1])
                        nextTop = std::min(nextTop, l.bbox.y0);
                    rowBottom = borders.add(PortBorder(O::horizontal, P::inner, columns.size() < 3, lowest, nextTop,
                                                       columnLeft, columnRight));
                    made.push_back(rowBottom);
                }
                // A crafted region could nest rows without end; past the limit a row stays whole.
                if (depth < PortConstants::maxCutDepth) {
                    const std::vector<std::size_t> inner =
                        cutBorders(borders, rows[r], rowTop, rowBottom, columnLeft, columnRight, depth + 1);
                    made.insert(made.end(), inner.begin(), inner.end());
                }
                // The border below this row is the upper limit of the next; columnLeft moves on in
                // the same way from column to column.
                rowTop = rowBottom;
            }
        }
        columnLeft = columnRight;
    }
    return made;
}

}  // namespace quillo::convert
