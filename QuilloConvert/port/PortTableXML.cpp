/*
 * Writes a rebuilt table as a WordprocessingML table. tableXML emits the column grid and walks the
 * rows, and appendCell writes each anchor cell with its span, borders, fill and text. The text
 * comes from the page's words: takeWords picks those inside the cell, cellLines groups them into
 * lines and appendCellLine turns a line into one paragraph. The set of used words is shared by all
 * cells, so a word is written once, in the first cell that claims it. Table boxes have y growing
 * downwards and are flipped with bottomUp before they are compared with words.
 */
#include "QuilloConvert/port/PortDocxMaker.h"

#include "QuilloConvert/docx/Samples.h"
#include "QuilloConvert/docx/XML.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/port/PortDocxRules.h"
#include "QuilloConvert/port/PortWriting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace quillo::convert {

namespace PortDocxMaker {

namespace {

using DocxWriter::twips;
using port::str;

// One Arabic letter is enough to make takeWords test the word at its right edge instead of its
// left.
bool holdsArabicLetter(const TextWord& word)
{
    return std::any_of(word.chars.begin(), word.chars.end(),
                       [](const ExtractedChar& c) { return TextGrouping::isArabicLetter(c.value); });
}

// Whether the row holds a cell whose lines start at two different tenths of a point.
bool hasMultiLineCell(const std::vector<PortCellStructure>& row, std::span<const PortLine> lines)
{
    for (const PortCellStructure& cell : row) {
        if (!cell.mergedCells.isAnchor())
            continue;
        // Tops are kept as whole tenths, so 12.31 and 12.34 both become 123 and count as one line.
        std::set<double> tops;
        for (const PortLine& line : lines)
            if (line.bbox.isInside(cell.mergedBBox, 0.5))
                tops.insert(std::round(line.bbox.y0 * 10));
        if (tops.size() >= 2)
            return true;
    }
    return false;
}

// The words of the page that start inside the cell and no earlier cell took:
// a word belongs where the point 1 point inside its starting edge lies.
std::vector<TextWord> takeWords(const Rect& cell, const PortEngine::WorkingPage& working, UsedWords& used,
                                double pageHeight)
{
    std::vector<TextWord> taken;
    // The grown box only rules out distant lines early; the words themselves are tested against
    // the cell as it is.
    const Rect grown = layout::grown(cell, 1);
    for (std::size_t li = 0; li < working.portLines.size(); ++li) {
        const PortLine& line = working.portLines[li];
        if (!port::bottomUp(line.bbox, pageHeight).intersects(grown))
            continue;
        for (std::size_t wi = 0; wi < line.words.size(); ++wi) {
            const TextWord& word = line.words[wi];
            if (used.contains({li, wi}))
                continue;
            const Rect box = word.box();
            // A word from x 100 to 140 is tested at 101, or at 139 when it holds an Arabic letter,
            // halfway up its box. A word running over a cell border therefore goes to the cell
            // where it starts.
            const Point anchor{holdsArabicLetter(word) ? box.maxX() - 1 : box.minX() + 1, box.midY()};
            if (layout::holds(cell, anchor)) {
                used.insert({li, wi});
                taken.push_back(word);
            }
        }
    }
    return taken;
}

// Must hold at least one word, since top() reads the first one. Here y grows upwards, so the top
// is the largest maxY.
struct CellLine {
    std::vector<TextWord> words;
    double top() const
    {
        double t = words.front().box().maxY();
        for (const TextWord& w : words)
            t = std::max(t, w.box().maxY());
        return t;
    }
};

// Sorts the words from the top down and starts a new line when a word's middle lies too far from
// that of the line's first word. Comparing with the first word keeps a slanting row from drifting
// on. With heights of 10 the limit is 6: middles 500 and 495 share a line, 493 opens the next.
// Words within a line are not put in left-to-right order here.
std::vector<CellLine> cellLines(std::vector<TextWord> words)
{
    std::stable_sort(words.begin(), words.end(),
                     [](const TextWord& a, const TextWord& b) { return a.box().midY() > b.box().midY(); });
    std::vector<CellLine> lines;
    for (TextWord& w : words) {
        if (!lines.empty()) {
            const Rect first = lines.back().words.front().box(), box = w.box();
            if (std::abs(first.midY() - box.midY()) < 0.6 * std::max(first.height, box.height)) {
                lines.back().words.push_back(std::move(w));
                continue;
            }
        }
        lines.push_back({{std::move(w)}});
    }
    return lines;
}

// Writes one paragraph with an exact line pitch, so that the lines keep the vertical distances
// they have on the page. A line without segments writes nothing.
void appendCellLine(std::string& out, const std::vector<CellLine>& lines, std::size_t index, const Rect& cell,
                    const ExtractedPage& page, bool white)
{
    const CellLine& line = lines[index];
    const std::vector<PortRows::Segment> segments = PortRows::segments(line.words);
    if (segments.empty())
        return;
    Rect lineBox = segments.front().box;
    for (const PortRows::Segment& s : segments)
        lineBox = lineBox.unionWith(s.box);
    double fontHeight = 0;
    for (const TextWord& w : line.words)
        fontHeight = std::max(fontHeight, w.box().height);
    if (!(fontHeight > 0))
        fontHeight = 10;

    const double contentLeft = cell.minX() + PortConstants::cellPadding;
    const double contentRight = cell.maxX() - PortConstants::cellPadding;
    const double leftGap = lineBox.minX() - contentLeft, rightGap = contentRight - lineBox.maxX();
    // Only a single piece with side gaps within 4 of each other is centred. Gaps of 30 and 28
    // qualify; gaps of 4 and 4 do not, because text that nearly fills the cell looks centred
    // anyway.
    const bool centred = segments.size() == 1 && std::abs(leftGap - rightGap) <= 4 && leftGap > 6;

    port::TabStops stops;
    std::string runs;
    port::appendPlacedPieces(runs, segments, contentLeft, contentRight, centred ? leftGap : 0, stops,
                             [&](const PortRows::Segment& s) { return cellRunProperties(s, page, white, fontHeight); });

    // The pitch to the next line down, when it is a plausible one.
    const double top = line.top();
    double pitch = 1.25 * fontHeight;
    // The lines run from the top down, so the first one found below is the nearest. The margin of
    // 1 passes over the line itself.
    for (const CellLine& other : lines)
        if (other.words.front().box().maxY() < top - 1) {
            pitch = top - other.top();
            break;
        }
    // For a font height of 10, a distance of 14 is kept, while 40 is above the limit of 30 and
    // falls back to 12.5.
    if (pitch > 3 * fontHeight || pitch < 1.05 * fontHeight)
        pitch = 1.25 * fontHeight;
    double before = 0;
    // Only the first line is pushed down from the cell's top edge; the pitch places the others.
    // Half the pitch beyond the font height is taken off: with a cell top of 700, a line top of
    // 692, a pitch of 14 and a height of 10, 8 - 2 leaves 6.
    if (line.words.front().box().maxY() == lines.front().words.front().box().maxY())
        before = std::max(0.0, (cell.maxY() - top) - (pitch - fontHeight) * 0.5);

    out += "<w:p><w:pPr>" + PortRows::tabsXML(stops.left, stops.right) + "<w:spacing w:before=\"" + str(twips(before))
           + "\" w:after=\"0\" w:line=\"" + str(twips(pitch)) + "\" w:lineRule=\"exact\"/>";
    if (centred)
        out += "<w:jc w:val=\"center\"/>";
    out += "</w:pPr>" + runs + "</w:p>";
}

// The properties are written in the order the schema demands: width, gridSpan, vMerge, borders,
// fill. Moving one can make the document invalid.
void appendCell(std::string& out, const PortCellStructure& cell, std::span<const double> xs, std::size_t j,
                const PortEngine::WorkingPage& working, const ExtractedPage& page, UsedWords& used, double pageHeight)
{
    const auto [rows, cols] = cell.mergedCells;
    const std::size_t last = xs.size() - 1;
    // The right edge is capped at the last one, so a span cannot read past the edges. With edges
    // 0, 50, 120, 200, a cell in column 1 spanning two columns is 200 - 50 = 150 wide.
    out += "<w:tc><w:tcPr><w:tcW w:w=\"" + str(twips(xs[std::min(last, j + cols)] - xs[j])) + "\" w:type=\"dxa\"/>";
    if (cols > 1)
        out += "<w:gridSpan w:val=\"" + str(cols) + "\"/>";
    if (rows > 1)
        out += "<w:vMerge w:val=\"restart\"/>";
    if (cell.borders) {
        const std::string borders = borderXML("top", cell.borders->top) + borderXML("left", cell.borders->left)
                                    + borderXML("bottom", cell.borders->bottom) + borderXML("right", cell.borders->right);
        if (!borders.empty())
            out += "<w:tcBorders>" + borders + "</w:tcBorders>";
    }
    bool white = false;
    if (cell.shading) {
        out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + port::hexColour(cell.shading->color) + "\"/>";
        // A dark fill switches all runs of the cell to white text.
        white = PortDocxRules::isDark(cell.shading->color);
    }
    out += "</w:tcPr>";

    const Rect rect = port::bottomUp(cell.mergedBBox, pageHeight);
    const std::vector<CellLine> lines = cellLines(takeWords(rect, working, used, pageHeight));
    // A table cell must contain a paragraph, so a cell without words gets an empty one.
    if (lines.empty())
        out += "<w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p>";
    for (std::size_t i = 0; i < lines.size(); ++i)
        appendCellLine(out, lines, i, rect, page, white);
    out += "</w:tc>";
}

}  // namespace

// Returns an empty string when the table has no cells. Words taken by the cells are added to
// usedWords, which the caller passes in and can read afterwards.
std::string tableXML(const PortTableStructure& table, const PortEngine::WorkingPage& working,
                     const ExtractedPage& page, UsedWords& usedWords, double pageHeight)
{
    const std::vector<double> xs = table.columnEdges(), ys = table.rowEdges();
    if (xs.size() < 2 || ys.size() < 2)
        return {};
    const std::size_t last = xs.size() - 1;
    std::string out = "<w:tbl><w:tblPr><w:tblInd w:w=\"" + str(std::max<std::int64_t>(0, twips(xs[0] - working.workingBBox.x0)))
                      + "\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid>";
    for (std::size_t k = 0; k < last; ++k)
        out += "<w:gridCol w:w=\"" + str(twips(xs[k + 1] - xs[k])) + "\"/>";
    out += "</w:tblGrid>";

    for (std::size_t i = 0; i < table.cells.size(); ++i) {
        const std::vector<PortCellStructure>& row = table.cells[i];
        out += "<w:tr>";
        const double h = ys[i + 1] - ys[i];
        // Rows of 4 points or less get no height of their own. An exact height would cut off text
        // that grows, so a row with a cell of several lines gets only a minimum.
        if (h > 4)
            out += "<w:trPr><w:trHeight w:val=\"" + str(twips(h)) + "\" w:hRule=\""
                   + (hasMultiLineCell(row, working.portLines) ? "atLeast" : "exact") + "\"/></w:trPr>";
        for (std::size_t j = 0; j < row.size(); ++j) {
            const PortCellStructure& cell = row[j];
            if (cell.mergedCells.isAnchor()) {
                appendCell(out, cell, xs, j, working, page, usedWords, pageHeight);
                continue;
            }
            // A covered cell: nothing when an earlier cell's span reaches over
            // it, else the continuation of the merge that starts above it.
            bool reached = false;
            // A cell at column 1 spanning three columns reaches column 3, as 2 < 3, but not column
            // 4. Its gridSpan already accounts for the columns it reaches, and another cell there
            // would shift the rest of the row.
            for (std::size_t m = 0; m < j && !reached; ++m)
                reached = static_cast<long>(j - m) < row[m].mergedCells.cols;
            if (reached)
                continue;
            const int cols = cell.mergedCells.cols;
            out += "<w:tc><w:tcPr><w:tcW w:w=\""
                   + str(twips(xs[std::min(last, j + static_cast<std::size_t>(cols))] - xs[j])) + "\" w:type=\"dxa\"/>";
            if (cols > 1)
                out += "<w:gridSpan w:val=\"" + str(cols) + "\"/>";
            // vMerge without a value continues the merge from the row above.
            out += "<w:vMerge/></w:tcPr><w:p/></w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    return out;
}

// A placeholder stroke has width 0 and so yields no element. Sizes are in eighths of a point with
// a minimum of 2: a width of 0.5 gives 4, and 0.1 is raised to 2.
std::string borderXML(std::string_view side, const PortShape& shape)
{
    if (!(shape.width > 0.05))
        return {};
    const std::int64_t size = std::max<std::int64_t>(2, clampedInteger(shape.width * 8));
    return "<w:" + std::string(side) + " w:val=\"single\" w:sz=\"" + str(size) + "\" w:space=\"0\" w:color=\""
           + port::hexColour(shape.color) + "\"/>";
}

std::string cellRunProperties(const PortRows::Segment& segment, const ExtractedPage& page, bool white,
                              double fontHeight)
{
    // Sizes are in half points. When the page's size spots give none, the word height is scaled by
    // 0.84, so a height of 10 gives 16.8 before conversion to an integer, and the result is at
    // least 12, which is 6 points.
    const std::int64_t size = DocxWriter::halfPointSize(segment.box, page.sizeSpots)
                                  .value_or(std::max<std::int64_t>(12, clampedInteger(fontHeight * 2 * 0.84)));
    return port::runProperties(DocxWriter::runStyleXML(segment.box, page.styleSpots), size, white, segment.rtl);
}

}  // namespace PortDocxMaker

}  // namespace quillo::convert
