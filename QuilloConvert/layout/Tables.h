#pragma once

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

// The page's tables of at least two rows, top first (ruled ones, then
// tables without rules found from how their text aligns), and its lines
// outside every table.
std::pair<std::vector<DetectedTable>, std::vector<TextLine>> detect(const ExtractedPage& page);
std::vector<DetectedTable> ruledTables(const ExtractedPage& page);
// Tables without rules among the lines: three or more rows of words set in
// three or more columns (cells parted by gaps at least as wide as the row is
// high, and no row's words reaching across a column's gutter), every row with
// cells in two columns or more and three in five in all but one, cells of a few words,
// and a column mostly of figures, so that justified or columned prose never
// reads as one. Top first.
std::vector<DetectedTable> alignedTables(std::span<const TextLine> lines);
// The same of a page's recognised words (a scan, a page read again from its
// rendering), each word placed whole, the bars a ruled table's lines are
// read as left out.
std::vector<DetectedTable> alignedTables(std::span<const VisionWords::Word> words);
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
