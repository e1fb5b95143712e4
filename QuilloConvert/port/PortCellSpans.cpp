/*
 * Works out which cells of a table grid are merged, and the borders and shading of the merged
 * blocks, from the strokes drawn along the grid lines. finish calls computeSpans first, because
 * the spans decide which cells are anchors and how large their boxes are. It then reads the four
 * sides of each anchor and picks the shading last, since that test needs the border widths.
 * Strokes are looked up by the coordinate of their line, and the walks along a line rely on its
 * strokes being sorted by where they start.
 */
#include "QuilloConvert/port/PortTableStructure.h"

#include <algorithm>

namespace quillo::convert {

namespace {

// The key is compared exactly, so callers must pass the very coordinate the line is stored under;
// a recomputed one could miss. An unknown key gives a static empty list, so the returned reference
// never points at a temporary.
const std::vector<PortShape>& strokesAt(const PortStrokeMap& map, double key)
{
    static const std::vector<PortShape> none;
    for (const PortStrokeLine& line : map)
        if (line.key == key)
            return line.strokes;
    return none;
}

// The stroke drawn along one side from a to b: strokes of 5 points or more
// on the side covering 75 % of it, all of one colour; the first of them.
PortShape sideBorder(const std::vector<PortShape>& strokes, bool horizontal, double a, double b)
{
    std::vector<const PortShape*> counted;
    double sum = 0;
    for (const PortShape& s : strokes) {
        const double s0 = horizontal ? s.bbox.x0 : s.bbox.y0, s1 = horizontal ? s.bbox.x1 : s.bbox.y1;
        if (s1 <= a)
            continue;
        if (s0 >= b)
            break;
        // On a side from 0 to 100, strokes at 0 to 50 and 60 to 90 cover 50 + 30 = 80 points and
        // pass the 0.75 test. Pieces under 5 points count neither for the cover nor for the
        // colour, so a side shorter than that gets the placeholder.
        const double overlap = std::min(s1, b) - std::max(s0, a);
        if (overlap < 5)
            continue;
        counted.push_back(&s);
        sum += overlap;
    }
    // For an empty list all_of is true without calling front(); the condition below turns that
    // case away.
    const bool oneColour = std::all_of(counted.begin(), counted.end(),
                                       [&](const PortShape* s) { return s->color == counted.front()->color; });
    if (a < b && !counted.empty() && sum / (b - a) >= 0.75 && oneColour)
        return *counted.front();
    return placeholderShape();
}

// Whether a segment of the line crosses `mid`, walking strokes sorted along it.
bool crosses(const std::vector<PortShape>& strokes, bool alongX, double mid)
{
    // A stroke that only touches mid does not cross it.
    for (const PortShape& s : strokes) {
        const double s0 = alongX ? s.bbox.x0 : s.bbox.y0, s1 = alongX ? s.bbox.x1 : s.bbox.y1;
        if (s0 < mid && mid < s1)
            return true;
        if (mid < s0)
            return false;
    }
    return false;
}

}  // namespace

// Takes the first fill that covers at least 90 % of the box left after half of each border's width
// is taken off. An inner box of 100 by 20 needs an overlap of 1800 square points. Without borders
// no shading is set, so they must be filled in before the call.
void PortCellStructure::pickShading(std::span<const PortShape> fills)
{
    shading.reset();
    if (!borders || fills.empty())
        return;
    const PortBBox inner{mergedBBox.x0 + borders->left.width / 2, mergedBBox.y0 + borders->top.width / 2,
                         mergedBBox.x1 - borders->right.width / 2, mergedBBox.y1 - borders->bottom.width / 2};
    // Written as !(x > 0) so that a NaN size is turned away too, ahead of the division.
    if (!(inner.width() > 0) || !(inner.height() > 0))
        return;
    const double area = inner.width() * inner.height();
    for (const PortShape& fill : fills) {
        const PortBBox common = fill.bbox.intersection(inner);
        if (common.width() > 0 && common.height() > 0 && common.width() * common.height() / area >= 0.9) {
            shading = fill;
            return;
        }
    }
}

void PortTableStructure::finish(std::span<const PortShape> shadings)
{
    if (cells.empty())
        return;
    computeSpans();
    for (auto& row : cells)
        for (PortCellStructure& cell : row) {
            if (!cell.mergedCells.isAnchor())
                continue;
            const PortBBox& m = cell.mergedBBox;
            cell.borders = PortCellBorders{sideBorder(strokesAt(hStrokes, m.y0), true, m.x0, m.x1),
                                           sideBorder(strokesAt(hStrokes, m.y1), true, m.x0, m.x1),
                                           sideBorder(strokesAt(vStrokes, m.x0), false, m.y0, m.y1),
                                           sideBorder(strokesAt(vStrokes, m.x1), false, m.y0, m.y1)};
            cell.pickShading(shadings);
        }
}

// A cell whose left edge is not drawn gets 0 columns, and one whose top edge is not drawn gets 0
// rows. With fewer than two edges on an axis the spans are left as they are.
void PortTableStructure::computeSpans()
{
    const std::vector<double> xs = columnEdges(), ys = rowEdges();
    if (xs.size() < 2 || ys.size() < 2)
        return;
    const std::size_t rowCount = ys.size() - 1, colCount = xs.size() - 1;

    // leftFlag[i][j]: the left edge of cell (i, j) is drawn; topFlag likewise for its top edge.
    std::vector<std::vector<bool>> leftFlag(rowCount, std::vector<bool>(colCount));
    std::vector<std::vector<bool>> topFlag(rowCount, std::vector<bool>(colCount));
    for (std::size_t i = 0; i < rowCount; ++i) {
        // One probe height serves the whole row, and below one probe position the whole column,
        // each taken from its first cell.
        const double mid = (cells[i].front().bbox.y0 + cells[i].front().bbox.y1) / 2;
        for (std::size_t j = 0; j < colCount; ++j)
            leftFlag[i][j] = crosses(strokesAt(vStrokes, xs[j]), false, mid);
    }
    for (std::size_t j = 0; j < colCount; ++j) {
        const double mid = (cells.front()[j].bbox.x0 + cells.front()[j].bbox.x1) / 2;
        for (std::size_t i = 0; i < rowCount; ++i)
            topFlag[i][j] = crosses(strokesAt(hStrokes, ys[i]), true, mid);
    }

    for (std::size_t i = 0; i < rowCount; ++i)
        for (std::size_t j = 0; j < colCount; ++j) {
            // Left flags of true, false, true give 2, 0, 1 columns along a row. The width is read
            // from this row alone and the height from this column alone, so the rest of the block
            // is checked later in normaliseSpan.
            int cols = 0, rows = 0;
            if (leftFlag[i][j]) {
                cols = 1;
                for (std::size_t k = j + 1; k < colCount && !leftFlag[i][k]; ++k)
                    ++cols;
            }
            if (topFlag[i][j]) {
                rows = 1;
                for (std::size_t k = i + 1; k < rowCount && !topFlag[k][j]; ++k)
                    ++rows;
            }
            cells[i][j].mergedCells = {rows, cols};
        }

    // A second pass, since normaliseSpan looks at the spans of other cells. Those it resets lie to
    // the right or below and come later in this walk, so their boxes follow from the new span.
    for (std::size_t i = 0; i < rowCount; ++i)
        for (std::size_t j = 0; j < colCount; ++j) {
            normaliseSpan(i, j);
            PortCellStructure& cell = cells[i][j];
            const auto [rows, cols] = cell.mergedCells;
            if (rows > 0 && cols > 0 && i + rows < ys.size() && j + cols < xs.size())
                cell.mergedBBox = {xs[j], ys[i], xs[j + cols], ys[i + rows]};
        }
}

void PortTableStructure::normaliseSpan(std::size_t row, std::size_t column)
{
    PortCellSpan& span = cells[row][column].mergedCells;
    const auto r = static_cast<std::size_t>(span.rows), c = static_cast<std::size_t>(span.cols);
    if (r == 0 || c == 0 || (r == 1 && c == 1))
        return;
    if (row + r > cells.size() || column + c > cells.front().size()) {
        span = {1, 1};
        return;
    }
    // If a 2 by 2 block holds an anchor at its lower right, the block's other three cells become
    // single cells, while that inner anchor keeps its own span.
    bool allCovered = true;
    for (std::size_t i = row; i < row + r; ++i)
        for (std::size_t j = column; j < column + c; ++j)
            if ((i != row || j != column) && cells[i][j].mergedCells.isAnchor())
                allCovered = false;
    if (allCovered)
        return;
    // Another anchor inside the block: the block is dissolved.
    for (std::size_t i = row; i < row + r; ++i)
        for (std::size_t j = column; j < column + c; ++j)
            if (!cells[i][j].mergedCells.isAnchor())
                cells[i][j].mergedCells = {1, 1};
    cells[row][column].mergedCells = {1, 1};
}

}  // namespace quillo::convert
