/*
 * Orders text lines for reading and groups them into blocks with an alignment and spacing.
 * readingOrder sorts lines by row and then from left to right, and columnPieces does so separately
 * for each column it finds. blocks cuts a sequence of lines wherever the gap is wider than usual,
 * taking the lines in the order given. On finished blocks, align derives the side spaces and the
 * alignment from the row edges, and setBeforeSpaces measures the vertical space between one block
 * and the next.
 */
#include "QuilloConvert/port/PortLayout.h"

#include "QuilloConvert/layout/Columns.h"
#include "QuilloConvert/port/PortHelpers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace quillo::convert {

namespace {

using port::roundTo;

double height(const PortLine& l) { return l.bbox.height(); }

// Lines side by side: their vertical extents overlap by more than half the smaller height.
bool sameRow(const PortLine& a, const PortLine& b)
{
    // Negative when the lines do not overlap at all. For heights of 10 and 20 the overlap must be
    // more than 5.
    const double overlap = std::min(a.bbox.y1, b.bbox.y1) - std::max(a.bbox.y0, b.bbox.y0);
    return 0.5 * std::min(height(a), height(b)) < overlap;
}

double top(const PortLine::Group& row)
{
    if (row.empty())
        return 0;
    double t = row.front().bbox.y0;
    for (const PortLine& l : row)
        t = std::min(t, l.bbox.y0);
    return t;
}

// The most frequent gap between consecutive lines, to hundredths; the
// smaller one among equally frequent gaps; 0 for fewer than two lines.
double usualGap(std::span<const PortLine> lines)
{
    std::map<double, int> counts;
    // Rounding lets nearly equal gaps count together: 2.001, 2.004 and 5 give 2 as the usual gap.
    // Overlapping lines count with a negative gap.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        ++counts[roundTo(lines[i + 1].bbox.y0 - lines[i].bbox.y1, 100)];
    double best = 0;
    int bestCount = 0;
    for (const auto& [gap, count] : counts)  // ascending, so a tie keeps the smaller gap
        if (count > bestCount) {
            best = gap;
            bestCount = count;
        }
    return best;
}

}  // namespace

std::vector<PortLine> PortTextBlock::readingOrder(std::vector<PortLine> lines)
{
    std::vector<PortLine::Group> rows = PortLine::groupTextRows(lines);
    std::vector<std::pair<double, PortLine::Group>> keyed;
    keyed.reserve(rows.size());
    // top(row) is safe next to the move: std::move is only a cast, and the row is emptied inside
    // emplace_back, after its top has been computed.
    for (PortLine::Group& row : rows)
        keyed.emplace_back(top(row), std::move(row));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PortLine> ordered;
    ordered.reserve(lines.size());
    for (auto& [key, row] : keyed) {
        std::stable_sort(row.begin(), row.end(), [](const PortLine& a, const PortLine& b) { return a.bbox.x0 < b.bbox.x0; });
        for (PortLine& l : row)
            ordered.push_back(std::move(l));
    }
    return ordered;
}

std::vector<std::vector<PortLine>> PortTextBlock::columnPieces(std::vector<PortLine> lines)
{
    std::vector<Columns::LineExtent> extents;
    for (const PortLine& l : lines)
        extents.push_back({l.bbox.x0, l.bbox.y0, l.bbox.x1, l.bbox.y1});
    const std::vector<std::vector<std::size_t>> pieces = Columns::channelPieces(extents);
    // Without at least two pieces there are no columns to separate, and all lines are ordered
    // together.
    if (pieces.size() < 2)
        return {readingOrder(std::move(lines))};
    std::vector<std::vector<PortLine>> out;
    for (const auto& piece : pieces) {
        std::vector<PortLine> pieceLines;
        for (std::size_t i : piece)
            pieceLines.push_back(std::move(lines[i]));
        out.push_back(readingOrder(std::move(pieceLines)));
    }
    return out;
}

// A line joins the block when it shares a row with the previous line, or when its gap is at most
// the usual one plus 1. With a usual gap of 2, a gap of 3 joins and 3.5 starts a new block. If the
// usual gap is itself too large for the previous line's spanHeight, the gap test fails for every
// distance. Images join only side by side.
std::vector<PortTextBlock> PortTextBlock::blocks(std::span<const PortLine> lines, double spacingFactor)
{
    std::vector<PortTextBlock> result;
    if (lines.empty())
        return result;
    const double usual = usualGap(lines);
    PortTextBlock current;
    for (const PortLine& line : lines) {
        if (!current.lines.empty()) {
            const PortLine& previous = current.lines.back();
            bool joins = sameRow(line, previous);
            if (!joins && !line.isImage && !previous.isImage)
                joins = roundTo(line.bbox.y0 - previous.bbox.y1, 100) <= usual + 1
                        && usual <= spacingFactor * previous.spanHeight;
            if (!joins)
                result.push_back(std::exchange(current, PortTextBlock{}));
        }
        current.lines.push_back(line);
    }
    // The last block is still open when the loop ends, and it holds at least one line.
    result.push_back(std::move(current));
    return result;
}

// Needs at least one line. Rows are formed from consecutive lines, so the lines must already be in
// reading order.
void PortTextBlock::align(double left, double right, double gapLimit, double leftTolerance, double rightTolerance,
                          double centreTolerance)
{
    const PortBBox box = bbox();
    leftSpace = std::max(0.0, roundTo(box.x0 - left, 10));
    rightSpace = std::max(0.0, roundTo(right - box.x1, 10));

    std::vector<std::vector<const PortLine*>> rows;
    for (const PortLine& line : lines) {
        if (!rows.empty() && sameRow(line, *rows.back().back()))
            rows.back().push_back(&line);
        else
            rows.push_back({&line});
    }
    for (const auto& row : rows)
        for (std::size_t i = 1; i < row.size(); ++i)
            if (row[i]->bbox.x0 - row[i - 1]->bbox.x1 >= gapLimit) {
                alignment = PortAlignment::none;
                return;
            }

    // Half the difference is how far the block sits off centre: spaces of 40 and 44 give -2.
    const double d = roundTo((leftSpace - rightSpace) / 2, 10);
    const double quarter = std::abs(right - left) / 4;
    // A single row has no edges to compare, so its position decides. In a width of 400, a left
    // space of 150 and a right space of 20 exceed the quarter of 100 and give right, if 65 is not
    // within the centre tolerance.
    if (rows.size() == 1) {
        if (std::abs(d) < centreTolerance)
            alignment = PortAlignment::center;
        else
            alignment = leftSpace > quarter ? PortAlignment::right : PortAlignment::left;
        return;
    }

    std::vector<double> lefts, rights, mids;
    for (const auto& row : rows) {
        lefts.push_back(row.front()->bbox.x0);
        rights.push_back(row.back()->bbox.x1);
        mids.push_back((lefts.back() + rights.back()) / 2);
    }
    // From three rows on, an indented first row and a short last row must not spoil the
    // comparison. The middles still include every row.
    if (rows.size() >= 3) {
        lefts.erase(lefts.begin());
        rights.pop_back();
    }
    auto spread = [](const std::vector<double>& v) {
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        return *hi - *lo;
    };
    const double l = spread(lefts), r = spread(rights), c = spread(mids);
    const bool many = rows.size() >= 3;
    if (l <= leftTolerance && r <= rightTolerance) {
        // Two flush rows are too few to prove justified text, so their position in the width
        // decides instead.
        if (many)
            alignment = PortAlignment::justify;
        else if (std::abs(d) < centreTolerance)
            alignment = PortAlignment::center;
        else
            alignment = leftSpace <= quarter ? PortAlignment::left : PortAlignment::right;
    } else if (c <= centreTolerance) {
        alignment = PortAlignment::center;
    } else if (l <= leftTolerance) {
        alignment = PortAlignment::left;
    } else if (r <= rightTolerance) {
        // With only two rows, equal right edges may just come from a first-line indent, so left is
        // chosen.
        alignment = many ? PortAlignment::right : PortAlignment::left;
    } else {
        alignment = PortAlignment::none;
    }
    // Positive for an indented first row, negative for a hanging one. Single rows returned
    // earlier, so a second row exists.
    if (alignment == PortAlignment::left || alignment == PortAlignment::justify)
        firstLineSpace = rows[0].front()->bbox.x0 - rows[1].front()->bbox.x0;
}

// Expects the blocks from top to bottom. A block that runs past the bottom gives up space by the
// same amount: after a previous end of 100, a block from 130 to 210 with the bottom at 200 gets 30
// - 10 = 20. The space is never negative.
void PortTextBlock::setBeforeSpaces(std::vector<PortTextBlock>& blocks, double top, double bottom)
{
    double previous = top;
    for (PortTextBlock& block : blocks) {
        const PortBBox box = block.bbox();
        const double t = box.y0, b = box.y1;
        double s = t - previous;
        if (b - bottom > 0)
            s -= b - bottom;
        block.beforeSpace = s > 0 ? s : 0;
        previous = b;
    }
}

}  // namespace quillo::convert
