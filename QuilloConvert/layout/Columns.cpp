#include "QuilloConvert/layout/Columns.h"

#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace quillo::convert::Columns {

namespace {

constexpr std::size_t kLeastCharacters = 41;
constexpr int kProbes = 24;
constexpr int kClearProbesNeeded = 22;  // 90 % of the probes
constexpr std::size_t kLeastColumnCharacters = 10;

struct Gutter {
    long start = 0;  // first empty bucket
    long end = 0;    // first bucket after the run
};

// The bucket that holds x, truncated toward zero; clamped first so that a
// coordinate far off the page cannot overflow the conversion.
long bucketOf(double x, double bucketWidth, long count)
{
    const double b = std::clamp(x / bucketWidth, -1.0, static_cast<double>(count));
    return static_cast<long>(b);
}

// Side-by-side columns of lines: where a channel at least `kChannel` points
// wide runs down the page that no line crosses but a few (headings over the
// columns), with at least three lines on each side, two rows where lines
// stand on both sides, and lines on each side as wide as a column of running
// text (their median at least 30 % of the lines' whole width; the labels of
// a form beside their values are narrower). The cut is the channel's middle;
// each side is cut again where it has columns of its own.
constexpr double kChannel = 8;

// Lines side by side: their vertical extents overlap by more than half the smaller height.
bool sameRow(const LineExtent& a, const LineExtent& b)
{
    const double overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return 0.5 * std::min(a.bottom - a.top, b.bottom - b.top) < overlap;
}

void addChannelCuts(std::span<const LineExtent> all, const std::vector<std::size_t>& lines, std::vector<double>& cuts)
{
    if (lines.size() < 6)
        return;
    double left = all[lines.front()].left, right = all[lines.front()].right;
    for (std::size_t i : lines)
        left = std::min(left, all[i].left), right = std::max(right, all[i].right);
    const double width = right - left;
    auto medianWidth = [](std::vector<double> widths) {
        std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
        return widths[widths.size() / 2];
    };
    // A line alone in its row (a heading, a page number in the gutter) does
    // not bound a channel: it crosses it, or stands beside it.
    std::vector<bool> alone;
    for (std::size_t i : lines)
        alone.push_back(std::none_of(lines.begin(), lines.end(), [&](std::size_t j) { return j != i && sameRow(all[i], all[j]); }));
    std::optional<std::pair<double, double>> best;  // the channel, widest first
    for (std::size_t candidate : lines) {
        const double from = all[candidate].right;
        double to = std::numeric_limits<double>::max();
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (!alone[k] && all[lines[k]].left > from)
                to = std::min(to, all[lines[k]].left);
        if (to == std::numeric_limits<double>::max() || to - from < kChannel
            || (best && to - from <= best->second - best->first))
            continue;
        std::vector<std::size_t> before, after;
        std::size_t crossing = 0;
        for (std::size_t i : lines) {
            if (all[i].right <= from)
                before.push_back(i);
            else if (all[i].left >= to)
                after.push_back(i);
            else
                ++crossing;
        }
        if (before.size() < 3 || after.size() < 3 || 5 * crossing > lines.size())
            continue;
        std::size_t sideBySide = 0;
        for (std::size_t a : before)
            if (std::any_of(after.begin(), after.end(), [&](std::size_t b) { return sameRow(all[a], all[b]); }))
                ++sideBySide;
        std::vector<double> beforeWidths, afterWidths;
        for (std::size_t i : before)
            beforeWidths.push_back(all[i].right - all[i].left);
        for (std::size_t i : after)
            afterWidths.push_back(all[i].right - all[i].left);
        if (sideBySide < 2 || medianWidth(beforeWidths) < 0.3 * width || medianWidth(afterWidths) < 0.3 * width)
            continue;
        best = std::pair{from, to};
    }
    if (!best)
        return;
    cuts.push_back((best->first + best->second) / 2);
    std::vector<std::size_t> before, after;
    for (std::size_t i : lines) {
        if (all[i].right <= best->first)
            before.push_back(i);
        else if (all[i].left >= best->second)
            after.push_back(i);
    }
    addChannelCuts(all, before, cuts);
    addChannelCuts(all, after, cuts);
}

// The lines of one split column, top first: its rows, unless channels run
// between their words; then the rows are cut where their words stand apart
// (so that no unit runs across a channel), the units are cut into pieces
// and each piece's characters are grouped into lines of their own.
std::vector<TextLine> columnLines(std::span<const ExtractedChar> chars)
{
    const std::vector<std::vector<ExtractedChar>> rows = TextGrouping::lines(chars);
    std::vector<std::vector<ExtractedChar>> units;
    std::vector<LineExtent> extents;
    for (const auto& row : rows) {
        const std::vector<TextWord> words = TextGrouping::words(row);
        // A row of nothing but blanks takes no side.
        if (std::all_of(words.begin(), words.end(), [](const TextWord& w) {
                return std::all_of(w.chars.begin(), w.chars.end(),
                                   [](const ExtractedChar& c) { return TextGrouping::isWhitespace(c.value); });
            }))
            continue;
        std::vector<Rect> blanks;  // the spaces the row draws
        for (const ExtractedChar& c : row)
            if (TextGrouping::isWhitespace(c.value))
                blanks.push_back(c.box.standardized());
        std::vector<std::size_t> order(words.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return words[a].box().minX() < words[b].box().minX(); });
        // Words further apart than a wide word space start a new unit, unless
        // the row draws a space between them: a justified line's spaces can be
        // wider than that, and no producer draws a space across a gutter.
        const double height = TextLine{words, std::nullopt}.medianCharHeight();
        const double apart = std::max(kChannel, 0.6 * height);
        auto spaced = [&](double from, double to) {
            return std::any_of(blanks.begin(), blanks.end(), [&](const Rect& b) {
                return b.width < 2 * height && b.midX() > from && b.midX() < to;
            });
        };
        std::vector<std::vector<std::size_t>> groups{{order.front()}};
        double reach = words[order.front()].box().maxX();
        for (std::size_t k = 1; k < order.size(); ++k) {
            const Rect box = words[order[k]].box();
            if (box.minX() - reach > apart && !spaced(reach, box.minX()))
                groups.emplace_back();
            groups.back().push_back(order[k]);
            reach = std::max(reach, box.maxX());
        }
        // Each character goes to the unit it stands in; a blank outside every
        // unit goes with the character before it in the row (after, at its start).
        std::vector<Rect> unitBoxes;
        for (const auto& group : groups) {
            std::vector<Rect> boxes;
            for (std::size_t w : group)
                boxes.push_back(words[w].box());
            unitBoxes.push_back(TextGrouping::unionBox(boxes));
        }
        std::vector<std::optional<std::size_t>> unitOf(row.size());
        for (std::size_t c = 0; c < row.size(); ++c) {
            const double mid = row[c].box.standardized().midX();
            for (std::size_t u = 0; u < unitBoxes.size(); ++u)
                if (unitBoxes[u].minX() <= mid && mid <= unitBoxes[u].maxX())
                    unitOf[c] = u;
        }
        for (std::size_t c = 1; c < row.size(); ++c)
            if (!unitOf[c])
                unitOf[c] = unitOf[c - 1];
        for (std::size_t c = row.size() - 1; c > 0; --c)
            if (!unitOf[c - 1])
                unitOf[c - 1] = unitOf[c];
        const std::size_t first = units.size();
        units.resize(first + unitBoxes.size());
        for (std::size_t c = 0; c < row.size(); ++c)
            units[first + unitOf[c].value_or(0)].push_back(row[c]);
        for (const Rect& box : unitBoxes)
            extents.push_back({box.minX(), -box.maxY(), box.maxX(), -box.minY()});
    }
    const std::vector<std::vector<std::size_t>> pieces = channelPieces(extents);
    std::vector<TextLine> out;
    if (pieces.size() < 2) {
        for (const auto& row : rows)
            for (auto& textLine : textLines(row))
                out.push_back(std::move(textLine));
        return out;
    }
    for (const auto& piece : pieces) {
        std::vector<ExtractedChar> pieceChars;
        for (std::size_t u : piece)
            pieceChars.insert(pieceChars.end(), units[u].begin(), units[u].end());
        for (const auto& line : TextGrouping::lines(pieceChars))
            for (auto& textLine : textLines(line))
                out.push_back(std::move(textLine));
    }
    return out;
}

}  // namespace

std::vector<std::vector<std::size_t>> channelPieces(std::span<const LineExtent> lines)
{
    if (lines.empty())
        return {};
    std::vector<std::size_t> all(lines.size());
    std::iota(all.begin(), all.end(), 0);
    std::vector<double> cuts;
    addChannelCuts(lines, all, cuts);
    if (cuts.empty())
        return {all};
    std::sort(cuts.begin(), cuts.end());
    // Each line's column, or none for a line across a cut.
    constexpr std::size_t across = std::numeric_limits<std::size_t>::max();
    auto columnOf = [&](const LineExtent& line) {
        std::size_t first = 0;
        while (first < cuts.size() && line.left >= cuts[first])
            ++first;
        std::size_t last = 0;
        while (last < cuts.size() && line.right > cuts[last])
            ++last;
        return first == last ? first : across;
    };
    std::vector<std::size_t> spanning;
    std::vector<std::pair<std::size_t, std::size_t>> placed;  // (column, line)
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t column = columnOf(lines[i]);
        if (column == across)
            spanning.push_back(i);
        else
            placed.emplace_back(column, i);
    }
    std::stable_sort(spanning.begin(), spanning.end(),
                     [&](std::size_t a, std::size_t b) { return lines[a].top < lines[b].top; });
    // Band k: the column lines whose top lies below the top of k lines across.
    std::vector<std::vector<std::vector<std::size_t>>> bands(spanning.size() + 1,
                                                             std::vector<std::vector<std::size_t>>(cuts.size() + 1));
    for (const auto& [column, i] : placed) {
        std::size_t band = 0;
        while (band < spanning.size() && lines[spanning[band]].top <= lines[i].top)
            ++band;
        bands[band][column].push_back(i);
    }
    std::vector<std::vector<std::size_t>> pieces;
    bool spanOpen = false;  // the last piece holds lines across, and no column line came after them
    for (std::size_t band = 0; band < bands.size(); ++band) {
        if (band > 0) {
            if (!spanOpen)
                pieces.emplace_back();
            pieces.back().push_back(spanning[band - 1]);
            spanOpen = true;
        }
        for (auto& column : bands[band])
            if (!column.empty()) {
                pieces.push_back(std::move(column));
                spanOpen = false;
            }
    }
    return pieces;
}

std::vector<std::vector<ExtractedChar>> split(std::span<const ExtractedChar> chars, double pageWidth)
{
    auto whole = [&] { return std::vector<std::vector<ExtractedChar>>{{chars.begin(), chars.end()}}; };
    if (chars.size() < kLeastCharacters || !(pageWidth > 0))
        return whole();
    const double a = std::max(1.0, pageWidth / 200);
    const long n = static_cast<long>(std::ceil(pageWidth / a));
    if (n < 5)
        return whole();

    std::vector<double> histogram(static_cast<std::size_t>(n), 0.0);
    std::vector<Rect> boxes;
    boxes.reserve(chars.size());
    for (const auto& c : chars) {
        const Rect box = c.box.standardized();
        boxes.push_back(box);
        const long lo = std::max(0L, bucketOf(box.minX(), a, n));
        const long hi = std::min(n - 1, bucketOf(box.maxX(), a, n));
        for (long i = lo; i <= hi; ++i)
            histogram[static_cast<std::size_t>(i)] += std::max(1.0, box.height);
    }
    const Rect content = TextGrouping::unionBox(boxes);
    const double g = std::max(12.0, 0.035 * pageWidth);

    std::vector<Gutter> candidates;
    auto close = [&](long s, long e) {
        if (a * static_cast<double>(e - s) >= g && a * static_cast<double>(s) > content.minX() + g
            && a * static_cast<double>(e) < content.maxX() - g)
            candidates.push_back({s, e});
    };
    long open = -1;
    for (long i = 0; i < n; ++i) {
        if (histogram[static_cast<std::size_t>(i)] == 0) {
            if (open < 0)
                open = i;
        } else if (open >= 0) {
            close(open, i);
            open = -1;
        }
    }
    if (open >= 0)
        close(open, n);

    std::vector<double> cuts;
    for (const Gutter& gutter : candidates) {
        if (!(content.height > 0))
            continue;
        const double left = a * static_cast<double>(gutter.start), right = a * static_cast<double>(gutter.end);
        int clear = 0;
        for (int m = 0; m < kProbes; ++m) {
            const double y = content.minY() + (m + 0.5) * content.height / kProbes;
            const bool blocked = std::any_of(boxes.begin(), boxes.end(), [&](const Rect& b) {
                return b.minY() <= y && y <= b.maxY() && b.maxX() > left && b.minX() < right;
            });
            clear += blocked ? 0 : 1;
        }
        if (clear >= kClearProbesNeeded)
            cuts.push_back(a * static_cast<double>(gutter.start + (gutter.end - gutter.start) / 2));
    }
    if (cuts.empty())
        return whole();
    std::sort(cuts.begin(), cuts.end());

    std::vector<std::vector<ExtractedChar>> columns(cuts.size() + 1);
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const double mid = boxes[k].midX();
        const auto at = std::lower_bound(cuts.begin(), cuts.end(), mid);  // first cut ≥ mid
        columns[static_cast<std::size_t>(at - cuts.begin())].push_back(chars[k]);
    }
    // Too few characters make no column of their own (a narrow column of
    // figures in a table): they join the column before them, never dropped.
    for (std::size_t k = 0; k < columns.size() && columns.size() > 1;) {
        if (columns[k].size() >= kLeastColumnCharacters) {
            ++k;
            continue;
        }
        auto& into = columns[k == 0 ? 1 : k - 1];
        into.insert(into.end(), columns[k].begin(), columns[k].end());
        columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(k));
        k = 0;
    }
    if (columns.size() < 2)
        return whole();
    return columns;
}

std::vector<TextLine> textLines(std::span<const ExtractedChar> line)
{
    const std::vector<TextWord> words = TextGrouping::words(line);
    std::vector<std::vector<TextWord>> runs = TextGrouping::scriptRuns(words);
    std::erase_if(runs, [](const auto& run) { return run.empty(); });
    if (runs.empty())
        return {};
    if (runs.size() == 1)
        return {TextLine{std::move(runs.front()), std::nullopt}};
    std::vector<Rect> boxes;
    for (const auto& run : runs) {
        std::vector<Rect> wordBoxes;
        for (const auto& w : run)
            wordBoxes.push_back(w.box());
        boxes.push_back(TextGrouping::unionBox(wordBoxes));
    }
    std::sort(boxes.begin(), boxes.end(), [](const Rect& l, const Rect& r) { return l.minX() < r.minX(); });
    double largest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < boxes.size(); ++i)
        largest = std::max(largest, boxes[i].minX() - boxes[i - 1].maxX());
    if (largest >= 24) {
        std::vector<TextLine> out;
        for (auto& run : runs)
            out.push_back({std::move(run), std::nullopt});
        return out;
    }
    return {TextLine{words, std::nullopt}};
}

std::vector<TextLine> lines(const ExtractedPage& page, bool normalizingArabic)
{
    ExtractedPage normalised;
    const bool normalise = normalizingArabic && ArabicText::pageNeedsNormalising(page);
    if (normalise)
        normalised = ArabicText::normalisePage(page);
    const ExtractedPage& working = normalise ? normalised : page;
    std::vector<TextLine> out;
    for (const auto& column : split(working.chars, working.size.width))
        for (auto& line : columnLines(column))
            out.push_back(std::move(line));
    return out;
}

}  // namespace quillo::convert::Columns
