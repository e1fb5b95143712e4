/*
 * Turns one block of page text into a single WordprocessingML paragraph, returned as a string.
 * paragraphXML first measures the block as a whole: size, direction, shading, rows and line pitch.
 * It then writes the runs in one of two ways, placed at tab stops for an unaligned left-to-right
 * block of two or more lines, flowing as running text otherwise. Block and line boxes count y
 * downwards, so they pass through port::bottomUp before the page's size and style spots are looked
 * up. A block without visible text gives an empty string and no paragraph at all.
 */
#include "QuilloConvert/port/PortDocxMaker.h"

#include "QuilloConvert/docx/HybridParagraphs.h"
#include "QuilloConvert/docx/Samples.h"
#include "QuilloConvert/docx/WriterHelpers.h"
#include "QuilloConvert/docx/XML.h"
#include "QuilloConvert/layout/BidiOrder.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/port/PortDocxRules.h"
#include "QuilloConvert/port/PortHelpers.h"
#include "QuilloConvert/port/PortWriting.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillo::convert::PortDocxMaker {

namespace {

using DocxWriter::twips;
using port::str;

// A blank line adds little but its joining space, and the final trim takes such spaces off both
// ends, so a block of blanks comes out empty, which paragraphXML tests for.
std::string joinedText(const std::vector<const PortLine*>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += ' ';
        text += lines[i]->text;
    }
    return foundation::unicode::trimmingBlanks(text);
}

// Negative when a gap lies between the two lines, which then fails the half-height test in rowsOf.
double overlapY(const PortLine& a, const PortLine& b)
{
    return std::min(a.bbox.y1, b.bbox.y1) - std::max(a.bbox.y0, b.bbox.y0);
}

// The block's lines top to bottom (tops more than 2 points apart), else left to right, grouped into rows.
std::vector<std::vector<const PortLine*>> rowsOf(const PortTextBlock& block)
{
    std::vector<const PortLine*> sorted;
    for (const PortLine& l : block.lines)
        sorted.push_back(&l);
    // The 2-point tolerance is no strict weak ordering, which the standard sorts demand: with tops
    // 0, 1.5 and 3 each neighbour ties, yet the first and last differ. Keep the port's own sort
    // here.
    port::stableSortBy(sorted, [](const PortLine* a, const PortLine* b) {
        if (std::abs(a->bbox.y0 - b->bbox.y0) > 2)
            return a->bbox.y0 < b->bbox.y0;
        return a->bbox.x0 < b->bbox.x0;
    });
    std::vector<std::vector<const PortLine*>> rows;
    for (const PortLine* line : sorted) {
        if (!rows.empty()) {
            // Lines are held against the row's first line, not its latest, so a staircase of
            // slightly lower lines cannot drag the row down the page. Boxes 100 to 110 and 104 to
            // 116 share 6 points, more than half of 10, and form one row.
            const PortLine& first = *rows.back().front();
            if (overlapY(*line, first) > 0.5 * std::min(line->bbox.height(), first.bbox.height())) {
                rows.back().push_back(line);
                continue;
            }
        }
        rows.push_back({line});
    }
    return rows;
}

// In a paragraph marked w:bidi, Word takes left and right in w:jc as leading and trailing. A
// right-to-left block standing at the left of the page therefore needs "right", and one at the
// right needs nothing.
std::string justification(PortAlignment alignment, bool rtl)
{
    switch (alignment) {
    case PortAlignment::left: return rtl ? "<w:jc w:val=\"right\"/>" : "";
    case PortAlignment::right: return rtl ? "" : "<w:jc w:val=\"right\"/>";
    case PortAlignment::center: return "<w:jc w:val=\"center\"/>";
    case PortAlignment::justify: return "<w:jc w:val=\"both\"/>";
    case PortAlignment::none: return rtl ? "<w:jc w:val=\"right\"/>" : "";
    }
    return {};
}

// workingWidth is stored beside its two edges and must stay their difference. Code that divides by
// it or limits with it first checks that it is above 0.
struct Measures {
    PortBBox box;
    double workingLeft, workingRight, workingWidth;
    double blockWidth() const { return box.x1 - box.x0; }
};

std::string indentation(const PortTextBlock& block, const PortParagraphFormat& format, const Measures& m, bool rtl,
                        bool shaded)
{
    // w:left means the leading side in a bidi paragraph, so the two indents change places for
    // right-to-left text.
    std::optional<double> start = rtl ? format.rightIndentPt : format.leftIndentPt;
    std::optional<double> end = rtl ? format.leftIndentPt : format.rightIndentPt;
    if (block.alignment == PortAlignment::center) {
        // Side spaces less than 4 points apart count as even, and w:jc alone centres the block.
        if (std::abs((block.leftSpace - block.rightSpace) * 0.5) < 2) {
            start.reset();
            end.reset();
        } else {
            *start *= 0.7;
            *end *= 0.7;
        }
    } else if (m.blockWidth() > 0 && m.workingWidth > 0) {
        // Caps the trailing indent so that the text keeps at least 1.35 times the block's width,
        // room for type that sets wider than on the page. With a working width of 500, a start of
        // 50 and a block of 200, room is 180, and an indent of 220 shrinks to 180.
        const double room = m.workingWidth - *start - 1.35 * m.blockWidth();
        if (room > 0)
            end = std::min(room, *end);
        else
            end.reset();
    }
    if (block.alignment == PortAlignment::center && shaded)
        return {};
    std::string attributes;
    if (start && *start > 2)
        attributes += "w:left=\"" + str(twips(*start)) + "\" ";
    if (end && *end > 2)
        attributes += "w:right=\"" + str(twips(*end)) + "\" ";
    // The test takes either sign, but a negative first-line indent is written as 0.
    if (std::abs(format.firstLineIndentPt) > 2)
        attributes += "w:firstLine=\"" + str(twips(std::max(0.0, format.firstLineIndentPt))) + "\" ";
    return attributes.empty() ? std::string() : "<w:ind " + attributes + "/>";
}

}  // namespace

// One value fewer than there are lines, in the order given. Lines side by side give values near
// zero, and a later line that stands higher gives a negative one, so callers have to filter.
std::vector<double> linePitches(std::span<const PortLine> lines)
{
    std::vector<double> pitches;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        pitches.push_back(lines[i + 1].bbox.y0 - lines[i].bbox.y0);
    return pitches;
}

// `size` is in half-points and serves only when the page knows no size at the segment's box.
std::string segmentRunProperties(const PortRows::Segment& segment, const ExtractedPage& page, int size, bool white)
{
    const std::int64_t pieceSize = DocxWriter::halfPointSize(segment.box, page.sizeSpots).value_or(size);
    return port::runProperties(DocxWriter::runStyleXML(segment.box, page.styleSpots), pieceSize, white, segment.rtl);
}

std::string paragraphXML(const PortTextBlock& block, const PortEngine::WorkingPage& working, bool detectRTL,
                         const ExtractedPage& page, double pageHeight)
{
    std::vector<const PortLine*> all;
    for (const PortLine& l : block.lines)
        all.push_back(&l);
    const std::string text = joinedText(all);
    // A block with no lines leaves here too; the calls of front() below depend on that.
    if (text.empty())
        return {};

    const PortParagraphFormat format(block, false, {}, 0);
    const Rect firstRect = port::bottomUp(block.lines.front().bbox, pageHeight);
    // Half-points. Without a known size, 0.84 of the span height stands in, so a height of 25
    // gives about 42, or 21 points. The floor of 12 applies to this estimate alone.
    const int size = static_cast<int>(DocxWriter::halfPointSize(firstRect, page.sizeSpots)
                                          .value_or(std::max<std::int64_t>(
                                              12, clampedInteger(2 * 0.84 * block.lines.front().spanHeight))));
    const bool rtl = detectRTL && DocxWriter::isRightToLeftText(text);
    const Measures m{block.bbox(), working.workingBBox.x0, working.workingBBox.x1,
                     working.workingBBox.x1 - working.workingBBox.x0};
    const PortShape* shading = nullptr;
    // The first shading that holds the block wins. It fills the paragraph and, when dark, turns
    // the text white.
    for (const PortShape& s : working.shadings)
        if (m.box.isInside(s.bbox, 0.75)) {
            shading = &s;
            break;
        }
    const bool white = shading && PortDocxRules::isDark(shading->color);
    const std::vector<std::vector<const PortLine*>> rows = rowsOf(block);

    // The line pitch: from the size and the tallest span, or the usual distance between line tops.
    double tallest = 0;
    for (const PortLine& l : block.lines)
        tallest = std::max(tallest, l.spanHeight);
    if (block.lines.empty())
        tallest = 11;
    // `size` is halved to get points. Size 22 and a tallest span of 12 give max(12.65, 14.64), so
    // 14.64.
    double pitch = std::max(size / 2.0 * 1.15, tallest * 1.22);
    if (block.lines.size() >= 2) {
        std::vector<double> pitches;
        // Drops the steps between lines of the same row, which would pull the median towards zero.
        for (double p : linePitches(block.lines))
            if (p > 2)
                pitches.push_back(p);
        std::sort(pitches.begin(), pitches.end());
        if (!pitches.empty()) {
            // The upper middle for an even count: of 12 and 14 it takes 14. A median outside 5 to
            // 60 points is ignored and the estimate stands.
            const double median = pitches[pitches.size() / 2];
            if (median > 5 && median < 60)
                pitch = median;
        }
    }
    double before = format.spaceBeforePt;
    // The pitch already holds some space beyond the glyphs, which would otherwise count twice. A
    // space of 10 with pitch 14.64 and tallest 12 leaves 7.36.
    if (pitch - tallest > 0)
        before -= pitch - tallest;
    before = before > 0 ? before : 0;
    std::string spacing = "<w:spacing w:before=\"" + str(twips(before)) + "\" w:after=\"0\"";
    // Both branches close the element; an extreme pitch is left out, so Word picks the line height
    // itself.
    spacing += pitch > 4 && pitch < 80 ? " w:line=\"" + str(twips(pitch)) + "\" w:lineRule=\"exact\"/>" : "/>";
    const std::string rpr =
        port::runProperties(DocxWriter::runStyleXML(firstRect, page.styleSpots), size, white, rtl);
    const std::string shd =
        shading ? "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + port::hexColour(shading->color) + "\"/>" : "";

    const DocxWriter::PageLook look{page.sizeSpots, page.styleSpots, {}, {page.glyphs, page.glyphStyles, page.rules}};
    std::string runs, properties;
    // Rows mode places pieces at tab stops measured from the left edge; a
    // right-to-left paragraph reads from the right, so it flows, marked bidi.
    if (block.alignment == PortAlignment::none && block.lines.size() >= 2 && !rtl) {
        // One paragraph line per row, its pieces placed at tab stops.
        const double offset = m.box.x0 - m.workingLeft;
        // Shared by all rows and filled while their pieces are placed, so the tabs can be written
        // only after the loop.
        port::TabStops stops;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r > 0)
                runs += "<w:r>" + rpr + "<w:br/></w:r>";
            std::vector<PortRows::Segment> pieces;
            for (const PortLine* line : rows[r])
                pieces.push_back({port::bottomUp(line->bbox, pageHeight), line->text,
                                  BidiOrder::dominantKind(line->text) == BidiOrder::Kind::rtl});
            // A row's lines are ordered by their tops first, so a piece further right can come
            // before one on its left.
            std::stable_sort(pieces.begin(), pieces.end(), [](const PortRows::Segment& a, const PortRows::Segment& b) {
                return a.box.minX() < b.box.minX();
            });
            // A piece's words in runs of their own look, when they spell its text.
            auto pieceRuns = [&](const PortRows::Segment& s) {
                TextLine words;
                const Rect area = layout::grown(s.box, 1);
                for (const PortLine* line : rows[r])
                    for (const TextWord& word : line->words)
                        if (layout::holds(area, layout::centre(word.box())))
                            words.words.push_back(word);
                // An empty string reports that the words found inside the box do not match the
                // piece's text.
                if (words.text() != s.text)
                    return std::string();
                const DocxWriter::RunBase base{DocxWriter::runStyleXML(s.box, page.styleSpots),
                                               DocxWriter::halfPointSize(s.box, page.sizeSpots).value_or(size), white,
                                               std::nullopt, s.rtl, false};
                return DocxWriter::lookRunsXML(std::span(&words, 1), base, look);
            };
            port::appendPlacedPieces(runs, pieces, m.workingLeft, m.workingRight, offset, stops,
                                     [&](const PortRows::Segment& s) { return segmentRunProperties(s, page, size, white); },
                                     pieceRuns);
        }
        // The schema fixes the order of children in w:pPr: shd, tabs, bidi, spacing, ind, jc. Both
        // branches keep to it.
        properties = shd + PortRows::tabsXML(stops.left, stops.right) + spacing;
        if (offset > 2)
            properties += "<w:ind w:left=\"" + str(twips(offset)) + "\"/>";
    } else {
        // Running text, broken only where a row ends short of the block's edge.
        properties = shd + (rtl ? "<w:bidi/>" : "") + spacing + indentation(block, format, m, rtl, shading != nullptr)
                     + justification(block.alignment, rtl);
        // A block no wider than half the working area keeps every line break between its non-blank
        // rows.
        const bool narrow = m.workingWidth > 0 && m.blockWidth() / m.workingWidth <= 0.5;
        const DocxWriter::RunBase base{DocxWriter::runStyleXML(firstRect, page.styleSpots), size, white, std::nullopt, rtl, false};
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string rowText = joinedText(rows[r]);
            if (rowText.empty())
                continue;
            // The row's words in runs of their own look, when they spell its text.
            std::vector<TextLine> wordLines;
            std::string spelled;
            for (const PortLine* line : rows[r]) {
                wordLines.push_back({line->words, std::nullopt});
                spelled += (spelled.empty() ? "" : " ") + wordLines.back().text();
            }
            if (spelled == rowText) {
                DocxWriter::RunBase rowBase = base;
                // Rows after the first open with a space, since without a break two rows would run
                // their words together.
                rowBase.leadingSpace = r > 0;
                runs += DocxWriter::lookRunsXML(wordLines, rowBase, look);
            } else {
                runs += "<w:r>" + rpr + "<w:t xml:space=\"preserve\">" + XML::escape(r > 0 ? " " + rowText : rowText)
                        + "</w:t></w:r>";
            }
            if (r + 1 == rows.size())
                continue;
            // How far the row stops short of the edge it would fill if the text had wrapped there:
            // the left edge for right-aligned text, otherwise the right.
            double ragged = block.alignment == PortAlignment::right ? m.box.x0 - rows[r].front()->bbox.x0
                                                                    : m.box.x1 - rows[r].back()->bbox.x1;
            ragged = std::abs(ragged);
            // A centred row is short by the same amount on both sides.
            if (block.alignment == PortAlignment::center)
                ragged *= 2;
            // In a block 300 wide, a row 40 short (0.13) ends with a break, while one 20 short
            // (0.07) flows on.
            if (narrow || (m.blockWidth() > 0 && ragged / m.blockWidth() > 0.1))
                runs += "<w:r>" + rpr + "<w:br/></w:r>";
        }
    }
    return "<w:p><w:pPr>" + properties + "</w:pPr>" + runs + "</w:p>";
}

}  // namespace quillo::convert::PortDocxMaker
