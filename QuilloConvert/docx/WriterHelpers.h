#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/extraction/ImageRegions.h"
#include "QuilloConvert/layout/BidiOrder.h"
#include "QuilloConvert/layout/TextGrouping.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// Small decisions both layout engines take: text direction, dark or light
// colours, grid column widths, pictures that are really backgrounds, line
// distances, runs of label/value pairs, and the orders items are sorted in.
// Plain functions without state.
namespace quillo::convert::DocxWriter {

// More right-to-left letters than Latin ones, as the layout analysis decides it.
inline bool isRightToLeftText(std::string_view text) { return BidiOrder::isRightToLeftText(text); }

// Luminance below 140 (hexColourValue, luminance); a colour that does not
// read counts as black.
bool isDarkColour(std::string_view hex);
inline bool isDarkColour(const ColourPanel& panel) { return isDarkColour(panel.hex); }

// A grid column from `from` to `to` of `total` points as fiftieths of a
// percent (5000 is the whole width), truncated, never below 200 (4 %).
int gridColumnWidth(double from, double to, double total);

// Whether a picture stays a picture. On a page read from its rendering
// (`dropsFullPage`) a picture over 80 % of the page is dropped; a picture
// carrying five or more visible characters on a light edge colour (luminance
// above 150) becomes a panel of that colour behind its text, appended to
// `panels`.
bool keepsPicture(const ImageRegions::Extracted& picture, const ExtractedPage& page, bool dropsFullPage,
                  std::vector<ColourPanel>& panels);

// Middle y of line i of `a` minus that of line i of `b`, for the lines both have.
std::vector<double> lineCentreOffsets(std::span<const TextLine> a, std::span<const TextLine> b);

// A label beside its value, each possibly over several lines.
struct PairRow {
    std::vector<TextLine> labels;
    std::vector<TextLine> values;
    friend bool operator==(const PairRow&, const PairRow&) = default;
};
struct ProseRun {
    std::vector<TextLine> lines;
    friend bool operator==(const ProseRun&, const ProseRun&) = default;
};
// Three or more pairs in a row, written as a two-column grid.
struct PairRun {
    std::vector<PairRow> rows;
    friend bool operator==(const PairRun&, const PairRun&) = default;
};
using Run = std::variant<ProseRun, PairRun>;

// Ends the pending pairs: three or more become a pair run (after a prose run
// of the pending prose, if any); one or two are too few and go back into the
// prose, label lines before value lines. Rows that are two columns of prose
// side by side (both sides of most rows five words or more) are no pairs:
// they go back into the prose a column at a time, the left one first.
// `pairs` is empty afterwards.
void closePairRun(std::vector<PairRow>& pairs, std::vector<TextLine>& prose, std::vector<Run>& runs);

// The engines' sort orders, all stable.
void sortAscending(std::vector<std::int64_t>& values);
void sortLargestFirst(std::vector<ColourPanel>& panels);  // by area
template <class Item>
void sortByPositionDescending(std::vector<std::pair<double, Item>>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
}

}  // namespace quillo::convert::DocxWriter
