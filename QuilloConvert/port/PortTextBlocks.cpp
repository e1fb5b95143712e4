#include "QuilloConvert/port/PortLayout.h"

#include "QuilloConvert/port/PortHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace quillo::convert {

namespace {

using port::roundTo;

double height(const PortLine& l) { return l.bbox.height(); }

// Lines side by side: their vertical extents overlap by more than half the smaller height.
bool sameRow(const PortLine& a, const PortLine& b)
{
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

// Side-by-side columns of text lines: where a channel at least `kGutter`
// points wide runs down the page that no line crosses but a few (headings
// over the columns), with at least three lines on each side, two rows where
// lines stand on both sides, and lines on each side as wide as a column of
// running text (their median at least 30 % of the lines' whole width; the
// labels of a form beside their values are narrower). The cut is the
// channel's middle; each side is cut again where it has columns of its own.
constexpr double kGutter = 8;

void addColumnCuts(std::span<const PortLine> lines, std::vector<double>& cuts)
{
    if (lines.size() < 6)
        return;
    double left = lines.front().bbox.x0, right = lines.front().bbox.x1;
    for (const PortLine& l : lines)
        left = std::min(left, l.bbox.x0), right = std::max(right, l.bbox.x1);
    const double width = right - left;
    auto medianWidth = [](std::vector<double> widths) {
        std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
        return widths[widths.size() / 2];
    };
    std::optional<std::pair<double, double>> best;  // the channel, widest first
    for (const PortLine& candidate : lines) {
        const double from = candidate.bbox.x1;
        double to = std::numeric_limits<double>::max();
        for (const PortLine& l : lines)
            if (l.bbox.x0 > from)
                to = std::min(to, l.bbox.x0);
        const bool wider = !best || to - from > best->second - best->first;
        if (to == std::numeric_limits<double>::max() || to - from < kGutter || !wider)
            continue;
        std::vector<const PortLine*> before, after;
        std::size_t crossing = 0;
        for (const PortLine& l : lines) {
            if (l.bbox.x1 <= from)
                before.push_back(&l);
            else if (l.bbox.x0 >= to)
                after.push_back(&l);
            else
                ++crossing;
        }
        if (before.size() < 3 || after.size() < 3 || 5 * crossing > lines.size())
            continue;
        std::size_t sideBySide = 0;
        for (const PortLine* a : before)
            if (std::any_of(after.begin(), after.end(), [&](const PortLine* b) { return sameRow(*a, *b); }))
                ++sideBySide;
        std::vector<double> beforeWidths, afterWidths;
        for (const PortLine* l : before)
            beforeWidths.push_back(l->bbox.width());
        for (const PortLine* l : after)
            afterWidths.push_back(l->bbox.width());
        if (sideBySide < 2 || medianWidth(beforeWidths) < 0.3 * width || medianWidth(afterWidths) < 0.3 * width)
            continue;
        best = std::pair{from, to};
    }
    if (!best)
        return;
    const double cut = (best->first + best->second) / 2;
    cuts.push_back(cut);
    std::vector<PortLine> before, after;
    for (const PortLine& l : lines) {
        if (l.bbox.x1 <= best->first)
            before.push_back(l);
        else if (l.bbox.x0 >= best->second)
            after.push_back(l);
    }
    addColumnCuts(before, cuts);
    addColumnCuts(after, cuts);
}

std::vector<double> columnCuts(std::span<const PortLine> lines)
{
    std::vector<double> cuts;
    addColumnCuts(lines, cuts);
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

}  // namespace

std::vector<PortLine> PortTextBlock::readingOrder(std::vector<PortLine> lines)
{
    std::vector<PortLine::Group> rows = PortLine::groupTextRows(lines);
    std::vector<std::pair<double, PortLine::Group>> keyed;
    keyed.reserve(rows.size());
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
    const std::vector<double> cuts = columnCuts(lines);
    if (cuts.empty())
        return {readingOrder(std::move(lines))};
    // Each line's column, or none for a line across a cut.
    constexpr std::size_t across = std::numeric_limits<std::size_t>::max();
    auto columnOf = [&](const PortLine& line) {
        std::size_t first = 0;
        while (first < cuts.size() && line.bbox.x0 >= cuts[first])
            ++first;
        std::size_t last = 0;
        while (last < cuts.size() && line.bbox.x1 > cuts[last])
            ++last;
        return first == last ? first : across;
    };
    std::vector<PortLine> spanning;
    std::vector<std::pair<std::size_t, PortLine>> placed;
    for (PortLine& line : lines) {
        const std::size_t column = columnOf(line);
        if (column == across)
            spanning.push_back(std::move(line));
        else
            placed.emplace_back(column, std::move(line));
    }
    spanning = readingOrder(std::move(spanning));
    // Band k: the column lines whose top lies below the top of k lines across.
    std::vector<std::vector<std::vector<PortLine>>> bands(spanning.size() + 1,
                                                          std::vector<std::vector<PortLine>>(cuts.size() + 1));
    for (auto& [column, line] : placed) {
        std::size_t band = 0;
        while (band < spanning.size() && spanning[band].bbox.y0 <= line.bbox.y0)
            ++band;
        bands[band][column].push_back(std::move(line));
    }
    std::vector<std::vector<PortLine>> pieces;
    bool spanOpen = false;  // the last piece holds lines across, and no column line came after them
    for (std::size_t band = 0; band < bands.size(); ++band) {
        if (band > 0) {
            if (!spanOpen)
                pieces.emplace_back();
            pieces.back().push_back(std::move(spanning[band - 1]));
            spanOpen = true;
        }
        for (auto& column : bands[band])
            if (!column.empty()) {
                pieces.push_back(readingOrder(std::move(column)));
                spanOpen = false;
            }
    }
    return pieces;
}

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
    result.push_back(std::move(current));
    return result;
}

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

    const double d = roundTo((leftSpace - rightSpace) / 2, 10);
    const double quarter = std::abs(right - left) / 4;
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
        alignment = many ? PortAlignment::right : PortAlignment::left;
    } else {
        alignment = PortAlignment::none;
    }
    if (alignment == PortAlignment::left || alignment == PortAlignment::justify)
        firstLineSpace = rows[0].front()->bbox.x0 - rows[1].front()->bbox.x0;
}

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
