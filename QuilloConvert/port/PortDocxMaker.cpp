/*
 * Turns parsed pages into the body XML of a word-processing document, written out page by page.
 * document and streamedDocument differ in where a page and its pictures come from: each gives body
 * a maker that loads and parses one page, and makers may run side by side while the results are
 * written in page order. The drawing ids, the margins held back for the section break and the text
 * buffer belong to the writing side, so the makers share none of them. pageBody brings the blocks
 * and tables of one page into a single vertical order and measures the gaps between them.
 */
#include "QuilloConvert/port/PortDocxMaker.h"

#include "QuilloConvert/port/PortDocxRules.h"
#include "QuilloConvert/port/PortWriting.h"
#include "platform/concurrency/ParallelFor.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <variant>

namespace quillo::convert::PortDocxMaker {

namespace {

using DocxWriter::twips;
using port::str;

// A paragraph only 14 twentieths of a point (0.7 pt) high, written when a page ends in a table.
constexpr std::string_view kTrailingParagraph =
    "<w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"14\" w:lineRule=\"exact\"/></w:pPr></w:p>";

using Item = std::variant<const PortTextBlock*, const PortTableStructure*>;

bool hasShadedCell(const PortTableStructure& table)
{
    for (const auto& row : table.cells)
        for (const PortCellStructure& cell : row)
            if (cell.shading)
                return true;
    return false;
}

}  // namespace

std::string pageBody(const ExtractedPage& page, bool detectRTL, DocxWriter::DrawingIds& ids)
{
    return pageBody(page, PortEngine::parsePage(page), detectRTL, ids);
}

std::string pageBody(const ExtractedPage& page, const PortEngine::WorkingPage& working, bool detectRTL,
                     DocxWriter::DrawingIds& ids)
{
    const double height = working.height;
    UsedWords used;

    // Blocks, ruled and unruled tables keyed by their top edge; a tall,
    // narrow shaded unruled table floats in a frame instead.
    std::vector<std::pair<double, Item>> items;
    // Written ahead of everything else on the page, so these tables also come first in filling the
    // shared set of used words.
    std::vector<const PortTableStructure*> floating;
    // Blocks come column by column: each keeps its place after the blocks
    // read before it, however high it stands, and tables go in by their top.
    double readTop = -std::numeric_limits<double>::max();
    for (const PortTextBlock& block : working.blocks) {
        // Blocks at 100, 400 and then 50 in the next column get the keys 100, 400 and 400. A table
        // at 200 lands between the first two, and the third block still follows the second.
        readTop = std::max(readTop, block.bbox().y0);
        items.emplace_back(readTop, &block);
    }
    for (const PortTableStructure& table : working.lattice)
        items.emplace_back(table.bbox().y0, &table);
    for (const PortTableStructure& table : working.stream) {
        const PortBBox box = table.bbox();
        if (hasShadedCell(table) && box.height() >= PortConstants::floatingTableHeight * height
            && box.width() <= (working.workingBBox.x1 + working.margins.right) * PortConstants::floatingTableWidth)
            floating.push_back(&table);
        else
            items.emplace_back(box.y0, &table);
    }
    // At equal keys the stable sort keeps the order of insertion: blocks, then ruled tables, then
    // unruled ones. Blocks that share a running key rely on this to stay in reading order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::string out;
    for (std::size_t k = 0; k < floating.size(); ++k) {
        const std::string content = tableXML(*floating[k], working, page, used, height);
        if (content.empty())
            continue;
        const PortBBox box = floating[k]->bbox();
        // Built from the page index and the place in floating, not from a running count of frames
        // written, so an empty table that is skipped does not shift the others.
        const std::int64_t stacking =
            page.index * PortConstants::frameIdsPerPage + PortConstants::frameIdBase + static_cast<std::int64_t>(k);
        out += DocxWriter::kHolderParagraphOpening;
        out += DocxWriter::tableFrameXML(content, stacking, port::bottomUp(box, height), page.size.height, ids);
        out += "</w:p>";
    }

    double bottom = working.workingBBox.y0;
    bool previousWasTable = false;
    for (const auto& [key, item] : items) {
        const auto* shown = std::get_if<const PortTextBlock*>(&item);
        // The gap of a block is measured from its own top, not from its sort key. A block at 50
        // after one that ended at 420 would give -370, which is cut to 0.
        const double top = shown ? (*shown)->bbox().y0 : key;
        const double gap = top - bottom > 0 ? top - bottom : 0;
        if (const auto* table = std::get_if<const PortTableStructure*>(&item)) {
            // Two tables in a row get a paragraph between them whatever the gap, because Word
            // joins tables that directly follow each other. Otherwise only a gap above the limit
            // gets one; it carries the distance as its space before.
            if (previousWasTable || gap > PortConstants::tableSpacerGap)
                out += "<w:p><w:pPr><w:spacing w:before=\"" + str(twips(gap))
                       + "\" w:after=\"0\" w:line=\"14\" w:lineRule=\"exact\"/></w:pPr></w:p>";
            out += tableXML(**table, working, page, used, height);
            bottom = (*table)->cells.empty() ? 0 : (*table)->bbox().y1;
            previousWasTable = true;
        } else {
            // A copy, because the parse is const and the space before depends on what was written
            // ahead of the block.
            PortTextBlock block = *std::get<const PortTextBlock*>(item);
            block.beforeSpace = gap;
            out += paragraphXML(block, working, detectRTL, page, height);
            bottom = block.bbox().y1;
            previousWasTable = false;
        }
    }
    if (previousWasTable)
        out += kTrailingParagraph;
    return out;
}

namespace {

// One page on its way: the page and its pictures (held here when streamed,
// else the document's and the image map's), and its parse.
struct ParsedPage {
    // Held by pointer so that the page keeps its address when the struct is moved from maker to
    // writer; `page` points at it.
    std::unique_ptr<const ExtractedPage> streamed;
    const ExtractedPage* page = nullptr;
    std::vector<ImageRegions::Extracted> streamedPictures;
    const std::vector<ImageRegions::Extracted>* mapped = nullptr;
    PortEngine::WorkingPage working;

    // The address is worked out on each call: a stored pointer to streamedPictures would go stale
    // when the struct is moved.
    const std::vector<ImageRegions::Extracted>* pictures() const { return streamed ? &streamedPictures : mapped; }
};

// The body over `count` pages, page i (with its pictures) made by `make`,
// handed to `out` a page at a time.
void body(BodyOut& out, std::size_t count, bool detectRTL, const PageProgress& onPage, unsigned helpers,
          const std::function<ParsedPage(std::size_t i, unsigned worker)>& make)
{
    out.write(DocxWriter::kDocumentOpening);
    DocxWriter::DrawingIds ids;
    // Empty until the first page is written, which is also how a document without pages is
    // recognised at the end.
    std::optional<PortEngine::Margins> previousMargins;
    Size previousSize;
    std::string text;
    // Pages are parsed side by side and written in order: one parse serves
    // the body, this section's margins and the final section.
    concurrency::parallelInOrder(
        count, helpers, 4 * (helpers + 1), make,
        [&](std::size_t i, ParsedPage parsed) {
            const ExtractedPage& page = *parsed.page;
            const PortEngine::WorkingPage& working = parsed.working;
            text.clear();
            // In WordprocessingML the paragraph that carries the section properties ends the
            // section, so each page first closes the one before it. With three pages the breaks
            // stand ahead of the second and the third, and the third page's section closes the
            // body with its own bottom margin.
            if (previousMargins) {
                // Every section but the last ends 4 points above its page's edge.
                PortEngine::Margins margins = *previousMargins;
                margins.bottom = PortConstants::sectionBottomMargin;
                text += "<w:p><w:pPr>" + DocxWriter::sectionXML(previousSize.width, previousSize.height, false, margins)
                        + "</w:pPr></w:p>";
            }
            if (const auto* pictures = parsed.pictures(); pictures && !pictures->empty()) {
                text += DocxWriter::kHolderParagraphOpening;
                for (const ImageRegions::Extracted& picture : *pictures)
                    text += DocxWriter::pictureAnchorXML(out.place(picture), picture, page.size.height, ids,
                                                         !DocxWriter::carriesText(picture, page));
                text += "</w:p>";
            }
            text += pageBody(page, working, detectRTL, ids);
            out.write(text);
            previousMargins = working.margins;
            previousSize = page.size;
            if (onPage)
                onPage(static_cast<int>(i + 1), static_cast<int>(count));
        });
    // A document without pages still gets a section, with margins of 72 points, one inch.
    if (previousMargins)
        out.write(DocxWriter::sectionXML(previousSize.width, previousSize.height, false, *previousMargins));
    else
        out.write(DocxWriter::sectionXML(0, 0, true, PortEngine::Margins{72, 72, 72, 72}));
    out.write(DocxWriter::kDocumentClosing);
}

}  // namespace

void document(BodyOut& out, const ExtractedDocument& document, bool detectRTL, const ImageMap& images,
              const PageProgress& onPage, unsigned helpers)
{
    // The maker can run for several pages at once, so it only reads document and images. The
    // pointers it stores stay good because both outlive the call to body.
    body(out, document.pages.size(), detectRTL, onPage, helpers, [&](std::size_t i, unsigned) {
        ParsedPage parsed;
        parsed.page = &document.pages[i];
        if (const auto found = images.find(parsed.page->index); found != images.end())
            parsed.mapped = &found->second;
        parsed.working = PortEngine::parsePage(*parsed.page);
        return parsed;
    });
}

void streamedDocument(BodyOut& out, const DocxWriter::PageStream& stream, bool detectRTL, const PageProgress& onPage,
                      unsigned helpers)
{
    body(out, stream.count, detectRTL, onPage, helpers, [&](std::size_t i, unsigned worker) {
        DocxWriter::StreamedPage made = stream.page(i, worker);
        ParsedPage parsed;
        // The page moves to its final place before it is parsed, so the parse works on the same
        // object the writer will use.
        parsed.streamed = std::make_unique<const ExtractedPage>(std::move(made.page));
        parsed.page = parsed.streamed.get();
        parsed.streamedPictures = std::move(made.pictures);
        parsed.working = PortEngine::parsePage(*parsed.page);
        return parsed;
    });
}

}  // namespace quillo::convert::PortDocxMaker
