/*
 * Classifies colours and pictures, scales grid columns and sorts pending label/value rows into
 * runs. The functions keep no state of their own: what outlasts a call goes into the caller's
 * vectors, with panels gathering backgrounds and prose, pairs and runs carrying lines from one
 * call to the next. Prose is flushed only in front of a pair run, so otherwise it stays pending
 * with the caller.
 */
#include "QuilloConvert/docx/WriterHelpers.h"

#include "QuilloConvert/layout/Measures.h"


namespace quillo::convert::DocxWriter {

bool isDarkColour(std::string_view hex) { return luminance(hexColourValue(hex).value_or(0)) < 140; }

int gridColumnWidth(double from, double to, double total)
{
    // A column from 100 to 250 of 500 points gives 1500. A total of zero gives infinity or
    // not-a-number, which the two bounds below turn into a value that can be cast to int.
    const double width = (to - from) / total * 5000;
    if (!(width > 200))  // also a width that is not a number
        return 200;
    return static_cast<int>(std::min(width, 1e9));
}

bool keepsPicture(const ImageRegions::Extracted& picture, const ExtractedPage& page, bool dropsFullPage,
                  std::vector<ColourPanel>& panels)
{
    const Rect box = picture.box.standardized();
    if (dropsFullPage && box.width * box.height > 0.8 * page.size.width * page.size.height)
        return false;
    // Counting stops at six because only the threshold of five matters. A character counts by the
    // centre of its box, so one that merely overlaps the picture's edge does not.
    int covered = 0;
    for (const ExtractedChar& c : page.chars) {
        if (TextGrouping::isWhitespace(c.value))
            continue;
        if (layout::holds(box, layout::centre(c.box.standardized())) && ++covered >= 6)
            break;
    }
    if (covered < 5)
        return true;
    const auto edge = ImageRegions::averageColour(picture.data);
    const auto value = edge ? hexColourValue(*edge) : std::nullopt;
    // Without a readable edge colour there is nothing to paint a panel with, so the picture stays
    // even though text lies on it.
    if (!value)
        return true;
    if (luminance(*value) > 150) {
        panels.push_back({box, *edge});
        return false;
    }
    return true;
}

std::vector<double> lineCentreOffsets(std::span<const TextLine> a, std::span<const TextLine> b)
{
    const std::size_t n = std::min(a.size(), b.size());
    std::vector<double> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(a[i].box().midY() - b[i].box().midY());
    return out;
}

namespace {

// Whether the rows are two columns of prose side by side rather than labels
// and values: in most of them both sides are lines of five words or more.
bool sideBySideProse(std::span<const PairRow> pairs)
{
    // Only the first line of each side is measured. Two of three rows are enough (4 > 3), two of
    // four are not.
    std::size_t long2 = 0;
    for (const PairRow& row : pairs)
        long2 += !row.labels.empty() && !row.values.empty() && row.labels.front().words.size() >= 5 &&
                 row.values.front().words.size() >= 5;
    return long2 * 2 > pairs.size();
}

}  // namespace

void closePairRun(std::vector<PairRow>& pairs, std::vector<TextLine>& prose, std::vector<Run>& runs)
{
    // This case comes first because such rows also number three or more and would otherwise become
    // a grid. Two separate loops keep each column's lines together; a single loop would interleave
    // left and right.
    if (pairs.size() >= 3 && sideBySideProse(pairs)) {
        // The left column's lines, then the right one's.
        for (PairRow& row : pairs)
            prose.insert(prose.end(), std::make_move_iterator(row.labels.begin()), std::make_move_iterator(row.labels.end()));
        for (PairRow& row : pairs)
            prose.insert(prose.end(), std::make_move_iterator(row.values.begin()), std::make_move_iterator(row.values.end()));
    } else if (pairs.size() >= 3) {
        if (!prose.empty()) {
            runs.emplace_back(ProseRun{std::move(prose)});
            // A moved-from vector is valid but its content is unspecified, so it is cleared before
            // the caller adds to it again; pairs is cleared at the end for the same reason.
            prose.clear();
        }
        runs.emplace_back(PairRun{std::move(pairs)});
    } else {
        for (PairRow& row : pairs) {
            prose.insert(prose.end(), std::make_move_iterator(row.labels.begin()), std::make_move_iterator(row.labels.end()));
            prose.insert(prose.end(), std::make_move_iterator(row.values.begin()), std::make_move_iterator(row.values.end()));
        }
    }
    pairs.clear();
}

void sortAscending(std::vector<std::int64_t>& values) { std::stable_sort(values.begin(), values.end()); }

void sortLargestFirst(std::vector<ColourPanel>& panels)
{
    // Panels of equal area keep the order in which they were added.
    std::stable_sort(panels.begin(), panels.end(), [](const ColourPanel& a, const ColourPanel& b) {
        return a.rect.width * a.rect.height > b.rect.width * b.rect.height;
    });
}

}  // namespace quillo::convert::DocxWriter
