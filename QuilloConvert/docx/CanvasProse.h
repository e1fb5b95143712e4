#pragma once

#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/TextGrouping.h"

#include <optional>
#include <span>
#include <vector>

// A canvas page (lines placed from the page's rendering) whose lines are
// prose in one or two columns flows as paragraphs instead of frames: a
// reader edits and reflows them, and right-to-left text keeps its direction.
namespace quillo::convert::DocxWriter {

// The lines of one block of the page in reading order: lines across the
// whole text (a heading, say), or one column.
struct ProseBlock {
    std::vector<TextLine> lines;  // top line first
    double top = 0;               // the largest y of its lines
    double bottom = 0;            // the smallest
    double left = 0;              // the smallest x
    double right = 0;             // the largest
};

// The lines as blocks in reading order when they are prose in one or two
// columns: two columns stand apart by a gutter of at least 8 points that no
// narrower line crosses (lines wider than 60 % of the text's width span both,
// and stand above or below the columns); more gutters mean a grid, and no
// prose. Prose: at least three lines with text, and in every column of
// three or more lines at least half reach 55 % of its width. The right
// column is read first when most lines are right to left. Absent otherwise.
std::optional<std::vector<ProseBlock>> proseBlocks(std::span<const BilingualPage::ResolvedLine> lines);

// A canvas line as a text line: its words with their characters spread
// evenly over the box in text order, as high as its glyphs, in its colour.
TextLine textLineOf(const BilingualPage::ResolvedLine& line);

}  // namespace quillo::convert::DocxWriter
