#pragma once

#include "QuilloConvert/layout/PageImage.h"
#include "QuilloConvert/layout/TextGrouping.h"
#include "QuilloConvert/layout/VisionWords.h"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillo::convert {

// A table drawn with ruling lines: its grid and the text of its rows.
struct DetectedTable {
    struct Band {
        double top = 0;
        double bottom = 0;
        friend bool operator==(const Band&, const Band&) = default;
    };

    // Rows holding text, top first; one text per column, "" for an empty cell.
    std::vector<std::vector<std::string>> rows;
    Rect box;
    std::vector<double> columnEdges;  // ascending
    std::vector<double> rowEdges;     // descending, the edges of dropped rows included
    std::vector<Band> rowBands;       // one per row
    bool ruled = true;                // drawn with rules; else found from how its text aligns
    // Cells reaching across more than one column: the text stands in the
    // first, the cells it covers are empty.
    struct Span {
        std::size_t row = 0;
        std::size_t column = 0;
        std::size_t columns = 1;
        friend bool operator==(const Span&, const Span&) = default;
    };
    std::vector<Span> spans;

    std::size_t columnCount() const { return rows.empty() ? 0 : rows.front().size(); }
    bool isGrid() const { return rows.size() >= 2 && columnCount() > 1; }
    friend bool operator==(const DetectedTable&, const DetectedTable&) = default;
};

// Tables found from a page's thin rules: rules close together form a
// cluster, a cluster's rule positions give the grid, and the page's words
// fill its cells.
namespace Tables {

struct Cluster {
    std::vector<RuleSegment> horizontal;
    std::vector<RuleSegment> vertical;
    Rect box;
    friend bool operator==(const Cluster&, const Cluster&) = default;
};

// Rectangle tests a page's clustering may spend. Merging starts over after
// every merge, so a page of thousands of crafted rules would take cubic time;
// past the budget the page is taken to have no ruled table. Real pages, even
// forms of a few hundred rules, stay far below it.
inline constexpr std::size_t kClusterTestBudget = 4'000'000;

// A drawing of the page to read its ink from: its raster and media box.
struct PageInk {
    const TableText::PageRaster& raster;
    Rect bounds;
};

// The page's tables of at least two rows, top first (ruled ones, then
// tables without rules found from how their text aligns), and its lines
// outside every table. Given the page's ink, a text layer laid over a
// picture (a recognised layer) is fitted to it first (fittedToInk).
std::pair<std::vector<DetectedTable>, std::vector<TextLine>> detect(const ExtractedPage& page,
                                                                    const std::optional<PageInk>& ink = std::nullopt);
std::vector<DetectedTable> ruledTables(const ExtractedPage& page);
// Tables without rules among the lines: three or more rows of words set in
// three or more columns (cells parted by gaps at least as wide as the row is
// high, and no row's words reaching across a column's gutter), every row with
// cells in two columns or more and three in five in all but one, cells of a few words,
// and a column mostly of figures, so that justified or columned prose never
// reads as one. Top first. A vertical rule of `partings` between two words
// of a row parts them whatever their gap.
std::vector<DetectedTable> alignedTables(std::span<const TextLine> lines, std::span<const RuleSegment> partings = {});
// The same of a page's recognised words (a scan, a page read again from its
// rendering), each word placed whole, the bars a ruled table's lines are
// read as left out, and, given the page's ink, the bar glyphs standing
// where a rule's ink is.
std::vector<DetectedTable> alignedTables(std::span<const VisionWords::Word> words,
                                         const std::optional<PageInk>& ink = std::nullopt);
// A text layer's lines fitted to the ink of the page's drawing, and the
// vertical rules the ink shows between its words. A recognised layer sets a
// word narrower or wider than its ink, so its gaps say little of where one
// cell ends: each word's box becomes the ink it covers and the ink running
// on from it up to a word space, a rule or the next word, its characters
// spread over it in the layer's proportions. A word of a bar glyph ("|",
// "l", "I") where a rule's ink stands, or such a glyph at a word's end,
// is the rule read as text and is left out.
struct InkFitted {
    std::vector<TextLine> lines;
    std::vector<RuleSegment> rules;
};
InkFitted fittedToInk(std::vector<TextLine> lines, const TableText::PageRaster& raster, const Rect& bounds);
// Whether every character of the page lies on one picture covering most
// of it: a scan with a text layer over it.
bool overPicture(const ExtractedPage& page);
// The clusters holding at least two horizontal rules; absent when grouping
// them would take more than `budget` rectangle tests.
std::optional<std::vector<Cluster>> clusters(std::span<const RuleSegment> horizontal,
                                             std::span<const RuleSegment> vertical,
                                             std::size_t budget = kClusterTestBudget);
std::optional<DetectedTable> build(std::span<const RuleSegment> horizontal, std::span<const RuleSegment> vertical,
                                   std::span<const TextLine> lines);
// Positions less than 2.5 points apart, chained, as the mean of each group, ascending.
std::vector<double> edges(std::vector<double> positions);
// A word without right-to-left letters (a figure, a Latin word) with its
// characters in the order they stand from left to right.
std::string leftToRightText(const TextWord& word);
// The words anchored in the cell, line by line, joined by spaces.
std::string cellText(std::span<const TextLine> lines, const Rect& cell);

}  // namespace Tables

}  // namespace quillo::convert
