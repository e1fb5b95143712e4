/*
 * Turns one extracted page into tables, text blocks, margins and shadings. Data runs one way
 * through parsePage: rules and panels become shapes, characters become lines, and the classified
 * shapes give the ruled tables. The lines left over are tried as unruled tables on shaded fills,
 * and what remains becomes blocks. Work is done in top-down coordinates, while the extraction's
 * rectangles are bottom-up, so boxes are turned over on the way in, and parse turns them back for
 * its summary. The one state shared between calls is the atomic page counter.
 */
#include "QuilloConvert/port/PortEngine.h"

#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/extraction/MuRaw.h"
#include "QuilloConvert/layout/BidiOrder.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/port/PortHelpers.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <utility>

namespace quillo::convert::PortEngine {

namespace {

// Relaxed order is enough because the number stands alone: no other data is published through it.
std::atomic<std::int64_t> parsedPages{0};

using port::bottomUp;
using port::topDown;

bool overlapsPositively(const PortBBox& a, const PortBBox& b)
{
    // An intersection may come back inverted, so both extents are tested. Boxes that only touch
    // give an extent of 0 and do not count.
    const PortBBox c = a.intersection(b);
    return c.width() > 0 && c.height() > 0;
}

std::string_view trimmedOfSpacesAndTabs(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    // Past this test at least one character is neither space nor tab, so the search from the end
    // below always finds a position.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The index of the page text line whose words overlap the box most (a
// strictly larger area replaces the best); −1 when none overlaps.
std::int64_t sourceIndex(const Rect& box, std::span<const Rect> wordBoxes)
{
    std::int64_t best = -1;
    double bestArea = 0;
    for (std::size_t i = 0; i < wordBoxes.size(); ++i) {
        const Rect& w = wordBoxes[i];
        const double width = std::min(w.maxX(), box.maxX()) - std::max(w.minX(), box.minX());
        const double height = std::min(w.maxY(), box.maxY()) - std::max(w.minY(), box.minY());
        // Both extents must be checked before multiplying: a box apart on both axes, say by −10
        // and −5, would otherwise score an area of 50.
        if (width < 0 || height < 0)
            continue;
        // The best area starts at 0 and must be beaten strictly, so boxes that merely touch never
        // match and a tie keeps the earlier line.
        if (width * height > bestArea) {
            bestArea = width * height;
            best = static_cast<std::int64_t>(i);
        }
    }
    return best;
}

// Rebuilds the raw lines as PortLines. The word boxes stay bottom-up, like the characters, so the
// two can be compared directly; only the finished line's box is turned over.
std::vector<PortLine> portLines(const ExtractedPage& page, std::span<const TextLine> textLines)
{
    const double h = page.size.height;
    std::vector<Rect> wordBoxes;
    for (const TextLine& line : textLines) {
        std::vector<Rect> boxes;
        for (const TextWord& w : line.words)
            boxes.push_back(w.box());
        // One box is pushed for each text line, so a position in wordBoxes is also a position in
        // textLines. Skipping a line here would shift every later sourceIndex.
        wordBoxes.push_back(TextGrouping::unionBox(boxes));
    }

    std::vector<PortLine> lines;
    for (const MuRaw::Block& block : MuRaw::lines(page).blocks)
        for (const MuRaw::Line& raw : block.lines) {
            std::vector<MuRaw::Char> visible;
            std::optional<Rect> inkBox;
            for (const MuRaw::Span& span : raw.spans)
                for (const MuRaw::Char& c : span.chars) {
                    if (c.hidden)
                        continue;
                    visible.push_back(c);
                    // Blanks stay in the character list, where they help to part words, but do not
                    // stretch the ink box: trailing spaces would make a line look wider than its
                    // print.
                    if (!TextGrouping::isWhitespace(c.c))
                        inkBox = inkBox ? inkBox->unionWith(c.bbox) : c.bbox.standardized();
                }
            // No ink box means the line held only hidden or blank characters, and it yields no
            // PortLine.
            if (!inkBox)
                continue;

            std::vector<ExtractedChar> chars;
            for (const MuRaw::Char& c : BidiOrder::readingOrder(visible))
                chars.push_back({c.c, c.bbox});
            // The line's characters are wrapped as a small page of their own so that the ordinary
            // text grouping can find the words. It may return several groups, which are joined
            // with one space below.
            const ExtractedPage lineRecord(page.index, page.size, std::move(chars), {}, {}, TextSource::none);
            std::string text;
            std::vector<TextWord> words;
            bool first = true;
            for (const TextLine& grouped : TextGrouping::lines(lineRecord)) {
                if (!std::exchange(first, false))
                    text += ' ';
                text += grouped.text();
                words.insert(words.end(), grouped.words.begin(), grouped.words.end());
            }
            if (trimmedOfSpacesAndTabs(text).empty())
                continue;

            PortLine line;
            line.bbox = topDown(*inkBox, h);
            line.spanHeight = std::max(1.0, raw.spanHeight());
            line.text = std::move(text);
            // The bottom-up ink box is passed here, not line.bbox, because wordBoxes have not been
            // turned over.
            line.sourceIndex = sourceIndex(*inkBox, wordBoxes);
            line.words = std::move(words);
            lines.push_back(std::move(line));
        }
    return lines;
}

// Rules become strokes and coloured panels become fills. Their types stay undefined until
// PortShape::classify has looked at them.
std::vector<PortShape> pageShapes(const ExtractedPage& page)
{
    const double h = page.size.height;
    std::vector<PortShape> shapes;
    for (const RuleSegment& rule : page.rules) {
        const Rect& r = rule.rect;
        // A rule's thickness is its shorter side, but at least 0.4 points, so a hairline still has
        // a width.
        const double w = std::max(0.4, std::min(layout::width(r), layout::height(r)));
        PortBBox box = topDown(r, h);
        // Nearly flat boxes are opened to the stroke's width, since a box without area is never
        // inside another. A rule from y 100 to 100.1 has width 0.4 and becomes 100 to 100.4; the
        // top or left edge stays put.
        if (box.y1 - box.y0 < 0.2)
            box.y1 = box.y0 + w;
        if (box.x1 - box.x0 < 0.2)
            box.x1 = box.x0 + w;
        shapes.push_back({PortShape::Kind::stroke, box, 0, w, PortRectType::undefined});
    }
    // A panel whose hex string gives no value gets colour 0.
    for (const ColourPanel& panel : page.colourPanels)
        shapes.push_back({PortShape::Kind::fill, topDown(panel.rect, h), hexColourValue(panel.hex).value_or(0), 0,
                          PortRectType::undefined});
    return shapes;
}

void printShapeCounts(std::size_t shapeCount, std::span<const PortShape> cleaned)
{
    std::vector<PortShape> strokes, borderLike;
    for (const PortShape& s : cleaned)
        if (s.kind == PortShape::Kind::stroke) {
            strokes.push_back(s);
            // Undefined strokes are counted as border-like too, because the classifier may leave a
            // stroke without a type.
            if (s.potentialType == PortRectType::border || s.potentialType == PortRectType::undefined)
                borderLike.push_back(s);
        }
    std::vector<std::size_t> sizes;
    for (const auto& group : PortShape::clusters(borderLike, 0.5, 0.5))
        sizes.push_back(group.size());
    // Largest groups first, since only the first four sizes are printed.
    std::stable_sort(sizes.begin(), sizes.end(), std::greater<>());
    std::string line = "  [port] shapes " + std::to_string(shapeCount) + " cleaned " + std::to_string(cleaned.size())
                       + " strokes " + std::to_string(strokes.size()) + " border-like "
                       + std::to_string(borderLike.size()) + " groups [";
    for (std::size_t i = 0; i < std::min<std::size_t>(4, sizes.size()); ++i)
        line += (i ? ", " : "") + std::to_string(sizes[i]);
    line += "]\n";
    diagnostics::print(line);
}

bool insideAny(const PortBBox& box, std::span<const PortBBox> boxes)
{
    // The 0.75 matches isInsideTable, so both tests agree on which lines belong to a table.
    return std::any_of(boxes.begin(), boxes.end(), [&](const PortBBox& b) { return box.isInside(b, 0.75); });
}

// Left and right follow the content's edges, with one point to spare on the right; top and bottom
// take half the free space. Each is held to 0 … 72. On a page 595 by 842 with content reaching x
// 540 and y 800, the right margin is 54 and the bottom 21. Content past the page edge gives 0.
Margins margins(const PortBBox& content, double w, double h)
{
    return {std::clamp(content.x0, 0.0, 72.0), std::clamp(w - content.x1 - 1, 0.0, 72.0),
            content.y0 <= 0 ? 0 : std::min(content.y0 / 2, 72.0),
            h - content.y1 <= 0 ? 0 : std::min((h - content.y1) / 2, 72.0)};
}

}  // namespace

WorkingPage parsePage(const ExtractedPage& page)
{
    parsedPages.fetch_add(1, std::memory_order_relaxed);
    const double w = page.size.width, h = page.size.height;
    WorkingPage result;
    result.height = h;

    // Shapes, text lines and port lines come first: the classifier needs the line boxes, and
    // portLines needs textLines for its source indices.
    const std::vector<PortShape> shapes = pageShapes(page);
    result.textLines = TextGrouping::lines(page);
    result.portLines = portLines(page, result.textLines);

    std::vector<PortBBox> lineBoxes;
    for (const PortLine& l : result.portLines)
        lineBoxes.push_back(l.bbox);
    const std::vector<PortShape> cleaned = PortShape::classify(shapes, lineBoxes, {0, 0, w, h}, 6, 2);
    if (diagnostics::isSet("QUILLO_PORT_DEBUG"))
        printShapeCounts(shapes.size(), cleaned);

    result.lattice = PortTableStructure::latticeTables(cleaned, 0.5, 2, 6);
    // Boxes and lines that hold no text (a chart's bars, a diagram, a pie's
    // straight edges) are a drawing, not a table: no cell is written for them.
    std::erase_if(result.lattice, [&](const PortTableStructure& t) {
        // The table is passed as a list of one, so it survives if at least one line lies 75 %
        // inside it.
        return std::none_of(result.portLines.begin(), result.portLines.end(),
                            [&](const PortLine& l) { return isInsideTable(l, {&t, 1}); });
    });
    std::vector<PortBBox> latticeBoxes;
    for (const PortTableStructure& t : result.lattice)
        latticeBoxes.push_back(t.bbox());

    // Lines and strokes inside a ruled table are withheld from the unruled search, so the same
    // content is not built into a second table.
    std::vector<PortLine> freeLines;
    for (const PortLine& l : result.portLines)
        if (!insideAny(l.bbox, latticeBoxes))
            freeLines.push_back(l);
    std::vector<PortShape> freeStrokes;
    for (const PortShape& s : cleaned) {
        // Shadings are kept even inside ruled tables. They serve as candidate regions below and
        // are also handed on in the result.
        if (s.kind == PortShape::Kind::fill && s.potentialType == PortRectType::shading)
            result.shadings.push_back(s);
        if (s.kind == PortShape::Kind::stroke && !insideAny(s.bbox, latticeBoxes))
            freeStrokes.push_back(s);
    }

    // Unruled tables: the lines lying on one shading, kept when the grid is plausible.
    std::set<std::size_t> usedLines;
    // A shading becomes a table only if it passes each test in turn. A rejected one leaves its
    // lines unmarked, so they are still free to become paragraphs.
    for (const PortShape& shading : result.shadings) {
        std::vector<PortLine> regionLines;
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < freeLines.size(); ++i)
            if (overlapsPositively(freeLines[i].bbox, shading.bbox)) {
                regionLines.push_back(freeLines[i]);
                indices.push_back(i);
            }
        // A single line cannot show a grid.
        if (regionLines.size() < 2)
            continue;
        std::optional<PortTableStructure> table =
            PortTableStructure::streamTable(regionLines, freeStrokes, result.shadings, {0, 0, w, h});
        if (!table)
            continue;
        std::size_t anchors = 0;
        for (const auto& row : table->cells)
            anchors += std::count_if(row.begin(), row.end(),
                                     [](const PortCellStructure& c) { return c.mergedCells.isAnchor(); });
        const PortBBox box = table->bbox();
        std::size_t covered = 0;
        // Coverage is counted over all the page's lines, not just the region's, and half of a
        // line's area inside the table is enough.
        for (const PortLine& l : result.portLines)
            if (l.bbox.isInside(box, 0.5))
                ++covered;
        // The grid needs at least 4 anchor cells and one covered line for every three of them.
        // With 12 anchors, 4 lines pass (12 is not below 12) and 3 fail (9 is below 12).
        if (3 * covered < anchors || anchors < 4)
            continue;
        result.stream.push_back(std::move(*table));
        usedLines.insert(indices.begin(), indices.end());
    }

    std::vector<PortLine> blockLines;
    // Both tests are needed: usedLines holds lines that touched an accepted shading but may stick
    // out of its table, while the second catches lines inside a table that were not in its region.
    // This must wait until all unruled tables are known.
    for (std::size_t i = 0; i < freeLines.size(); ++i)
        if (!usedLines.contains(i) && !isInsideTable(freeLines[i], result.stream))
            blockLines.push_back(freeLines[i]);

    // Table text and cleaned shapes count as content too, so the margins leave room for tables and
    // drawings as well as paragraphs.
    std::optional<PortBBox> content;
    for (const PortLine& l : result.portLines)
        content = content ? content->unionWith(l.bbox) : l.bbox;
    for (const PortShape& s : cleaned)
        content = content ? content->unionWith(s.bbox) : s.bbox;
    result.margins = content ? margins(*content, w, h) : Margins{72, 72, 72, 72};
    result.workingBBox = {result.margins.left, result.margins.top, w - result.margins.right, h - result.margins.bottom};

    // Columns are found before lines join into blocks, so that the lines of
    // two columns that share a row stay apart, each column read top down.
    for (const auto& piece : PortTextBlock::columnPieces(std::move(blockLines)))
        for (PortTextBlock& block : PortTextBlock::blocks(piece, 1.5))
            result.blocks.push_back(std::move(block));
    // Alignment and the spaces above are measured against the working box, so the margins must be
    // settled before this point.
    for (PortTextBlock& block : result.blocks)
        block.align(result.workingBBox.x0, result.workingBBox.x1, 5, 1, 1, 2);
    PortTextBlock::setBeforeSpaces(result.blocks, result.workingBBox.y0, result.workingBBox.y1);
    return result;
}

std::int64_t pagesParsed() { return parsedPages.load(std::memory_order_relaxed); }

bool isInsideTable(const PortLine& line, std::span<const PortTableStructure> tables)
{
    // An empty table list gives false, and so does a line whose box has no area.
    return std::any_of(tables.begin(), tables.end(),
                       [&](const PortTableStructure& t) { return line.bbox.isInside(t.bbox(), 0.75); });
}

// The column count is read from the first row. Only anchor cells are listed, so a merged area
// appears once, with its spans and its whole merged box.
PortParsedTable::PortParsedTable(const PortTableStructure& table, double pageHeight)
    : box(bottomUp(table.bbox(), pageHeight))
    , rows(static_cast<int>(table.cells.size()))
    , cols(table.cells.empty() ? 0 : static_cast<int>(table.cells.front().size()))
{
    for (std::size_t r = 0; r < table.cells.size(); ++r)
        for (std::size_t c = 0; c < table.cells[r].size(); ++c) {
            const PortCellStructure& cell = table.cells[r][c];
            if (!cell.mergedCells.isAnchor())
                continue;
            std::optional<std::string> shading;
            if (cell.shading) {
                char hex[16];
                // Zero padding keeps six digits for small values: 0xFF is written as "0000FF".
                std::snprintf(hex, sizeof hex, "%06llX", static_cast<unsigned long long>(cell.shading->color));
                shading = hex;
            }
            cells.push_back({static_cast<int>(r), static_cast<int>(c), cell.mergedCells.rows, cell.mergedCells.cols,
                             bottomUp(cell.mergedBBox, pageHeight), shading});
        }
}

// Runs the full parsePage, so each call also raises the pagesParsed count. Boxes are turned back
// to bottom-up with the height the working page carries.
ParsedPage parse(const ExtractedPage& page)
{
    const WorkingPage working = parsePage(page);
    ParsedPage parsed;
    for (const PortTableStructure& t : working.lattice)
        parsed.latticeTables.emplace_back(t, working.height);
    for (const PortTableStructure& t : working.stream)
        parsed.streamTables.emplace_back(t, working.height);
    for (const PortTextBlock& block : working.blocks)
        parsed.blocks.push_back({bottomUp(block.bbox(), working.height), static_cast<int>(block.lines.size()),
                                 std::string(caseName(block.alignment)), block.beforeSpace, block.firstLineSpace});
    return parsed;
}

}  // namespace quillo::convert::PortEngine
