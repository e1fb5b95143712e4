/*
 * Turns detected page tables into WordprocessingML strings, appended piece by piece in the element
 * order the schema expects. The three table builders share one path: they derive the column
 * widths, write the table properties and grid, then walk the rows and write row height, cell
 * properties and paragraphs. Page positions are in points with y growing upwards, so a row's
 * height is its top minus the top of the row below. Font sizes are in half-points, taken from
 * samples on the page or else from character heights. Nothing is kept between calls, and the
 * output depends on the arguments alone.
 */
#include "QuilloConvert/docx/HybridTables.h"

#include "QuilloConvert/docx/Drawings.h"
#include "QuilloConvert/docx/Samples.h"
#include "QuilloConvert/docx/XML.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>

namespace quillo::convert::DocxWriter {

namespace {

std::string tableStr(std::int64_t value) { return std::to_string(value); }

// Takes half-points, so 20 means 10-point text. The second element repeats the size for complex
// scripts such as Arabic and Hebrew, which do not follow the first.
std::string sizeXML(std::int64_t size)
{
    const std::string s = tableStr(size);
    return "<w:sz w:val=\"" + s + "\"/><w:szCs w:val=\"" + s + "\"/>";
}

// Closes what the caller must already have opened: the paragraph, its run and the run's
// properties. The text is escaped here, so callers pass it raw; the preserve attribute keeps
// spaces at its ends.
std::string textRunEnd(std::string_view text)
{
    return "</w:rPr><w:t xml:space=\"preserve\">" + XML::escape(text) + "</w:t></w:r></w:p>";
}

// Sorts its own copy and takes the larger middle value of an even count: {10, 12} gives 12. The
// values must not be empty, which the callers check first.
template <class T>
T upperMedian(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Applies `each` to the boxes of the lines of every row's labels (or values).
template <class Each>
void forLines(std::span<const PairRow> rows, std::vector<TextLine> PairRow::*side, Each each)
{
    for (const PairRow& row : rows)
        for (const TextLine& line : row.*side)
            each(line);
}

}  // namespace

std::string gridTableXML(const DetectedTable& table, bool detectRTL, const PageLook& look)
{
    // A box without width counts as one point wide, so gridColumnWidth gets no zero total.
    const double total = std::max(1.0, layout::width(table.box));
    std::vector<int> widths;
    // n edges make n - 1 columns. Adding to the index instead of subtracting from the size keeps
    // an empty edge list from wrapping round.
    for (std::size_t i = 0; i + 1 < table.columnEdges.size(); ++i)
        widths.push_back(gridColumnWidth(table.columnEdges[i], table.columnEdges[i + 1], total));

    std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>";
    for (const char* border : {"top", "left", "bottom", "right", "insideH", "insideV"})
        out += std::string("<w:") + border + " w:val=\"single\" w:sz=\"4\" w:color=\"999999\"/>";
    out += "</w:tblBorders></w:tblPr><w:tblGrid>";
    for (const int w : widths)
        out += "<w:gridCol w:w=\"" + tableStr(w) + "\"/>";
    out += "</w:tblGrid>";

    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        out += "<w:tr>";
        // There may be fewer bands than rows. A row without one is still written, but with no
        // height, shading, size or style.
        const DetectedTable::Band* band = i < table.rowBands.size() ? &table.rowBands[i] : nullptr;
        if (band) {
            // Measured to the top of the next band, so the gap between two bands belongs to the
            // upper row: tops at 700 and 680 give 20 points. The last band ends at its own bottom.
            const double height =
                band->top - (i + 1 < table.rowBands.size() ? table.rowBands[i + 1].top : band->bottom);
            if (height > 4)
                out += "<w:trPr><w:trHeight w:val=\"" + tableStr(twips(height)) + "\" w:hRule=\"exact\"/></w:trPr>";
        }
        const auto& row = table.rows[i];
        for (std::size_t j = 0; j < row.size(); ++j) {
            const std::string& text = row[j];
            std::size_t columns = 1;
            // A span is cut to the cells left in its row: 5 columns from index 2 of a four-cell
            // row become 2. If several spans name this cell, the last one counts.
            for (const DetectedTable::Span& span : table.spans)
                if (span.row == i && span.column == j)
                    columns = std::clamp<std::size_t>(span.columns, 1, row.size() - j);
            // A merged cell is as wide as its columns together. A column beyond the known edges
            // counts as 1000, a fifth of the table's 5000.
            int width = 0;
            for (std::size_t k = j; k < j + columns; ++k)
                width += k < widths.size() ? widths[k] : 1000;
            const bool rtl = detectRTL && isRightToLeftText(text);
            std::optional<std::string> fill;
            std::optional<std::int64_t> size;
            std::string style;
            // Without a right edge the cell has no rectangle to look up, so it keeps no fill, size
            // or style.
            if (band && j + columns < table.columnEdges.size()) {
                const double x0 = table.columnEdges[j], x1 = table.columnEdges[j + columns];
                // Ordered here so that the rectangle has no negative height, whichever way round
                // the band gives its edges.
                const double y0 = std::min(band->top, band->bottom), y1 = std::max(band->top, band->bottom);
                const Rect cell{x0, y0, x1 - x0, y1 - y0};
                const Point middle{(x0 + x1) / 2, (band->top + band->bottom) / 2};
                // The first panel that holds the middle wins, so the order of the panels matters
                // where they overlap.
                for (const ColourPanel& panel : look.panels)
                    if (layout::holds(panel.rect, middle)) {
                        fill = panel.hex;
                        break;
                    }
                size = halfPointSize(cell, look.sizes);
                style = runStyleXML(cell, look.styles);
            }
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + tableStr(width) + "\" w:type=\"pct\"/>";
            if (columns > 1)
                out += "<w:gridSpan w:val=\"" + tableStr(static_cast<std::int64_t>(columns)) + "\"/>";
            if (fill)
                out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + *fill + "\"/>";
            out += "</w:tcPr><w:p><w:pPr>";
            if (rtl)
                out += "<w:bidi/>";
            // Half-points to points, a quarter more for leading, then twentieths: size 20 is 10
            // points, 12.5 with leading, written as 250.
            if (size)
                out += "<w:spacing w:after=\"0\" w:line=\"" + tableStr(clampedInteger(*size * 0.5 * 1.25 * 20)) +
                       "\" w:lineRule=\"exact\"/>";
            else
                out += "<w:spacing w:after=\"0\"/>";
            out += "</w:pPr><w:r><w:rPr>" + style;
            if (fill && isDarkColour(*fill))
                out += "<w:color w:val=\"FFFFFF\"/>";
            if (size)
                out += sizeXML(*size);
            if (rtl)
                out += "<w:rtl/>";
            out += textRunEnd(text) + "</w:tc>";
            // Passes over the cells the span covers, whose own text is not written. With the
            // loop's increment, a span of 3 at index 1 goes on at index 4.
            j += columns - 1;
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    return out;
}

std::int64_t pairFontSize(std::span<const TextLine> lines, std::span<const SizeSpot> sizeSpots, double fallbackHeight)
{
    std::vector<std::int64_t> sizes;
    for (const TextLine& line : lines)
        if (const auto size = halfPointSize(line.box(), sizeSpots))
            sizes.push_back(*size);
    if (sizes.empty())
        return fallbackHalfPoints(fallbackHeight);
    // The median keeps one odd sample from setting the size of a whole column: 20, 20 and 48 give
    // 20. Lines without a sample have no say.
    return upperMedian(std::move(sizes));
}

std::string pairTableXML(std::span<const PairRow> rows, bool detectRTL, const PageLook& look, double pageWidth)
{
    // Checking the first row is enough to give valueLeft a real position below. Later rows may
    // lack labels or values.
    if (rows.empty() || rows.front().values.empty())
        return {};
    double labelLeft = INFINITY, valueLeft = INFINITY, valueRight = -INFINITY;
    std::vector<TextLine> labels, values;
    std::vector<double> labelHeights, valueHeights;
    forLines(rows, &PairRow::labels, [&](const TextLine& line) {
        labelLeft = std::min(labelLeft, line.box().minX());
        labels.push_back(line);
        labelHeights.push_back(line.medianCharHeight());
    });
    forLines(rows, &PairRow::values, [&](const TextLine& line) {
        valueLeft = std::min(valueLeft, line.box().minX());
        valueRight = std::max(valueRight, line.box().maxX());
        values.push_back(line);
        valueHeights.push_back(line.medianCharHeight());
    });
    // No label has moved labelLeft from infinity, so the label column starts at the page's left
    // edge and reaches to the values.
    if (labels.empty())
        labelLeft = 0;
    if (values.empty())
        valueRight = pageWidth;
    const std::int64_t indent = std::max<std::int64_t>(0, twips(labelLeft - 14.2));
    // The label column includes the gap before the values. Labels at 72 and values from 200 to 400
    // give 128 and 212 points, the latter with its 12 extra, or 2560 and 4240 twentieths. Neither
    // column goes below 20 points.
    const std::int64_t labelWidth = std::max<std::int64_t>(400, twips(valueLeft - labelLeft));
    const std::int64_t valueWidth = std::max<std::int64_t>(400, twips(valueRight - valueLeft + 12));

    double labelHeight = labelHeights.empty() ? 0 : upperMedian(labelHeights);
    double valueHeight = valueHeights.empty() ? 0 : upperMedian(valueHeights);
    // Heights less than a quarter apart are taken as one size, the larger: 10 and 12 both become
    // 12, while 10 and 13 stay apart. This affects just the fallback, since sampled sizes take
    // precedence in pairFontSize. The zero checks also guard the division.
    if (labelHeight > 0 && valueHeight > 0 &&
        std::max(labelHeight, valueHeight) / std::min(labelHeight, valueHeight) < 1.25)
        labelHeight = valueHeight = std::max(labelHeight, valueHeight);
    const std::int64_t labelSize = pairFontSize(labels, look.sizes, labelHeight);
    const std::int64_t valueSize = pairFontSize(values, look.sizes, valueHeight);

    // The fixed layout makes Word keep these widths instead of fitting them to the text, so the
    // table width must equal the sum of the grid columns.
    std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"" + tableStr(labelWidth + valueWidth) +
                      "\" w:type=\"dxa\"/><w:tblInd w:w=\"" + tableStr(indent) +
                      "\" w:type=\"dxa\"/><w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"" +
                      tableStr(labelWidth) + "\"/><w:gridCol w:w=\"" + tableStr(valueWidth) + "\"/></w:tblGrid>";
    // The line whose top stands for the row's top: the first label, else the first value, or null
    // for a row with neither.
    auto firstLine = [](const PairRow& row) -> const TextLine* {
        if (!row.labels.empty())
            return &row.labels.front();
        return row.values.empty() ? nullptr : &row.values.front();
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PairRow& row = rows[i];
        const TextLine* first = firstLine(row);
        const double top = first ? first->box().maxY() : 0;
        const TextLine* next = i + 1 < rows.size() ? firstLine(rows[i + 1]) : nullptr;
        double height;
        if (next) {
            height = top - next->box().maxY();
        } else {
            // With no following line to measure to, the row reaches down to the lowest line of
            // either side, plus 6 points: a top of 500 and a lowest edge of 476 give 30.
            double bottom = top;
            bool any = false;
            for (const auto* side : {&row.labels, &row.values})
                for (const TextLine& line : *side) {
                    bottom = any ? std::min(bottom, line.box().minY()) : line.box().minY();
                    any = true;
                }
            height = top - bottom + 6;
        }
        // Rows without lines, or whose successor starts level or higher, come out tiny or
        // negative. The floor keeps the exact height positive.
        if (height <= 8)
            height = 8;
        out += "<w:tr><w:trPr><w:trHeight w:val=\"" + tableStr(twips(height)) + "\" w:hRule=\"exact\"/></w:trPr>";
        for (const auto& [cell, size] : {std::pair{&row.labels, labelSize}, std::pair{&row.values, valueSize}}) {
            // Same conversion as in the grid table but with 1.3 for leading: size 20 gives 260.
            const std::string line = tableStr(clampedInteger(size / 2.0 * 1.3 * 20));
            const std::int64_t width =
                !cell->empty() && cell->front().box().minX() >= valueLeft - 4 ? valueWidth : labelWidth;
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + tableStr(width) + "\" w:type=\"dxa\"/></w:tcPr>";
            for (const TextLine& l : *cell) {
                const std::string text = l.text();
                const bool rtl = detectRTL && isRightToLeftText(text);
                out += "<w:p><w:pPr>";
                if (rtl)
                    out += "<w:bidi/>";
                out += "<w:spacing w:after=\"0\" w:line=\"" + line + "\" w:lineRule=\"exact\"/></w:pPr><w:r><w:rPr>";
                out += runStyleXML(l.box(), look.styles);
                if (l.colourHex)
                    out += "<w:color w:val=\"" + *l.colourHex + "\"/>";
                out += sizeXML(size);
                if (rtl)
                    out += "<w:rtl/>";
                out += textRunEnd(text);
            }
            // A table cell must hold at least one paragraph, so an empty side gets a blank one
            // with the column's line height.
            if (cell->empty())
                out += "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"" + line +
                       "\" w:lineRule=\"exact\"/></w:pPr></w:p>";
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    return out;
}

// The heights, alignments and colours of a cell run parallel to its lines but may be shorter,
// hence the index checks before each use. Text direction is judged here line by line, without a
// detectRTL switch.
std::string bilingualCellXML(const BilingualPage::Cell& cell, const std::optional<std::string_view>& defaultAlignment,
                             std::int64_t spacingAfter, double bandHeight)
{
    if (cell.lines.empty())
        return "<w:p/>";
    // The cap is in half-points, so 2.8 times the band height is 1.4 times it in points: a height
    // of 10 allows 28, or 14-point text. It is ignored when the band height is 0.
    const std::int64_t cap = clampedInteger(2.8 * bandHeight);
    std::string out;
    for (std::size_t i = 0; i < cell.lines.size(); ++i) {
        const std::string& text = cell.lines[i];
        const bool rtl = isRightToLeftText(text);
        std::int64_t size = 18;
        if (i < cell.heights.size()) {
            const double f = cell.heights[i];
            // Small differences in measured height are levelled out: against a band height of 10,
            // a line of 11 counts as 10, while one of 12 keeps its own height.
            const double used = bandHeight > 0 && f / bandHeight > 0.85 && f / bandHeight < 1.15 ? bandHeight : f;
            size = fallbackHalfPoints(used);
            if (bandHeight > 0)
                size = std::min(size, cap);
        } else if (bandHeight > 0) {
            size = std::min(size, cap);
        }
        std::optional<std::string_view> alignment = defaultAlignment;
        if (i < cell.aligns.size() && cell.aligns[i])
            alignment = *cell.aligns[i];
        // Lines within the cell are 3 points apart; the last takes the caller's spacing, raised to
        // 60 twentieths if it is less.
        const std::int64_t after = i + 1 < cell.lines.size() ? 60 : std::max<std::int64_t>(spacingAfter, 60);
        out += "<w:p><w:pPr>";
        if (rtl)
            out += "<w:bidi/>";
        out += "<w:spacing w:after=\"" + tableStr(after) + "\"/>";
        if (alignment)
            out += "<w:jc w:val=\"" + XML::escape(*alignment) + "\"/>";
        out += "</w:pPr><w:r><w:rPr>";
        if (i < cell.colours.size() && cell.colours[i])
            out += "<w:color w:val=\"" + *cell.colours[i] + "\"/>";
        out += sizeXML(size);
        if (rtl)
            out += "<w:rtl/>";
        out += textRunEnd(text);
    }
    return out;
}

std::string columnsTableXML(const BilingualPage::Layout& layout)
{
    // Names the unit of the table and cell widths alike, so it must be chosen together with the
    // numbers below.
    std::string type;
    std::int64_t indent = 0, leftWidth = 0, rightWidth = 0;
    if (layout.contentRight - layout.contentLeft > 100) {
        type = "dxa";
        indent = std::max<std::int64_t>(0, twips(layout.contentLeft - 14.2));
        leftWidth = std::max<std::int64_t>(800, twips(layout.columnBoundary - layout.contentLeft));
        rightWidth = std::max<std::int64_t>(800, twips(layout.contentRight - layout.columnBoundary));
    } else {
        type = "pct";
        // The left column gets at least 30 percent and the right one the rest of 5000: a share of
        // 0.45 gives 2250 and 2750, a share of 0.2 gives 1500 and 3500.
        leftWidth = std::max<std::int64_t>(1500, clampedInteger(layout.leftFraction * 5000));
        rightWidth = 5000 - leftWidth;
    }
    const std::string total = tableStr(leftWidth + rightWidth);

    // The typical text height over both sides of all bands, leaving out unmeasured zeros. Without
    // any it stays 0, which turns off the snapping and the cap in bilingualCellXML.
    std::vector<double> heights;
    for (const BilingualPage::Band& band : layout.bands)
        for (const auto* cell : {&band.left, &band.right})
            for (const double h : cell->heights)
                if (h > 0)
                    heights.push_back(h);
    const double bandHeight = heights.empty() ? 0 : upperMedian(std::move(heights));

    std::string out = "<w:tbl><w:tblPr><w:tblW w:w=\"" + total + "\" w:type=\"" + type + "\"/>";
    if (indent != 0)
        out += "<w:tblInd w:w=\"" + tableStr(indent) + "\" w:type=\"dxa\"/>";
    out += "<w:tblLayout w:type=\"fixed\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"" + tableStr(leftWidth) +
           "\"/><w:gridCol w:w=\"" + tableStr(rightWidth) + "\"/></w:tblGrid>";
    for (std::size_t i = 0; i < layout.bands.size(); ++i) {
        const BilingualPage::Band& band = layout.bands[i];
        const bool hasNext = i + 1 < layout.bands.size();
        const double d = hasNext ? band.top - layout.bands[i + 1].top : 0;
        // A plausible step from top to top becomes the row's height, so tops at 700 and 660 give
        // 40 points. For the last band and for other steps, the gap below becomes paragraph
        // spacing instead, up to 120 points.
        const bool rhythm = hasNext && d > 6 && d < 200;
        const std::int64_t after = rhythm ? 20 : twips(std::min(band.gapBelow, 120.0));
        out += "<w:tr>";
        // A minimum, unlike the exact heights of the pair table, so longer text makes the row grow
        // instead of being cut off.
        if (rhythm)
            out += "<w:trPr><w:trHeight w:val=\"" + tableStr(twips(d)) + "\" w:hRule=\"atLeast\"/></w:trPr>";
        // A spanning band is written from its left cell alone, across both grid columns; its right
        // cell is not read for the text.
        if (band.spansColumns) {
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + total + "\" w:type=\"" + type + "\"/><w:gridSpan w:val=\"2\"/></w:tcPr>";
            out += bilingualCellXML(band.left, band.centred ? std::optional<std::string_view>("center") : std::nullopt,
                                    after, bandHeight);
            out += "</w:tc>";
        } else {
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + tableStr(leftWidth) + "\" w:type=\"" + type + "\"/></w:tcPr>";
            out += bilingualCellXML(band.left, std::nullopt, after, bandHeight) + "</w:tc>";
            out += "<w:tc><w:tcPr><w:tcW w:w=\"" + tableStr(rightWidth) + "\" w:type=\"" + type + "\"/></w:tcPr>";
            // The right column is set to the right unless a line brings its own alignment; the
            // left one has no such default.
            out += bilingualCellXML(band.right, "right", after, bandHeight) + "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    return out;
}

}  // namespace quillo::convert::DocxWriter
