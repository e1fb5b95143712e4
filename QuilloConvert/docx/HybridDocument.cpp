/*
 * Turns the pages of a document into the body XML of "word/document.xml" and hands it to the
 * output page by page. Builder analyses pages on several workers, each into a PagePlan that says
 * what the page holds: tables, pairs, prose, side-by-side columns or positioned lines. A second
 * step takes the plans in page order and writes them, either through the port engine or as items
 * laid out from the top down. The analysis changes no shared state; the text buffer, the drawing
 * ids and the current page's pictures belong to the writing step, so ids follow page order. Pages
 * end in a section break, except the last, whose section closes the body.
 */
#include "QuilloConvert/docx/HybridDocument.h"

#include "QuilloConvert/docx/CanvasProse.h"
#include "QuilloConvert/docx/Drawings.h"
#include "QuilloConvert/docx/HybridParagraphs.h"
#include "QuilloConvert/docx/HybridTables.h"
#include "QuilloConvert/docx/LineGrouping.h"
#include "QuilloConvert/extraction/PerWorker.h"
#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/port/PortDocxMaker.h"
#include "QuilloConvert/port/PortEngine.h"
#include "platform/concurrency/ParallelFor.h"
#include "platform/pdf/Document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <variant>

namespace quillo::convert::DocxWriter {

namespace {

using Lines = HybridAnalysis::Lines;

// A page's drawing read once: the analysis steps of one page share its
// recognised words and raster.
class OnceReadPage final : public PageImage {
public:
    OnceReadPage(const pdfdoc::Page& page, const VisionWords::Recognizer& recognizer) : m_page(page, recognizer) { }

    std::optional<std::vector<VisionWords::Word>> words() const override
    {
        // The outer optional says whether the page was asked before, the inner one is the answer.
        // A read that gave nothing is therefore remembered too and not tried again.
        if (!m_words)
            m_words = m_page.words();
        return *m_words;
    }
    std::optional<TableText::PageRaster> raster() const override
    {
        // Kept in the same two layers as the words, so a failed rendering is not repeated.
        if (!m_raster)
            m_raster = m_page.raster();
        return *m_raster;
    }
    Rect bounds() const override { return m_page.bounds(); }

private:
    RenderedPage m_page;
    // Filled from const methods without a lock. That holds because analyse makes one instance per
    // page and uses it on a single worker.
    mutable std::optional<std::optional<std::vector<VisionWords::Word>>> m_words;
    mutable std::optional<std::optional<TableText::PageRaster>> m_raster;
};

// What the page is made of, from the top down.
using Item = std::variant<std::vector<TextLine>, const DetectedTable*, const BilingualPage::Layout*, const PairRun*,
                          const ImageRegions::Extracted*>;

// Whether a ruled table is worth writing: 2 to 12 cells in its first row,
// no column narrower than 20 points.
bool isWritable(const DetectedTable& table)
{
    // The first row stands for the whole table; later rows are not counted. Two edges are needed
    // to bound even one column.
    if (table.rows.empty() || table.rows.front().size() < 2 || table.rows.front().size() > 12 ||
        table.columnEdges.size() < 2)
        return false;
    // Edges at 50, 69 and 200 give columns of 19 and 131 points, so the table is refused for the
    // first one.
    for (std::size_t i = 0; i + 1 < table.columnEdges.size(); ++i)
        if (table.columnEdges[i + 1] - table.columnEdges[i] < 20)
            return false;
    return true;
}

// The highest top and the lowest bottom of a pair row's lines (labels, then
// values); absent without lines.
std::optional<std::pair<double, double>> rowExtent(const PairRow& row)
{
    // With y upwards, the top is the largest maxY and the bottom the smallest minY. A row with
    // boxes from 700 to 688 and from 702 to 690 gives {702, 688}.
    std::optional<std::pair<double, double>> extent;
    for (const auto* side : {&row.labels, &row.values})
        for (const TextLine& line : *side) {
            const Rect box = line.box();
            extent = extent ? std::pair{std::max(extent->first, box.maxY()), std::min(extent->second, box.minY())}
                            : std::pair{box.maxY(), box.minY()};
        }
    return extent;
}

// The paragraph's own line is exactly 14 twentieths (0.7 points) high, so nearly all the distance
// comes from the "before" value put between the two halves.
const std::string kSpacerStart = "<w:p><w:pPr><w:spacing w:before=\"";
const std::string kSpacerEnd = "\" w:after=\"0\" w:line=\"14\" w:lineRule=\"exact\"/></w:pPr></w:p>";

// What the analysis of one page decided, for the writing of it.
struct PagePlan {
    // `tables` are written in the flow of the body; `anchored` ones belong to a page of positioned
    // lines and are framed, or flow among its prose blocks.
    std::vector<DetectedTable> tables, anchored;
    // Positioned lines. When these are filled from a refill or a canvas reading, the detected
    // lines are dropped, so the same text is not written twice.
    Lines canvas;
    std::optional<BilingualPage::Layout> bilingual;
    bool recognised = false;
    std::vector<PairRun> pairGroups;
    std::vector<TextLine> prose;
    std::optional<PortEngine::WorkingPage> working;  // a port page's parse
    bool port = false;
    std::string route;  // the routing's debug line, when asked for
    // Held by pointer, so the page keeps its address while the plan is moved from the worker to
    // the writing step. Null when the page lives in the document.
    std::unique_ptr<const ExtractedPage> streamed;     // the page itself, when streamed
    std::vector<ImageRegions::Extracted> pictures;     // a streamed page's pictures
};

// One conversion's state across pages. Pages are analysed side by side on
// `helpers` jobs besides the caller and written in page order.
class Builder {
public:
    // Without a recognizer from the caller, the builder makes the system's and keeps it for its
    // own lifetime. The quality comes from the stream when there is one, otherwise from the
    // document's profile.
    Builder(BodyOut& out, const HybridInput& input, const HybridAnalysis& analysis,
            const VisionWords::Recognizer* recognizer, unsigned helpers)
        : m_out(out), m_in(input), m_analysis(analysis),
          m_own(recognizer ? nullptr : VisionWords::systemRecognizer(VisionWords::kScale)),
          m_recognizer(recognizer ? *recognizer : *m_own), m_quality(input.stream ? input.stream->quality : input.document.profile().productionQuality()),
          m_helpers(helpers)
    {
    }

    // The body, handed to the output a page at a time.
    void build()
    {
        // The opening waits in the buffer and leaves with the first page, or with the closing when
        // there are no pages.
        m_text = kDocumentOpening;
        const auto& pages = m_in.document.pages;
        const PageStream* const stream = m_in.stream;
        const std::size_t count = stream ? stream->count : pages.size();
        // The last page's size and margins are needed after the loop, because its section goes at
        // the end of the body and not into a paragraph of its own.
        std::optional<Margins> lastMargins;
        Size lastSize;
        // Each worker reads the drawings from a document of its own.
        PerWorker<const pdfdoc::Document> sources(
            m_in.pdf, [&]() -> std::unique_ptr<const pdfdoc::Document> { return pdfdoc::Document::open(m_in.document.url); },
            m_helpers + 1);
        // A few pages per worker wait to be written at most: a slow page
        // (one read by recognition) holds back little.
        concurrency::parallelInOrder(
            count, m_helpers, 4 * (m_helpers + 1),
            [&](std::size_t p, unsigned worker) {
                // A streamed page is made here and goes with its plan.
                std::unique_ptr<const ExtractedPage> streamed;
                std::vector<ImageRegions::Extracted> pictures;
                if (stream) {
                    StreamedPage made = stream->page(p, worker);
                    streamed = std::make_unique<const ExtractedPage>(std::move(made.page));
                    pictures = std::move(made.pictures);
                }
                // A reference to the heap object, so it stays valid when `streamed` itself is
                // moved into the plan further down.
                const ExtractedPage& page = streamed ? *streamed : pages[p];
                auto analysed = [&](const pdfdoc::Document* pdf) {
                    // `page.index` is the page's place in the file, while `p` is its place in this
                    // conversion. If the file did not open or the index is outside it, the page is
                    // analysed without its drawing.
                    const std::int64_t index = page.index;
                    std::optional<pdfdoc::Page> pdfPage;
                    if (pdf && index >= 0 && index < pdf->pageCount())
                        pdfPage = pdf->page(static_cast<int>(index));
                    PagePlan plan = analyse(page, p, pdfPage ? &*pdfPage : nullptr);
                    // Page and pictures join the plan after the analysis and travel with it, so a
                    // streamed page is freed once it has been written.
                    plan.pictures = std::move(pictures);
                    plan.streamed = std::move(streamed);
                    return plan;
                };
                if (!stream || !stream->document)
                    return sources.with(worker, analysed);
                // The stream's own copy of the file, which has just read the page.
                std::optional<PagePlan> plan;
                // The plan is dereferenced right after this call, so `document` has to run the
                // callback before it returns.
                stream->document(worker, [&](const pdfdoc::Document& pdf) { plan = analysed(&pdf); });
                return std::move(*plan);
            },
            [&](std::size_t p, PagePlan plan) {
                // Printed here and not by the worker, so the routing lines come out in page order.
                if (!plan.route.empty()) {
                    std::fwrite(plan.route.data(), 1, plan.route.size(), stdout);
                    std::fflush(stdout);
                }
                const ExtractedPage& page = plan.streamed ? *plan.streamed : pages[p];
                // Points into the plan, which ends with this step; hence the reset after writing.
                // picturesOf reads it for streamed pages.
                m_writing = &plan.pictures;
                // Overwritten page after page, so after the loop it holds what the last page
                // returned: margins for a port page, none otherwise.
                lastMargins = write(page, p, p + 1 == count, plan);
                m_writing = nullptr;
                // Flushing after each page keeps no more than one page's XML in the buffer.
                m_out.write(m_text);
                m_text.clear();
                lastSize = page.size;
                // The callback gets a count from 1: the first of 10 pages reports (1, 10), after
                // its text has gone to the output.
                if (m_in.onPage && *m_in.onPage)
                    (*m_in.onPage)(static_cast<int>(p + 1), static_cast<int>(count));
            });
        // With no page to take a size from, the body still gets a section, at the default size.
        if (count == 0)
            m_text += sectionXML(0, 0, true, std::nullopt);
        else
            m_text += sectionXML(lastSize.width, lastSize.height, false, lastMargins);
        m_text += kDocumentClosing;
        m_out.write(m_text);
        m_text.clear();
    }

private:
    // Analyses one page, reading its drawing from `pdfPage` when there is one.
    // Runs on any worker: it reads the conversion's state and changes none.
    PagePlan analyse(const ExtractedPage& page, std::size_t p, const pdfdoc::Page* pdfPage) const
    {
        // Made on first use, so a page whose steps need no drawing is not rendered. The lambda
        // dereferences `pdfPage`, so each use below checks it first.
        std::unique_ptr<OnceReadPage> image;
        auto drawing = [&]() -> const PageImage& {
            if (!image)
                image = std::make_unique<OnceReadPage>(*pdfPage, m_recognizer);
            return *image;
        };

        // Tables and lines.
        // A text layer over a scan is read against the scan's ink.
        std::optional<TableText::PageRaster> ink;
        if (pdfPage && Tables::overPicture(page))
            ink = drawing().raster();
        // Without ink, detection works from the page's own content alone. `lines` is the text to
        // be set as pairs or prose unless a later step replaces it.
        auto [found, lines] =
            Tables::detect(page, ink ? std::optional<Tables::PageInk>({*ink, drawing().bounds()}) : std::nullopt);
        std::vector<DetectedTable> tables, anchored;
        Lines canvas;
        // A layer recognition confirms keeps its text: recognition never
        // stands in for characters the file holds.
        const bool keepsLayer = !found.empty() && pdfPage && m_analysis.keepsItsLayer
                                && m_analysis.keepsItsLayer(page, drawing(), m_quality);
        if (!found.empty() && pdfPage && !keepsLayer) {
            // Refilling may hand back positioned lines as well. Then the page becomes a canvas:
            // its tables are anchored and the detected lines dropped. Otherwise the tables stay in
            // the flow beside the detected lines.
            auto refilled = m_analysis.refillTables(std::move(found), page, drawing());
            std::vector<DetectedTable> kept;
            for (DetectedTable& table : refilled.tables)
                if (isWritable(table))
                    kept.push_back(std::move(table));
            if (!refilled.lines.empty()) {
                canvas = std::move(refilled.lines);
                anchored = std::move(kept);
                lines.clear();
            } else {
                tables = std::move(kept);
            }
        } else {
            // Reached when nothing was found, when the page has no drawing, or when it keeps its
            // layer. These tables are not put through isWritable.
            tables = std::move(found);
        }
        lines = TextGrouping::repairLineBreaks(std::move(lines));

        // Line colours from the colour samples.
        if (!page.colourSpots.empty())
            for (TextLine& line : lines) {
                // The box is grown by 3 points so that a sample just off the line still counts.
                // The first sample inside wins, and a line without one loses its earlier colour.
                // On a page with no samples the lines keep the colours they came with.
                const Rect area = layout::grown(line.box(), 3);
                line.colourHex.reset();
                for (const ColourSpot& spot : page.colourSpots)
                    if (layout::holds(area, spot.point)) {
                        line.colourHex = spot.hex;
                        break;
                    }
            }

        // Canvas, side-by-side columns, a page read from its rendering.
        std::optional<BilingualPage::Layout> bilingual;
        // Tried just when no table was found. A canvas replaces the lines; failing that, the page
        // may be set as side-by-side columns.
        if (tables.empty() && canvas.empty() && anchored.empty() && pdfPage) {
            if (auto lines2 = m_analysis.canvasTable(page, drawing(), m_quality)) {
                canvas = std::move(*lines2);
                lines.clear();
            } else {
                bilingual = m_analysis.bilingualLayout(page, drawing());
            }
        }
        bool recognised = false;
        // Nothing has been found to write as lines, tables or a canvas, so the page's drawing is
        // the last source of text.
        if (canvas.empty() && lines.empty() && tables.empty() && anchored.empty() && pdfPage) {
            if (auto read = m_analysis.imagePageLines(page, drawing())) {
                canvas = std::move(*read);
                recognised = true;
            }
        }

        // A page written as positioned lines (a scan, a canvas) keeps the
        // tables its recognised words set out in aligned columns.
        if (!canvas.empty() && tables.empty() && anchored.empty() && pdfPage) {
            std::vector<DetectedTable> aligned;
            if (const auto words = drawing().words())
            {
                const auto raster = drawing().raster();
                aligned = Tables::alignedTables(
                    *words, raster ? std::optional<Tables::PageInk>({*raster, drawing().bounds()}) : std::nullopt);
            }
            if (!aligned.empty()) {
                // The table carries these words itself, so lines centred within 2 points of its
                // box go. A table from x 100 to 300 takes lines whose middle lies between 98 and
                // 302, if their height fits too.
                std::erase_if(canvas, [&](const BilingualPage::ResolvedLine& line) {
                    const Point c{line.box.midX(), line.box.midY()};
                    return std::any_of(aligned.begin(), aligned.end(),
                                       [&](const DetectedTable& t) { return layout::holds(layout::grown(t.box, 2), c); });
                });
                anchored = std::move(aligned);
            }
        }

        // Pairs and prose.
        std::vector<PairRun> pairGroups;
        std::vector<TextLine> prose;
        // Side-by-side columns hold the page's text themselves, so the lines are not split into
        // pairs and prose as well.
        if (!bilingual)
            for (Run& run : pairRuns(lines)) {
                if (auto* pairs = std::get_if<PairRun>(&run))
                    pairGroups.push_back(std::move(*pairs));
                else
                    for (TextLine& line : std::get<ProseRun>(run).lines)
                        prose.push_back(std::move(line));
            }
        // Counts rows, not runs, since routing weighs them against single prose lines.
        std::size_t pairRows = 0;
        for (const PairRun& run : pairGroups)
            pairRows += run.rows.size();

        PagePlan plan;
        // Parses at most once. The result stays in the plan, so the writer uses the same parse
        // that routing looked at.
        auto parsed = [&]() -> const PortEngine::WorkingPage& {
            if (!plan.working)
                plan.working = PortEngine::parsePage(page);
            return *plan.working;
        };

        if (m_in.routesPagesToPort) {
            plan.port = routesToPort(page, pairRows, prose, canvas, recognised, anchored, bilingual, tables, parsed);
            if (std::getenv("QUILLO_PORT_DEBUG"))
                plan.route = "  [route] p" + std::to_string(p) + " port=" + (plan.port ? "true" : "false") +
                             " canvas=" + std::to_string(canvas.size()) + " pairs=" + std::to_string(pairRows) +
                             " free=0 anchored=" + std::to_string(anchored.size()) + " bilingual=" +
                             (bilingual ? "true" : "false") + " tables=" + std::to_string(tables.size()) +
                             " production=" + std::string(rawValue(m_quality)) + "\n";
        }
        // Routing can choose the port engine before it needs the parse, but writing a port page
        // dereferences it, so it is made here at the latest.
        if (plan.port)
            parsed();
        plan.tables = std::move(tables);
        plan.anchored = std::move(anchored);
        plan.canvas = std::move(canvas);
        plan.bilingual = std::move(bilingual);
        plan.recognised = recognised;
        plan.pairGroups = std::move(pairGroups);
        plan.prose = std::move(prose);
        return plan;
    }

    // Writes one analysed page; returns its section's margins (a port page's) or none.
    std::optional<Margins> write(const ExtractedPage& page, std::size_t p, bool last, PagePlan& plan)
    {
        if (plan.port) {
            // No panels are passed, so all of the page's pictures are kept. They go into a holder
            // paragraph ahead of the port engine's text.
            writePictures(page, nullptr);
            m_text += PortDocxMaker::pageBody(page, *plan.working, m_in.detectRTL, m_ids);
            const PortEngine::Margins& m = plan.working->margins;
            // Left, right and top come from the parse; the bottom is fixed at 4 points, whatever
            // the page.
            const Margins margins{m.left, m.right, m.top, 4};
            if (!last)
                sectionBreak(page, margins);
            return margins;
        }
        const std::vector<DetectedTable>& tables = plan.tables;
        const std::vector<DetectedTable>& anchored = plan.anchored;
        Lines& canvas = plan.canvas;
        const std::optional<BilingualPage::Layout>& bilingual = plan.bilingual;
        const bool recognised = plan.recognised;
        const std::vector<PairRun>& pairGroups = plan.pairGroups;
        std::vector<TextLine>& prose = plan.prose;

        const PageLook look{page.sizeSpots, page.styleSpots, page.colourPanels, {page.glyphs, page.glyphStyles, page.rules}};
        const double width = page.size.width, height = page.size.height;

        // Items from the top down.
        std::vector<std::pair<double, Item>> items;
        // Items are sorted by their top edge. They hold pointers into the plan and the page's
        // pictures, so neither may be changed until the items are written.
        if (!bilingual) {
            std::vector<std::vector<TextLine>> paragraphLines;
            if (m_in.mergeParagraphs)
                paragraphLines = paragraphs(prose, look.glyphs);
            else
                for (TextLine& line : prose)
                    paragraphLines.push_back({std::move(line)});
            // The lines come column by column: each paragraph keeps its place
            // after those read before it, however high it stands.
            double readTop = std::numeric_limits<double>::max();
            for (auto& paragraph : paragraphLines) {
                const double key = paragraph.empty() ? 0 : paragraph.front().box().maxY();
                // Paragraph tops of 700 and 300 in the left column, then 690 in the right, give
                // keys of 700, 300 and 300. The right column thus stays after the left, provided
                // the sort leaves equal keys in the order they came.
                readTop = std::min(readTop, key);
                items.emplace_back(readTop, std::move(paragraph));
            }
        }
        for (const DetectedTable& table : tables)
            items.emplace_back(table.box.maxY(), &table);
        for (const PairRun& run : pairGroups) {
            // A run is placed by its first row. One without lines gets 0, the foot of the page.
            const auto extent = run.rows.empty() ? std::nullopt : rowExtent(run.rows.front());
            items.emplace_back(extent ? extent->first : 0, &run);
        }
        if (bilingual)
            items.emplace_back(bilingual->bands.empty() ? 0 : bilingual->bands.front().top, &*bilingual);
        // Pictures clear of the text take their place among the items, in
        // the line; the others stay behind the text they carry.
        std::vector<const ImageRegions::Extracted*> inLine;
        if (canvas.empty())
            if (const auto* pictures = picturesOf(page))
                for (const ImageRegions::Extracted& picture : *pictures)
                    if (!carriesText(picture, page)) {
                        // Remembered by address, so that writePictures can leave it out and the
                        // picture is not drawn twice.
                        inLine.push_back(&picture);
                        items.emplace_back(picture.box.standardized().maxY(), &picture);
                    }
        sortByPositionDescending(items);

        // Pictures (triaged on a canvas page), the canvas and its framed tables.
        std::vector<ColourPanel> picturePanels;
        // Has to come before the canvas, because on a canvas page it fills `picturePanels`, which
        // become bands under the text.
        writePictures(page, canvas.empty() ? nullptr : &picturePanels, recognised, inLine);
        std::optional<std::vector<ProseBlock>> flowing;
        if (!canvas.empty())
            flowing = proseBlocks(canvas);
        if (flowing) {
            writeFlowing(*flowing, anchored, {page.sizeSpots, page.styleSpots, page.colourPanels}, width, height,
                         recognised);
        } else if (!canvas.empty()) {
            std::vector<ColourPanel> panels = std::move(picturePanels);
            for (ColourPanel& panel : canvasPanels(page))
                panels.push_back(std::move(panel));
            // Each page has its own stacking range. On the fourth page (p = 3) `first` is 3,000:
            // bands start at 3,500, lines at 5,000 and framed tables at 5,800, so tables lie above
            // lines and lines above bands while there are fewer than 800 lines.
            const auto first = static_cast<std::int64_t>(p) * 1000;
            m_text += canvasXML({canvas, first + 2000, panels, page.sizeSpots, page.styleSpots, page.size}, m_ids);
            if (!anchored.empty()) {
                m_text += kHolderParagraphOpening;
                for (std::size_t j = 0; j < anchored.size(); ++j)
                    m_text += tableFrameXML(gridTableXML(anchored[j], m_in.detectRTL, look),
                                            first + 2800 + static_cast<std::int64_t>(j), anchored[j].box, height, m_ids);
                m_text += "</w:p>";
            }
        }

        // `bottom` is the y where the last written item ended. It starts 14.2 points below the
        // page's top, which is the default margin of 284 twentieths.
        double bottom = height - 14.2;
        for (const auto& [key, item] : items) {
            const double gap = bottom - key;
            // A gap of up to 18 points counts as ordinary spacing. Above that, 10 points are taken
            // off and the rest is capped at 500: a gap of 40 gives 30 points, or 600 twentieths.
            // Items that overlap or stand higher have a negative gap and get none.
            const std::int64_t space = gap > 18 ? twips(std::min(gap - 10, 500.0)) : 0;
            if (const auto* paragraph = std::get_if<std::vector<TextLine>>(&item)) {
                // Spaced from its own top: one at the head of a column stands below nothing.
                const double top = paragraph->empty() ? key : paragraph->front().box().maxY();
                const double above = bottom - top;
                const std::int64_t own = above > 18 ? twips(std::min(above - 10, 500.0)) : 0;
                m_text += proseParagraphXML(*paragraph, m_in.detectRTL, own, look, width);
                // After a change of column this moves `bottom` up again. If the left column ended
                // at 250 and this paragraph ends at 650, a next one with its top at 620 is spaced
                // by 30 − 10 = 20 points.
                if (!paragraph->empty())
                    bottom = paragraph->back().box().minY();
            } else if (const auto* table = std::get_if<const DetectedTable*>(&item)) {
                bottom = (*table)->box.minY();
                if (space > 0)
                    spacer(space);
                m_text += gridTableXML(**table, m_in.detectRTL, look);
            } else if (const auto* columns = std::get_if<const BilingualPage::Layout*>(&item)) {
                // `space` is either 0 or at least 160, since a gap over 18 leaves more than 8
                // points, so this asks no more than whether there is space.
                if (space >= 41)
                    spacer(space);
                m_text += columnsTableXML(**columns);
            } else if (const auto* picture = std::get_if<const ImageRegions::Extracted*>(&item)) {
                const Rect box = (*picture)->box.standardized();
                bottom = box.minY();
                // `room` is the largest indent that keeps the picture inside both margins. On a
                // page 595 points wide, a picture 200 wide at x 400 would be indented 385.8 and is
                // held to 366.6. The max with 0 keeps the clamp's bounds in order when the picture
                // is wider than the text area.
                const double room = width - 2 * 14.2 - box.width;
                const double left = std::clamp(box.minX() - 14.2, 0.0, std::max(0.0, room));
                m_text += "<w:p><w:pPr><w:spacing w:before=\"" + std::to_string(space) + "\" w:after=\"0\"/>";
                if (left >= 1)
                    m_text += "<w:ind w:left=\"" + std::to_string(twips(left)) + "\"/>";
                m_text += "</w:pPr>";
                // The number from the output names the relationship that the run refers to.
                m_text += pictureInlineXML(m_out.place(**picture), **picture, m_ids) + "</w:p>";
            } else {
                const PairRun& run = *std::get<const PairRun*>(item);
                // The run was placed by its first row, but what follows is measured from the foot
                // of its last. A last row without lines leaves `bottom` as it was.
                if (const auto extent = run.rows.empty() ? std::nullopt : rowExtent(run.rows.back()))
                    bottom = extent->second;
                if (space > 0)
                    spacer(space);
                m_text += pairTableXML(run.rows, m_in.detectRTL, look, width);
            }
        }
        // The last page gets no break here, because build writes its section at the end of the
        // body; a break as well would add a section.
        if (!last)
            sectionBreak(page, std::nullopt);
        return std::nullopt;
    }

    // A canvas page of prose: its blocks' paragraphs in reading order, each
    // framed table among the paragraphs of the block it stands in, by height.
    void writeFlowing(std::vector<ProseBlock>& blocks, const std::vector<DetectedTable>& tables, const PageLook& look,
                      double width, double height, bool recognised)
    {
        using Entry = std::variant<std::vector<TextLine>, const DetectedTable*>;
        // One list per block, so a table is sorted among the paragraphs of its own block and
        // cannot move into a neighbour's.
        std::vector<std::vector<std::pair<double, Entry>>> entries(blocks.size());
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            std::vector<std::vector<TextLine>> paragraphLines;
            if (m_in.mergeParagraphs)
                paragraphLines = paragraphs(blocks[b].lines, {}, recognised ? kInkSizeTolerance : kFontSizeTolerance);
            else
                for (TextLine& line : blocks[b].lines)
                    paragraphLines.push_back({std::move(line)});
            // The key is read before the lines move, as std::move is only a cast until the entry
            // is built. Each paragraph needs at least one line.
            for (auto& paragraph : paragraphLines)
                entries[b].emplace_back(paragraph.front().box().maxY(), std::move(paragraph));
        }
        for (const DetectedTable& table : tables) {
            // The block it overlaps most across, of those beside it; else the
            // first block that ends below its top, else the last.
            std::optional<std::size_t> home;
            double best = 0;
            for (std::size_t b = 0; b < blocks.size(); ++b) {
                // The shared width, negative when the two stand apart. For a table from x 300 to
                // 550, a block from 40 to 290 gives −10 and one from 310 to 560 gives 240, so the
                // second is chosen. "Beside" allows 50 points above and below the block.
                const double across = std::min(blocks[b].right, table.box.maxX()) - std::max(blocks[b].left, table.box.minX());
                const bool beside = blocks[b].bottom - 50 < table.box.maxY() && table.box.minY() < blocks[b].top + 50;
                if (beside && across > best) {
                    best = across;
                    home = b;
                }
            }
            for (std::size_t b = 0; b < blocks.size() && !home; ++b)
                if (blocks[b].bottom < table.box.maxY())
                    home = b;
            // The fallback to the last block needs at least one block; with none, the unsigned
            // subtraction would wrap.
            entries[home.value_or(blocks.size() - 1)].emplace_back(table.box.maxY(), &table);
        }
        double bottom = height - 14.2;
        for (auto& block : entries) {
            // Stable, so paragraphs with equal tops stay in reading order, and a table follows a
            // paragraph of the same top because it was added later. `bottom` carries over between
            // blocks: one that starts higher than the last ended gets no space.
            std::stable_sort(block.begin(), block.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [key, entry] : block) {
                const double gap = bottom - key;
                const std::int64_t space = gap > 18 ? twips(std::min(gap - 10, 500.0)) : 0;
                if (const auto* paragraph = std::get_if<std::vector<TextLine>>(&entry)) {
                    m_text += proseParagraphXML(*paragraph, m_in.detectRTL, space, look, width);
                    bottom = paragraph->back().box().minY();
                } else {
                    const DetectedTable& table = *std::get<const DetectedTable*>(entry);
                    if (space > 0)
                        spacer(space);
                    m_text += gridTableXML(table, m_in.detectRTL, look);
                    bottom = table.box.minY();
                }
            }
        }
    }

    // Decides whether the port engine writes the page. The tests run from cheap to costly, and the
    // parse is asked for only when the others have left the question open.
    template <class Parse>
    bool routesToPort(const ExtractedPage& page, std::size_t pairRows, const std::vector<TextLine>& prose,
                      const Lines& canvas, bool recognised, const std::vector<DetectedTable>& anchored,
                      const std::optional<BilingualPage::Layout>& bilingual, const std::vector<DetectedTable>& tables,
                      Parse parsed) const
    {
        const double o = static_cast<double>(pairRows), all = o + static_cast<double>(prose.size());
        // 3 pair rows and 7 prose lines give 0.3, and the page stays here; 2 and 8 give 0.2, and
        // the tests go on. With one line or none the row count itself is the share, which also
        // avoids dividing by zero.
        const double share = all > 1 ? o / all : o;
        if (share >= 0.3 || !canvas.empty() || recognised)
            return false;
        // The port engine writes the glyphs' own text: Arabic drawn as
        // presentation forms is written here, from its letters.
        if (ArabicText::pageNeedsNormalising(page) || ArabicText::drawsPresentationForms(page))
            return false;
        // The port engine finds ruled tables again itself; one found from
        // the alignment of its text is written here.
        if (!anchored.empty() || bilingual || !tables.empty())
            return anchored.empty() && !bilingual &&
                   std::all_of(tables.begin(), tables.end(), [](const DetectedTable& t) { return t.ruled; });
        std::vector<PortLine> columns;
        for (const TextLine& line : prose) {
            const Rect box = line.box();
            PortLine portLine;
            // Each line gets the same vertical range, 0 to 1, so that just the horizontal extents
            // can separate the groups. More than one group means the prose stands in columns.
            portLine.bbox = {box.minX(), 0, box.maxX(), 1};
            portLine.spanHeight = 1;
            portLine.sourceIndex = -1;
            columns.push_back(std::move(portLine));
        }
        auto groups = PortLine::groupColumns(columns, 0);
        PortLine::sortGroupsByLeft(groups);
        if (groups.size() > 1)
            return true;
        // For prose in a single column, only a page of good quality can still go to the port
        // engine, on account of a lattice in its parse or more than one colour panel.
        if (m_quality != ProductionQuality::good)
            return false;
        if (!parsed().lattice.empty())
            return true;
        return page.colourPanels.size() > 1;
    }

    // The page's pictures in one holder paragraph. With `panels`, a canvas
    // page's: only those keepsPicture keeps, light ones becoming panels.
    // Those in `written` are written elsewhere.
    void writePictures(const ExtractedPage& page, std::vector<ColourPanel>* panels, bool recognised = false,
                       std::span<const ImageRegions::Extracted* const> written = {})
    {
        const auto* found = picturesOf(page);
        if (!found)
            return;
        std::vector<const ImageRegions::Extracted*> kept;
        // The order of the tests matters: keepsPicture can add to `panels`, so pictures written
        // elsewhere must be ruled out before it is called.
        for (const ImageRegions::Extracted& picture : *found)
            if (std::find(written.begin(), written.end(), &picture) == written.end()
                && (!panels || keepsPicture(picture, page, recognised, *panels)))
                kept.push_back(&picture);
        // `panels` may have grown even if no picture is kept. No holder paragraph is written then,
        // as it would be empty.
        if (kept.empty())
            return;
        m_text += kHolderParagraphOpening;
        for (const ImageRegions::Extracted* picture : kept) {
            // Off a canvas, text keeps clear of a picture that carries none.
            m_text += pictureAnchorXML(m_out.place(*picture), *picture, page.size.height, m_ids,
                                       !panels && !carriesText(*picture, page));
        }
        m_text += "</w:p>";
    }

    // The pictures cut out of the page being written, if any.
    const std::vector<ImageRegions::Extracted>* picturesOf(const ExtractedPage& page) const
    {
        // A streamed page's pictures are in its plan, not in the input's map, and can be reached
        // only while that page is being written.
        if (m_in.stream)
            return m_writing;
        // Looked up by the page's index in the file, not by its position in the conversion.
        const auto found = m_in.images.find(page.index);
        return found == m_in.images.end() ? nullptr : &found->second;
    }

    // `space` is in twentieths of a point, as twips returns it.
    void spacer(std::int64_t space) { m_text += kSpacerStart + std::to_string(space) + kSpacerEnd; }

    void sectionBreak(const ExtractedPage& page, const std::optional<Margins>& margins)
    {
        // In WordprocessingML a section's properties stand in its last paragraph, so this
        // describes the page just written and not the next one.
        m_text += "<w:p><w:pPr>";
        m_text += sectionXML(page.size.width, page.size.height, false, margins);
        m_text += "</w:pPr></w:p>";
    }

    // The first three members refer to the caller's objects, which have to outlive the builder.
    BodyOut& m_out;
    const HybridInput& m_in;
    const HybridAnalysis& m_analysis;
    // Must stay declared before `m_recognizer`, which is bound to it: members are initialised in
    // the order of declaration.
    const std::unique_ptr<VisionWords::Recognizer> m_own;  // the system's, when none is given
    const VisionWords::Recognizer& m_recognizer;
    const ProductionQuality m_quality;
    const unsigned m_helpers;
    // Touched by the writing step alone, like the ids and `m_writing` below, which is why none of
    // them needs a lock.
    std::string m_text;  // the page being written
    DrawingIds m_ids;
    const std::vector<ImageRegions::Extracted>* m_writing = nullptr;  // a streamed page's pictures, while it is written
};

}  // namespace

HybridAnalysis HybridAnalysis::system()
{
    // The functions are given by position, so they have to follow the order of HybridAnalysis's
    // members.
    return {
        [](std::vector<DetectedTable> tables, const ExtractedPage& page, const PageImage& image) {
            return TableText::refillTables(std::move(tables), page, image);
        },
        [](const ExtractedPage& page, const PageImage& image, ProductionQuality quality) {
            return TableText::canvasTable(page, image, quality);
        },
        [](const ExtractedPage& page, const PageImage& image) { return BilingualPage::layout(page, image); },
        [](const ExtractedPage& page, const PageImage& image) { return TableText::imagePageLines(page, image); },
        [](const ExtractedPage& page, const PageImage& image, ProductionQuality quality) {
            return TableText::keepsItsLayer(page, image, quality);
        },
    };
}

void hybridDocument(BodyOut& out, const HybridInput& input, const HybridAnalysis& analysis,
                    const VisionWords::Recognizer* recognizer, unsigned helpers)
{
    // The builder lives for this one call, and the whole body has been handed to `out` when it
    // returns.
    Builder(out, input, analysis, recognizer, helpers).build();
}

void hybridDocument(BodyOut& out, const HybridInput& input)
{
    // The analysis is a temporary that lasts until the call ends, which is long enough because the
    // builder does not outlive it. The number of helpers follows from the page count, taken from
    // the stream when there is one.
    hybridDocument(out, input, HybridAnalysis::system(), nullptr,
                   pageHelpers(input.stream ? input.stream->count : input.document.pages.size()));
}

}  // namespace quillo::convert::DocxWriter
