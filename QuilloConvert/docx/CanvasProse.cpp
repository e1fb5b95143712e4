/*
 * Decides whether a page's placed lines read as prose and, if so, returns them as blocks in
 * reading order. proseBlocks() sets wide lines apart, looks for a gutter among the narrow ones,
 * checks that the resulting columns are filled like prose, and orders wide lines and columns
 * around each other. blockOf() then sorts a group from top to bottom and converts its lines with
 * textLineOf(). Coordinates have y up, so a larger y is higher on the page.
 */
#include "QuilloConvert/docx/CanvasProse.h"

#include "QuilloConvert/docx/WriterHelpers.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace quillo::convert::DocxWriter {

namespace {

using BilingualPage::ResolvedLine;

// Empty text and text of spaces and tabs count as blank.
bool hasText(const ResolvedLine& line)
{
    return std::any_of(line.text.begin(), line.text.end(), [](char c) { return c != ' ' && c != '\t'; });
}

// Gutters: x-intervals at least `width` wide that no box covers, between the
// leftmost and the rightmost box.
std::vector<std::pair<double, double>> gutters(std::vector<std::pair<double, double>> spans, double width)
{
    // Sorting by left edge allows a single sweep, with `reach` as the furthest right edge so far.
    // Boxes 50 to 200, 60 to 280 and 310 to 500 move it to 200 and 280, and the third leaves the
    // gutter 280 to 310.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> out;
    double reach = -INFINITY;
    for (const auto& [left, right] : spans) {
        // The first box has nothing to its left, so it must not open a gutter from minus infinity.
        if (reach > -INFINITY && left - reach >= width)
            out.emplace_back(reach, left);
        reach = std::max(reach, right);
    }
    return out;
}

bool isProseColumn(std::span<const ResolvedLine* const> column)
{
    // One or two lines are too few to judge, so they pass, which lets a short column stand beside
    // a long one.
    if (column.size() < 3)
        return true;
    double left = INFINITY, right = -INFINITY;
    for (const ResolvedLine* line : column) {
        left = std::min(left, line->box.minX());
        right = std::max(right, line->box.maxX());
    }
    // In a column 300 points wide a line is full from 165 points on. Widths of 300, 290 and 100
    // give 2 full lines of 3, and 2 * 2 >= 3 makes it prose.
    const auto full = std::count_if(column.begin(), column.end(),
                                    [&](const ResolvedLine* line) { return line->box.width >= 0.55 * (right - left); });
    return 2 * static_cast<std::size_t>(full) >= column.size();
}

// Needs at least one line: with none, the edges would stay infinite. The callers check this first.
// The sort is stable, so lines at the same height keep their given order.
ProseBlock blockOf(std::vector<const ResolvedLine*> lines)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const ResolvedLine* a, const ResolvedLine* b) { return a->box.midY() > b->box.midY(); });
    ProseBlock block;
    block.top = block.right = -INFINITY;
    block.bottom = block.left = INFINITY;
    for (const ResolvedLine* line : lines) {
        block.lines.push_back(textLineOf(*line));
        block.top = std::max(block.top, line->box.maxY());
        block.bottom = std::min(block.bottom, line->box.minY());
        block.left = std::min(block.left, line->box.minX());
        block.right = std::max(block.right, line->box.maxX());
    }
    return block;
}

}  // namespace

std::optional<std::vector<ProseBlock>> proseBlocks(std::span<const ResolvedLine> all)
{
    // Pointers into the caller's lines, which must stay in place until the blocks are built.
    std::vector<const ResolvedLine*> lines;
    for (const ResolvedLine& line : all)
        if (hasText(line))
            lines.push_back(&line);
    if (lines.size() < 3)
        return std::nullopt;
    double left = INFINITY, right = -INFINITY;
    std::size_t rightToLeft = 0;
    for (const ResolvedLine* line : lines) {
        left = std::min(left, line->box.minX());
        right = std::max(right, line->box.maxX());
        rightToLeft += isRightToLeftText(line->text);
    }
    const double extent = right - left;
    std::vector<const ResolvedLine*> spanning, narrow;
    // With an extent of 480 points, lines wider than 288 count as spanning. They are kept out of
    // the gutter search because one heading across both columns would cover the gap.
    for (const ResolvedLine* line : lines)
        (line->box.width > 0.6 * extent ? spanning : narrow).push_back(line);
    std::vector<std::pair<double, double>> spans;
    for (const ResolvedLine* line : narrow)
        spans.emplace_back(line->box.minX(), line->box.maxX());
    const auto found = gutters(spans, 8);
    if (found.size() > 1)
        return std::nullopt;
    // Also the case when there are no narrow lines at all. The spanning lines then belong to the
    // one column and are tested with it.
    if (found.empty()) {
        if (!isProseColumn(lines))
            return std::nullopt;
        return std::vector<ProseBlock>{blockOf(lines)};
    }
    // No narrow box covers the gutter, so its middle separates the boxes cleanly and the
    // comparison below can serve as index 0 or 1.
    const double gutter = (found.front().first + found.front().second) / 2;
    std::vector<const ResolvedLine*> columns[2];
    for (const ResolvedLine* line : narrow)
        columns[line->box.midX() > gutter].push_back(line);
    if (!isProseColumn(columns[0]) || !isProseColumn(columns[1]))
        return std::nullopt;
    // Lines across both columns stand above them (a heading) or below.
    double columnsTop = -INFINITY;
    for (const ResolvedLine* line : narrow)
        columnsTop = std::max(columnsTop, line->box.maxY());
    std::vector<const ResolvedLine*> above, below;
    for (const ResolvedLine* line : spanning)
        (line->box.midY() > columnsTop ? above : below).push_back(line);
    // Needs a strict majority of all lines with text, spanning ones included: 5 of 10 still reads
    // the left column first.
    const bool rightFirst = 2 * rightToLeft > lines.size();
    std::vector<ProseBlock> out;
    if (!above.empty())
        out.push_back(blockOf(above));
    const std::array<int, 2> order = rightFirst ? std::array<int, 2>{1, 0} : std::array<int, 2>{0, 1};
    for (const int c : order)
        if (!columns[c].empty())
            out.push_back(blockOf(columns[c]));
    if (!below.empty())
        out.push_back(blockOf(below));
    return out;
}

TextLine textLineOf(const ResolvedLine& line)
{
    TextLine out;
    out.colourHex = line.colourHex;
    const Rect box = line.box.standardized();
    // A line without a glyph height of its own falls back to the height of its box.
    const double height = line.glyphHeight > 0 ? line.glyphHeight : box.height;
    std::vector<std::vector<std::string>> words;
    std::size_t count = 0;
    std::istringstream in(line.text);
    for (std::string word; in >> word;) {
        std::vector<std::string> characters;
        for (const auto g : foundation::unicode::graphemes(word))
            characters.emplace_back(g);
        // Counts one step for the gap before every word but the first. Runs of whitespace were
        // swallowed by the stream, so they count as one gap.
        count += characters.size() + (words.empty() ? 0 : 1);
        words.push_back(std::move(characters));
    }
    // "Total due" has 5 + 1 + 3 = 9 steps, so a box 90 points wide gives 10 each, and the "d"
    // starts 60 points in. Text without words would otherwise divide by zero.
    const double step = count ? box.width / static_cast<double>(count) : 0;
    double x = box.minX();
    for (auto& characters : words) {
        TextWord word;
        for (auto& c : characters) {
            word.chars.push_back({std::move(c), {x, box.minY(), step, height}});
            x += step;
        }
        // Leaves room for the gap. After the last word it moves x past the box, where nothing more
        // is placed.
        x += step;
        out.words.push_back(std::move(word));
    }
    return out;
}

}  // namespace quillo::convert::DocxWriter
