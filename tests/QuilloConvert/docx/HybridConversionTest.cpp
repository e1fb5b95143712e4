/*
 * Draws PDF pages whose words are known, converts them to DOCX and checks the result from several
 * sides. The package and its XML are checked directly, the routing is read from the debug lines on
 * standard output, and python-docx reads the tables back. Where LibreOffice is installed, the
 * document is also printed to PDF and its page sizes compared; the Latin pages have their words
 * scored as well. Page fixtures return the drawing together with the text or cells expected from
 * it, so the two must be changed together.
 */
#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/docx/DocxPackage.h"
#include "QuilloConvert/docx/DocxWriter.h"
#include "QuilloConvert/docx/HybridDocument.h"
#include "QuilloConvert/docx/LineGrouping.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/Columns.h"
#include "QuilloConvert/port/PortEngine.h"
#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/docx/PageFixtures.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/foundation/Json.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/vision/TextRecognition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace quillo::convert {
namespace {

namespace fs = std::filesystem;
using test::convert::CairoPage;
using test::convert::CairoStroke;
using test::convert::CairoText;
using test::docx::ScopedVariable;

// Family name and point size in one string; headings add the weight between the two.
constexpr const char* kFont = "Liberation Sans 11";

// A page drawn with its text known line by line.
struct SourcePage {
    // What gets drawn. Positions count down from the top of the page, unlike the boxes in the
    // extracted page.
    CairoPage page;
    // The words of each line in the order the printed page should read. Empty means that the
    // page's text is not scored.
    Scoring::Lines truth;
    bool layoutText = true;  // scored against pdftotext's layout mode, else its reading order
};

// Five lines of prose 18 points apart under a larger heading, with nothing that looks like a table
// or a second column.
SourcePage prosePage()
{
    SourcePage s{CairoPage({595, 842}, {}), {}};
    const char* lines[] = {"The quarterly report describes how the harbour was rebuilt after the storm.",
                           "Engineers replaced the old stone walls with concrete and steel piles.",
                           "Fishing boats returned in spring, and the market opened again in May.",
                           "Visitors may follow the new promenade as far as the lighthouse.",
                           "The council thanks every volunteer who helped during the long winter."};
    for (int i = 0; i < 5; ++i) {
        s.page.texts.push_back({lines[i], kFont, {72, 90 + 18.0 * i}});
        s.truth.push_back(Scoring::Lines::value_type{});
        std::istringstream w(lines[i]);
        for (std::string word; w >> word;)
            s.truth.back().push_back(word);
    }
    s.page.texts.push_back({"Harbour Report", "Liberation Sans Bold 20", {72, 36}});
    // The heading is drawn last but stands at y 36, above the first line at 90, so its words go to
    // the front of the expected text as one line.
    s.truth.insert(s.truth.begin(), {"Harbour", "Report"});
    return s;
}

// Three rows of three ruled cells under a heading, the first row's
// first two cells merged.
SourcePage tablePage()
{
    SourcePage s{CairoPage({612, 792}, {}), {}};
    s.page.texts.push_back({"Stock list", "Liberation Sans Bold 14", {72, 60}});
    s.truth.push_back({"Stock", "list"});
    // Column edges and row edges. Cell c of row r lies between xs[c] and xs[c + 1], and between
    // ys[r] and ys[r + 1].
    const double xs[] = {72, 252, 402, 540}, ys[] = {100, 130, 160, 190};
    for (const double y : ys)
        s.page.strokes.push_back({{{72, y}, {540, y}}});
    // The second vertical rule starts at 130 instead of 100. Without a rule between them in the
    // first row, the first two cells are one cell from 72 to 402.
    for (int c = 0; c < 4; ++c)
        s.page.strokes.push_back({{{xs[c], c == 1 ? 130.0 : 100.0}, {xs[c], 190}}});
    // The first row has only two texts because its first cell spans two columns.
    const std::vector<std::vector<std::string>> rows{{"Item and description", "Count"},
                                                     {"Rope", "Coils", "12"},
                                                     {"Anchor", "Pieces", "3"}};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        s.truth.emplace_back();
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            // "Count" is the second text of its row but belongs in the third column, so it starts
            // from 402 and not from 252, where the merged cell is still open.
            const double x = r == 0 && c == 1 ? xs[2] : xs[c];
            s.page.texts.push_back({rows[r][c], kFont, {x + 6, ys[r] + 8}});
            std::istringstream w(rows[r][c]);
            for (std::string word; w >> word;)
                s.truth.back().push_back(word);
        }
    }
    return s;
}

// Label/value rows between sentences that run across both columns, as on a
// real form, so that no gutter divides labels from values.
SourcePage formPage()
{
    SourcePage s{CairoPage({595, 842}, {}), {}};
    // Adds a full-width line to the drawing and its words to the expected text, so the two cannot
    // drift apart.
    auto sentence = [&](const std::string& text, double y) {
        s.page.texts.push_back({text, kFont, {72, y}});
        s.truth.emplace_back();
        std::istringstream w(text);
        for (std::string word; w >> word;)
            s.truth.back().push_back(word);
    };
    sentence("Mooring application for the summer season at the harbour, please print clearly", 50);
    const std::vector<std::pair<std::string, std::string>> rows{
        {"Name", "Alice Smith"}, {"Date of birth", "12 May 1980"}, {"Street", "12 Harbour Road"},
        {"Town", "Leeds"},       {"Telephone", "0113 496 0000"}, {"Reference", "QX-4471"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        s.page.texts.push_back({rows[i].first, kFont, {72, 80 + 20.0 * i}});
        s.page.texts.push_back({rows[i].second, kFont, {230, 80 + 20.0 * i}});
        // Label and value make one expected line, since layout mode prints texts at the same
        // height side by side.
        s.truth.emplace_back();
        for (const auto& text : {rows[i].first, rows[i].second}) {
            std::istringstream w(text);
            for (std::string word; w >> word;)
                s.truth.back().push_back(word);
        }
    }
    sentence("Applications reach the harbour office by the end of April each year at the latest", 210);
    sentence("The office confirms every mooring in writing before the first of June in that year", 228);
    return s;
}

SourcePage columnsPage()
{
    // Scored in reading order: the expected text has the whole left column before the right one,
    // while layout mode would mix the two, as their lines share the same heights.
    SourcePage s{CairoPage({595, 842}, {}), {}, false};
    const char* left[] = {"Tides rise twice a day", "along this stretch of", "coast, and the harbour",
                          "master posts the times", "on the board by the"};
    const char* right[] = {"The ferry leaves at", "nine and returns at", "four in the afternoon",
                           "except on public", "holidays in winter"};
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 5; ++i) {
            const char* text = c == 0 ? left[i] : right[i];
            s.page.texts.push_back({text, kFont, {c == 0 ? 72.0 : 330.0, 80 + 16.0 * i}});
            s.truth.emplace_back();
            std::istringstream w(text);
            for (std::string word; w >> word;)
                s.truth.back().push_back(word);
        }
    return s;
}

// One image over the whole page and no text. The expected text stays empty, so only the page size
// and the embedded picture are checked.
SourcePage scannedPage()
{
    return {CairoPage({420, 595}, {}, {{0, 0, 420, 595}}), {}};
}

// python-docx's reading of the body's tables, row by row: each cell's grid
// span and text.
struct TableAsRead {
    // One entry for each cell that is really in the row, so a merged cell counts once, with the
    // number of columns it covers.
    std::vector<std::vector<int>> spans;
    std::vector<std::vector<std::string>> texts;
};

// The script walks the cell elements of each row, because python-docx's own row.cells repeats a
// merged cell for every column it spans. It prints tables, rows, cells and then [span, text],
// nested in that order. When the script fails, the test is marked failed and an empty list is
// returned.
std::vector<TableAsRead> tablesAsRead(const fs::path& file)
{
    const auto run = test::runTool(
        {"/usr/bin/python3", "-c",
         "import docx, json, sys\n"
         "from docx.table import _Cell\n"
         "print(json.dumps([[[[tc.grid_span, _Cell(tc, t).text] for tc in r._tr.tc_lst] for r in t.rows]\n"
         "                  for t in docx.Document(sys.argv[1]).tables]))\n",
         file.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<TableAsRead> tables;
    if (run.exitCode != 0)
        return tables;
    for (const auto& rows : foundation::parseJson(run.output)) {
        auto& table = tables.emplace_back();
        for (const auto& cells : rows) {
            auto& spans = table.spans.emplace_back();
            auto& texts = table.texts.emplace_back();
            for (const auto& cell : cells) {
                spans.push_back(cell.at(0).get<int>());
                texts.push_back(cell.at(1).get<std::string>());
            }
        }
    }
    return tables;
}

// The tables the engines found: the port parse's ruled tables of a page
// routed there (each anchor cell's column span), the pair runs of a page
// written here.
std::vector<std::vector<int>> parsedRows(const ExtractedPage& page, std::size_t table)
{
    // Parses the page again, separately from the conversion, so the written table can be held
    // against what the engine found.
    const auto parsed = PortEngine::parse(page);
    EXPECT_LT(table, parsed.latticeTables.size());
    // EXPECT_LT records a failure but does not stop, so this return keeps the index below in
    // range.
    if (table >= parsed.latticeTables.size())
        return {};
    const auto& t = parsed.latticeTables[table];
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(t.rows));
    // A merged cell is listed only at its anchor, so a row may hold fewer entries than the table
    // has columns: the stock list's first row gives {2, 1}.
    for (const auto& cell : t.cells)
        rows[static_cast<std::size_t>(cell.row)].push_back(cell.colSpan);
    return rows;
}

// Reads a page's rendering as its text layer says: every word of the PDF
// page, in order. Recognition without the recogniser's errors, but with its
// boxes: a recogniser boxes the ink it sees, where the text layer gives each
// word the font's whole height (27 points for the Naskh lines here, whose
// ink is 14 to 18 points high, enough to take lines 50 points apart for the
// wrapped lines of one paragraph).
class TextLayerRecognizer final : public VisionWords::Recognizer {
public:
    // Stores each box as fractions of the page size, so the words fit a rendering at any
    // resolution.
    explicit TextLayerRecognizer(const pdfdoc::Page& page)
    {
        const Rect media = page.bounds(pdfdoc::Box::media).standardized();
        for (const pdfdoc::InvisibleText& word : page.words())
            m_words.push_back({word.string,
                               {word.box.minX() / media.width, word.box.minY() / media.height,
                                word.box.width / media.width, word.box.height / media.height},
                               word.rightToLeft});
    }
    // Returns each word as an observation of its own, with its box cut down to the ink in this
    // image. The requested languages are ignored.
    std::vector<vision::TextObservation> recognize(const imaging::Image& image, const std::vector<std::string>&) const override
    {
        std::vector<vision::TextObservation> out;
        for (const vision::RecognizedWord& word : m_words) {
            const Rect n = inkBox(image, word.boundingBox);
            out.push_back({word.string, 0.9f, n, {{word.string, n, word.rightToLeft}}});
        }
        return out;
    }

private:
    // The part of a box (fractions of the image, from the top left) that
    // holds dark pixels; the box itself when it holds none.
    static Rect inkBox(const imaging::Image& image, const Rect& box)
    {
        // Turns a fraction into a pixel position and limits it to the image, so a box that reaches
        // over the page edge does not read outside the pixels.
        const auto pixel = [](double fraction, int side) {
            return std::clamp(static_cast<int>(std::lround(fraction * side)), 0, side);
        };
        const int x0 = pixel(box.minX(), image.width), x1 = pixel(box.maxX(), image.width);
        const int y0 = pixel(box.minY(), image.height), y1 = pixel(box.maxY(), image.height);
        // The bounds start crossed over, left at the right end and right at the left. The first
        // dark pixel uncrosses them, and if they are still crossed after the loop, there was none.
        int left = x1, right = x0, top = y1, bottom = y0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::uint32_t p = image.at(x, y);
                // A pixel is dark when its three channels average below 128, a sum under 384. Grey
                // 127 gives 381 and counts; white gives 765 and does not.
                if (((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 128) {
                    // Right and bottom point one past the last dark pixel, so that the width is a
                    // plain difference: ink in columns 10 to 14 gives 15 - 10 = 5.
                    left = std::min(left, x), right = std::max(right, x + 1);
                    top = std::min(top, y), bottom = std::max(bottom, y + 1);
                }
            }
        if (left >= right)
            return box;
        const double w = image.width, h = image.height;
        return {left / w, top / h, (right - left) / w, (bottom - top) / h};
    }

    std::vector<vision::RecognizedWord> m_words;  // boxes as the text layer gives them
};

// Used whole on the Arabic page, while the side-by-side page takes the first two words of each.
// The words are parted by plain spaces, which the cut there relies on.
const char* const kArabicLines[] = {
    "\u062A\u0642\u0631\u064A\u0631 \u0627\u0644\u0645\u064A\u0646\u0627\u0621 \u0627\u0644\u0633\u0646\u0648\u064A \u0639\u0646 \u0623\u0639\u0645\u0627\u0644 \u0627\u0644\u0628\u0646\u0627\u0621",
    "\u0623\u0639\u0627\u062F \u0627\u0644\u0645\u0647\u0646\u062F\u0633\u0648\u0646 \u0628\u0646\u0627\u0621 \u0627\u0644\u0623\u0633\u0648\u0627\u0631 \u0627\u0644\u0642\u062F\u064A\u0645\u0629",
    "\u0639\u0627\u062F\u062A \u0642\u0648\u0627\u0631\u0628 \u0627\u0644\u0635\u064A\u062F \u0641\u064A \u0641\u0635\u0644 \u0627\u0644\u0631\u0628\u064A\u0639",
    "\u0627\u0641\u062A\u062A\u062D \u0627\u0644\u0633\u0648\u0642 \u0645\u0646 \u062C\u062F\u064A\u062F \u0641\u064A \u0634\u0647\u0631 \u0645\u0627\u064A\u0648",
    "\u064A\u0634\u0643\u0631 \u0627\u0644\u0645\u062C\u0644\u0633 \u0643\u0644 \u0627\u0644\u0645\u062A\u0637\u0648\u0639\u064A\u0646 \u0641\u064A \u0627\u0644\u0634\u062A\u0627\u0621",
    "\u064A\u0645\u0643\u0646 \u0644\u0644\u0632\u0648\u0627\u0631 \u0627\u0644\u0633\u064A\u0631 \u0625\u0644\u0649 \u0627\u0644\u0645\u0646\u0627\u0631\u0629",
};

// English lines at the left, each beside two Arabic words at the right, 50
// points apart; with the cells of the two-column table it makes, row by row.
std::pair<CairoPage, std::vector<std::vector<std::string>>> sideBySidePage()
{
    CairoPage page({595, 842}, {});
    // Long words: few spaces after letters keep the document of good
    // production quality, so the page is no canvas.
    const char* english[] = {"Harbourmasters' quarterly commissioning", "Reconstruction programmes continuing",
                             "Fishermen's cooperatives reassembling", "Marketplaces reopening progressively",
                             "Councillors acknowledging volunteers", "Promenades approaching lighthouses"};
    std::vector<std::vector<std::string>> cells;
    // Twelve rows from six texts, so each pair appears twice. The last row stands at 80 + 550 =
    // 630, well within the page.
    for (int i = 0; i < 12; ++i) {
        page.texts.push_back({english[i % 6], kFont, {60, 80 + 50.0 * i}});
        const std::string line = kArabicLines[i % 6];
        // Cuts at the second space. A line of only two words would be taken whole, because the
        // search then finds nothing and substr runs to the end.
        const std::string twoWords = line.substr(0, line.find(' ', line.find(' ') + 1));
        page.texts.push_back({twoWords, "Noto Naskh Arabic 12", {380, 80 + 50.0 * i}});
        cells.push_back({english[i % 6], twoWords});
    }
    return {page, cells};
}

class HybridConversionTest : public test::HomeTest {
protected:
    // LibreOffice's PDF of the package, or nothing when it is not installed.
    std::optional<fs::path> printed(const fs::path& docx)
    {
        if (!test::haveTool("soffice"))
            return std::nullopt;
        const auto out = home() / "printed";
        // LibreOffice gets a profile of its own under the test's home, so it neither touches the
        // user's settings nor gets in the way of an instance that is already running.
        const auto run = test::runTool({"soffice", "-env:UserInstallation=file://" + (home() / "office").string(),
                                        "--headless", "--convert-to", "pdf", "--outdir", out.string(), docx.string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return out / (docx.stem().string() + ".pdf");
    }

    std::vector<Size> pageSizes(const fs::path& pdf)
    {
        // With a page range pdfinfo prints a numbered size line for each page; without one it
        // gives the size of the first page only. Pages after 99 would not be listed.
        const auto info = test::runTool({"pdfinfo", "-f", "1", "-l", "99", pdf.string()});
        EXPECT_EQ(info.exitCode, 0) << info.output;
        std::vector<Size> sizes;
        const std::regex pageSize(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
        for (std::sregex_iterator it(info.output.begin(), info.output.end(), pageSize), end; it != end; ++it)
            sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
        return sizes;
    }

    // Pages count from 1, as pdftotext has it. Layout mode keeps texts at the same height on one
    // line, and the plain mode follows the reading order.
    Scoring::Lines pageText(const fs::path& pdf, int page, bool layout)
    {
        std::vector<std::string> argv{"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page)};
        if (layout)
            argv.push_back("-layout");
        // The dash sends the text to standard output instead of a file beside the PDF.
        argv.insert(argv.end(), {pdf.string(), "-"});
        const auto run = test::runTool(argv);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return Scoring::linesOfText(run.output);
    }
};

// Five kinds of page in one document, so that both engines write into the same body and their
// sections, tables and pictures have to fit together.
TEST_F(HybridConversionTest, LatinPagesReadBackWhole)
{
    const std::vector<SourcePage> sources{prosePage(), tablePage(), formPage(), columnsPage(), scannedPage()};
    const auto pdf = home() / "mixed.pdf";
    std::vector<CairoPage> pages;
    for (const auto& s : sources)
        pages.push_back(s.page);
    test::convert::writeCairoPDF(pdf, pages);
    const ExtractedDocument document = PDFExtractor::extract(pdf);
    // The checks below index the pages by their place in the source list, so a difference in
    // number must stop the test here.
    ASSERT_EQ(document.pages.size(), sources.size());

    ScopedVariable engine("QUILLO_ENGINE", nullptr);
    ScopedVariable debug("QUILLO_PORT_DEBUG", "");
    const auto out = home() / "mixed.docx";
    // The routing lines are printed while the document is written, so the capture has to start
    // before that and end right after it.
    testing::internal::CaptureStdout();
    DocxWriter::write(document, out, DocxWriter::Options(true, false, true));
    const std::string routes = testing::internal::GetCapturedStdout();
    // The table and the columns go to the port engine; prose, form and scan stay.
    for (const auto& want : {"  [route] p0 port=false", "  [route] p1 port=true", "  [route] p2 port=false",
                             "  [route] p3 port=true", "  [route] p4 port=false"})
        EXPECT_THAT(routes, testing::HasSubstr(want));

    test::docx::checkArchive(out, test::docx::Reading::document);
    const std::string xml = test::docx::entryText(out, "word/document.xml");
    EXPECT_THAT(test::docx::documentFaults(xml), testing::IsEmpty());
    // One section for each page, which lets every page keep its own size.
    EXPECT_EQ(test::docx::occurrences(xml, "<w:sectPr>"), sources.size());
    EXPECT_EQ(test::docx::occurrences(xml, "r:embed=\"rIdImg"), 1u);  // the scan

    // The tables as python-docx reads them, against what the engines found.
    const auto tables = tablesAsRead(out);
    // The port page's table comes first, then the form's, in page order. The columns page must not
    // add a third.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].spans, parsedRows(document.pages[1], 0));
    // The same spans written out by hand. Comparing with the parse alone would miss an error that
    // the parse and the written table share.
    EXPECT_EQ(tables[0].spans, (std::vector<std::vector<int>>{{2, 1}, {1, 1, 1}, {1, 1, 1}}));
    // pairRuns mixes pair runs with other content, so only the runs that hold pairs are counted.
    // The form has six label and value rows.
    std::size_t pairRows = 0;
    for (const auto& run : DocxWriter::pairRuns(Columns::lines(document.pages[2], true)))
        if (const auto* pairs = std::get_if<DocxWriter::PairRun>(&run))
            pairRows += pairs->rows.size();
    EXPECT_EQ(pairRows, 6u);
    EXPECT_EQ(tables[1].spans, std::vector<std::vector<int>>(pairRows, {1, 1}));

    const auto office = printed(out);
    // The skip comes after all checks that need no LibreOffice, so those have already run, and a
    // failure among them still counts.
    if (!office)
        GTEST_SKIP() << "LibreOffice is not installed";
    const auto sizes = pageSizes(*office);
    // An equal number of pages also shows that no page's content has spilled over onto an extra
    // one.
    ASSERT_EQ(sizes.size(), sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(sizes[i].width, sources[i].page.size.width, 1);
        EXPECT_NEAR(sizes[i].height, sources[i].page.size.height, 1);
        if (sources[i].truth.empty())
            continue;
        // The list counts from 0 and pdftotext from 1. Each page is read in the mode its expected
        // text was written for.
        const auto result =
            Scoring::score(pageText(*office, static_cast<int>(i) + 1, sources[i].layoutText), sources[i].truth, "page");
        // Up to one word in twenty may differ. The examples name the differing words when the
        // check fails.
        EXPECT_GE(result.wordAccuracy, 0.95) << testing::PrintToString(result.examples);
    }
}

// Pages whose text must be read from their rendering, converted alone, with
// recognition that reads what the text layer holds.
TEST_F(HybridConversionTest, ArabicPagesReadFromTheirRendering)
{
    CairoPage arabic({595, 842}, {});
    for (int i = 0; i < 6; ++i)
        arabic.texts.push_back({kArabicLines[i], "Noto Naskh Arabic 14", {200, 80 + 26.0 * i}});
    // Gives the page as bilingual and its expected cells as columns.
    const auto [bilingual, columns] = sideBySidePage();
    struct Case {
        const char* name;
        CairoPage page;
        // A part of the routing line that must appear. The Arabic case starts at "canvas=" and so
        // leaves the choice of engine open, while the bilingual case fixes that too.
        std::string route;
        std::vector<std::vector<std::string>> columns;  // the cells of the two-column table, none without
    };
    // The Arabic page keeps its text's positions (good production) and
    // recognition confirms its text layer, so it is written from that layer,
    // not as a canvas of recognised lines. The side-by-side page reads back
    // line for line, so it is no canvas either: it is two columns, one row a
    // line pair.
    const Case cases[] = {
        {"arabic", arabic, "canvas=0 pairs=0 free=0 anchored=0 bilingual=false tables=0 production=good", {}},
        {"bilingual", bilingual, "  [route] p0 port=false canvas=0 pairs=0 free=0 anchored=0 bilingual=true", columns}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pdf = home() / (std::string(c.name) + ".pdf");
        test::convert::writeCairoPDF(pdf, {c.page});
        const ExtractedDocument document = PDFExtractor::extract(pdf);
        // The source stays open for the whole case, because the conversion is handed a pointer to
        // it.
        const auto opened = pdfdoc::Document::open(pdf);
        // A fatal check, since the next line already uses the document.
        ASSERT_TRUE(opened);
        // Made from page 0, the only page in the file, so its words fit whichever rendering the
        // conversion hands it.
        const TextLayerRecognizer recognizer(*opened->page(0));
        ScopedVariable debug("QUILLO_PORT_DEBUG", "");
        const ImageMap images;
        testing::internal::CaptureStdout();
        DocxBody body;
        // Called directly instead of through write(), because this call takes the recogniser as an
        // argument. The body it fills is packaged by hand further down.
        DocxWriter::hybridDocument(body, {document, true, true, images, opened.get(), true},
                                   DocxWriter::HybridAnalysis::system(), &recognizer);
        const std::string routes = testing::internal::GetCapturedStdout();
        EXPECT_THAT(routes, testing::HasSubstr(c.route));
        const auto out = home() / (std::string(c.name) + ".docx");
        test::docx::writeBytes(out, DocxWriter::package(body.documentXML, body.media));
        test::docx::checkArchive(out, test::docx::Reading::document);
        EXPECT_THAT(test::docx::documentFaults(body.documentXML), testing::IsEmpty());
        const auto tables = tablesAsRead(out);
        // Stops before tables[0] is read if the number is wrong. The Arabic page must not have
        // produced a table.
        ASSERT_EQ(tables.size(), c.columns.empty() ? 0u : 1u);
        if (!c.columns.empty()) {
            EXPECT_EQ(tables[0].spans, std::vector<std::vector<int>>(c.columns.size(), {1, 1}));
            // Compares the text cell by cell, which also proves that each English line kept its
            // own Arabic partner and that the columns were not swapped.
            EXPECT_EQ(tables[0].texts, c.columns);
        }
        // Without LibreOffice this part is left out instead of skipping the test, so the loop
        // still reaches the next case.
        if (const auto office = printed(out)) {
            const auto sizes = pageSizes(*office);
            ASSERT_EQ(sizes.size(), 1u);
            EXPECT_NEAR(sizes[0].width, 595, 1);
            EXPECT_NEAR(sizes[0].height, 842, 1);
        }
    }
}

// The converter has to make do with what was extracted earlier once the PDF can no longer be
// opened or rendered.
TEST_F(HybridConversionTest, AVanishedSourceStillConverts)
{
    const auto pdf = home() / "gone.pdf";
    test::convert::writeCairoPDF(pdf, {prosePage().page, tablePage().page, sideBySidePage().first});
    ExtractedDocument document = PDFExtractor::extract(pdf);
    // Removed after extraction and before writing. Any earlier and there would be nothing to
    // extract; any later and the conversion could still render the pages.
    fs::remove(pdf);
    ScopedVariable engine("QUILLO_ENGINE", nullptr);
    ScopedVariable debug("QUILLO_PORT_DEBUG", "");
    const auto out = home() / "gone.docx";
    testing::internal::CaptureStdout();
    DocxWriter::write(document, out, DocxWriter::Options(false, false, true));
    const std::string routes = testing::internal::GetCapturedStdout();
    test::docx::checkArchive(out, test::docx::Reading::document);
    const std::string xml = test::docx::entryText(out, "word/document.xml");
    EXPECT_THAT(test::docx::documentFaults(xml), testing::IsEmpty());
    // The heading must stand in one run, with the tags directly on either side of it.
    EXPECT_THAT(xml, testing::HasSubstr(">Harbour Report<"));
    // The search ends before the apostrophe, so it does not depend on how that character is
    // written in the XML.
    EXPECT_THAT(xml, testing::HasSubstr("Harbourmasters"));
    // Nothing in this document may be placed as an anchored drawing, neither a picture nor a text
    // or table frame.
    EXPECT_THAT(xml, testing::Not(testing::HasSubstr("<wp:anchor")));
    EXPECT_EQ(test::docx::occurrences(xml, "<w:sectPr>"), 3u);
    // Without the rendering the side-by-side page is neither a canvas nor
    // two language columns.
    EXPECT_THAT(routes, testing::HasSubstr("  [route] p2 port=true canvas=0 pairs=0 free=0 anchored=0 bilingual=false"));

    // An empty document is the skeleton with one A4 section.
    const auto empty = home() / "empty.docx";
    // No pages, and a path to the file that was removed above, so writing must not need the source
    // here either.
    DocxWriter::write(ExtractedDocument{{}, pdf, nullptr}, empty, DocxWriter::Options(true, true, true));
    test::docx::checkArchive(empty, test::docx::Reading::document);
    // The body holds nothing but the section, with the same A4 size and 284 margins that
    // sectionXML gives by default.
    EXPECT_THAT(test::docx::entryText(empty, "word/document.xml"),
                testing::EndsWith(R"(<w:body><w:sectPr><w:pgSz w:w="11900" w:h="16840"/><w:pgMar w:top="284" w:right="284" w:bottom="284" w:left="284" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>)"));
}

}  // namespace
}  // namespace quillo::convert
