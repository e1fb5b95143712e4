/*
 * Takes drawn pages through the whole path: Cairo writes a PDF, the extractor reads it, and the
 * port engine parses it or writes it as a DOCX. The page builders fix text, rules and panels at
 * known positions, so the expected tables, blocks and reading order follow from the drawing. The
 * fixture's convert must run before document is used, as it stores the extraction that the tests
 * then parse. The last tests check the written package itself, one of them through python-docx,
 * LibreOffice and the PDF command-line tools.
 */
#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/docx/DocxWriter.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/port/PortDocxMaker.h"

#include "tests/QuilloConvert/docx/DocumentChecks.h"
#include "tests/QuilloConvert/docx/PackageChecks.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

namespace quillo::convert {
namespace {

namespace docx = test::docx;
using test::convert::CairoFill;
using test::convert::CairoPage;
using test::convert::CairoStroke;
using test::convert::CairoText;

// A ruled grid of `rows` × `cols` cells from (left, top), each side drawn
// unless `skip` says so: a missing piece of line merges the cells beside it.
struct Grid {
    double left, top, cellWidth, rowHeight;
    // There is one more line than there are cells in each direction, so row lines run from 0 to
    // rows and column lines from 0 to cols.
    int rows, cols;
    std::vector<std::pair<int, int>> missingVertical;    // (row, column line) not drawn
    std::vector<std::pair<int, int>> missingHorizontal;  // (row line, column) not drawn
};

// Draws each cell side as a stroke of its own instead of one long line, so that a single side can
// be left out. Neighbouring strokes share their end points, and the parser has to join them again.
std::vector<CairoStroke> gridStrokes(const Grid& g)
{
    std::vector<CairoStroke> out;
    auto missing = [](const auto& list, int a, int b) {
        return std::find(list.begin(), list.end(), std::pair{a, b}) != list.end();
    };
    for (int r = 0; r <= g.rows; ++r)
        for (int c = 0; c < g.cols; ++c)
            if (!missing(g.missingHorizontal, r, c)) {
                const double y = g.top + r * g.rowHeight;
                out.push_back({{{g.left + c * g.cellWidth, y}, {g.left + (c + 1) * g.cellWidth, y}}, false, 0.75});
            }
    for (int c = 0; c <= g.cols; ++c)
        for (int r = 0; r < g.rows; ++r)
            if (!missing(g.missingVertical, r, c)) {
                const double x = g.left + c * g.cellWidth;
                out.push_back({{{x, g.top + r * g.rowHeight}, {x, g.top + (r + 1) * g.rowHeight}}, false, 0.75});
            }
    return out;
}

// The Latin page: a centred title, an indented paragraph, a justified
// paragraph, and a ruled table whose header spans two columns and whose
// first column merges two rows.
CairoPage latinPage()
{
    const std::string font = "Liberation Sans 11", mono = "Liberation Mono 10";
    // The first paragraph starts at 108 and goes on at 72, the indent of 36 points that the parse
    // test expects. The first three monospaced rows have 44 characters each and so end at the same
    // x, which is what makes the paragraph justified; its last row is one character shorter.
    CairoPage page({612, 792}, {
        {"Quarterly Report", "Liberation Sans 16", {226.6, 72}},
        {"The first line of this paragraph starts further in", font, {108, 120}},
        {"than the lines after it, which keep to the margin", font, {72, 135}},
        {"of the page as an ordinary paragraph does here.", font, {72, 150}},
        {"Every line of this paragraph has exactly the", mono, {72, 190}},
        {"same width because it is set in a monospaced", mono, {72, 204}},
        {"font with sixty characters on each line here", mono, {72, 218}},
        {"so the edges line up on both sides at last.", mono, {72, 232}},
    });
    const Grid grid{72, 300, 150, 24, 3, 3, {{0, 2}}, {{2, 0}}};
    page.strokes = gridStrokes(grid);
    // Texts start 6 points inside their cells. The lower half of the merged first column gets
    // none, so the grid has seven cells and seven texts.
    const std::vector<std::pair<std::string, graphics::Point>> cells{
        {"Region", {78, 306}},   {"Sales and returns", {228, 306}},
        {"North", {78, 330}},    {"1200", {228, 330}}, {"80", {378, 330}},
        {"2400", {228, 354}},    {"95", {378, 354}},
    };
    for (const auto& [text, at] : cells)
        page.texts.push_back({text, font, at});
    return page;
}

// Two columns of prose and a shaded panel holding an unruled table of
// three columns and four rows.
CairoPage columnsPage()
{
    const std::string font = "Liberation Sans 11";
    CairoPage page({612, 792}, {});
    const std::vector<std::string> left{"Left column text runs", "down the page in short", "lines of plain words"},
        right{"Right column text has", "its own lines beside", "the left column here"};
    // Drawn row by row, across the gutter; read column by column all the
    // same (`readingTruthOf`).
    for (std::size_t i = 0; i < left.size(); ++i) {
        page.texts.push_back({left[i], font, {72, 100 + 15.0 * i}});
        page.texts.push_back({right[i], font, {330, 100 + 15.0 * i}});
    }
    // The panel covers 66 … 546 by 300 … 410. The cells start at 80 + 160c and 310 + 24r, so the
    // last row at 382 is still on it, and with no rules drawn the shading is the only sign of
    // where the table lies.
    page.fills.push_back({{66, 300, 480, 110}, 0.8, 0.86, 0.92});
    const std::vector<std::vector<std::string>> table{
        {"Item", "Count", "Price"}, {"Pens", "12", "3.50"}, {"Paper", "500", "9.00"}, {"Ink", "4", "22.00"}};
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t c = 0; c < table[r].size(); ++c)
            page.texts.push_back({table[r][c], font, {80 + 160.0 * c, 310 + 24.0 * r}});
    return page;
}

CairoPage arabicPage()
{
    return CairoPage({612, 792}, {{"مرحبا بكم في التقرير السنوي", "Noto Naskh Arabic 14", {300, 100}},
                                  {"هذه الفقرة مكتوبة من اليمين", "Noto Naskh Arabic 14", {300, 124}}});
}

class PortPdfTest : public test::HomeTest {
protected:
    // Writes the pages as a PDF, keeps what the extractor read, and converts that with the port
    // engine. The engine is chosen through an environment variable, which is shared by the whole
    // process, so it is set only around the write and removed before the next step. Returns the
    // path of the DOCX.
    std::filesystem::path convert(const std::vector<CairoPage>& pages, const std::string& name)
    {
        const auto pdf = home() / (name + ".pdf");
        test::convert::writeCairoPDF(pdf, pages);
        m_document = PDFExtractor::extract(pdf);
        ::setenv("QUILLO_ENGINE", "port", 1);
        const auto out = home() / (name + ".docx");
        DocxWriter::write(m_document, out, DocxWriter::Options(false, true, false));
        ::unsetenv("QUILLO_ENGINE");
        return out;
    }
    const ExtractedDocument& document() const { return m_document; }

private:
    ExtractedDocument m_document;
};

// Position and extent of one table cell. The defaulted comparison lets whole lists of cells be
// compared at once.
struct Span {
    int row, col, rowSpan, colSpan;
    friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(const PortEngine::PortParsedTable& table)
{
    std::vector<Span> out;
    for (const auto& c : table.cells)
        out.push_back({c.row, c.col, c.rowSpan, c.colSpan});
    return out;
}

TEST_F(PortPdfTest, ParsesTheDrawnTablesAndBlocks)
{
    // Only the extraction is used here; the DOCX that convert also writes is not looked at.
    convert({latinPage(), columnsPage(), arabicPage()}, "parsed");
    ASSERT_EQ(document().pages.size(), 3u);

    const auto latin = PortEngine::parse(document().pages[0]);
    ASSERT_EQ(latin.latticeTables.size(), 1u);
    EXPECT_EQ(latin.latticeTables[0].rows, 3);
    EXPECT_EQ(latin.latticeTables[0].cols, 3);
    // Seven cells stand for the nine grid positions: the header's second cell covers two columns,
    // and the first cell of row 1 covers two rows. Covered positions have no entry of their own,
    // and the cells come row by row.
    EXPECT_EQ(spans(latin.latticeTables[0]), (std::vector<Span>{{0, 0, 1, 1}, {0, 1, 1, 2}, {1, 0, 2, 1}, {1, 1, 1, 1},
                                                                {1, 2, 1, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}}));
    std::vector<std::string> alignments;
    for (const auto& b : latin.blocks)
        alignments.push_back(b.alignment + "/" + std::to_string(b.lineCount));
    EXPECT_EQ(alignments, (std::vector<std::string>{"center/1", "left/3", "justify/4"}));
    EXPECT_NEAR(latin.blocks[1].firstLineIndent, 36, 0.5);

    const auto columns = PortEngine::parse(document().pages[1]);
    // The shaded panel has no rules, so its table is expected among the stream tables and not the
    // lattice ones.
    ASSERT_EQ(columns.streamTables.size(), 1u);
    EXPECT_EQ(columns.streamTables[0].rows, 4);
    EXPECT_EQ(columns.streamTables[0].cols, 3);
    // The columns are found before lines join: each column is one block of
    // its three lines, the left one first, though each row is drawn across.
    ASSERT_EQ(columns.blocks.size(), 2u);
    EXPECT_EQ(columns.blocks[0].lineCount, 3);
    EXPECT_EQ(columns.blocks[1].lineCount, 3);
    // Compares the right edge of the first block with the left edge of the second, which proves
    // both the order and that no line crosses the gutter.
    EXPECT_LT(columns.blocks[0].box.maxX(), columns.blocks[1].box.minX());

    const auto arabic = PortEngine::parse(document().pages[2]);
    EXPECT_EQ(arabic.blocks.size(), 1u);
    EXPECT_TRUE(arabic.latticeTables.empty() && arabic.streamTables.empty());
}

TEST_F(PortPdfTest, AShadingOfOneLineOrTooFewCellsIsNoTable)
{
    CairoPage one({612, 792}, {{"Only one line on the panel", "Liberation Sans 11", {80, 110}}});
    one.fills.push_back({{66, 100, 480, 40}, 0.8, 0.86, 0.92});
    // Two lines side by side: two columns of one row, fewer than 4 cells.
    CairoPage pair({612, 792}, {{"Name", "Liberation Sans 11", {80, 110}}, {"Value", "Liberation Sans 11", {300, 110}}});
    pair.fills.push_back({{66, 100, 480, 40}, 0.8, 0.86, 0.92});
    convert({one, pair}, "panels");
    for (const ExtractedPage& page : document().pages) {
        SCOPED_TRACE(page.index);
        const auto parsed = PortEngine::parse(page);
        EXPECT_TRUE(parsed.streamTables.empty());
        EXPECT_EQ(parsed.blocks.size(), 1u) << "its text stays a block";
    }
}

// The text of every paragraph of a python-docx table, cell by cell, with
// its grid: "rows cols gridSpans vMerges" per table.
std::string tableCounts(const std::filesystem::path& docx)
{
    // Prints one line per table. A w:vMerge without a value continues the cell above it, so the
    // script reports it as "continue". A table without spans or merges leaves both lists empty,
    // and its line ends in two spaces.
    const std::string script = R"py(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
for t in d.tables:
    tbl = t._tbl
    rows = tbl.findall(qn('w:tr'))
    cols = len(tbl.find(qn('w:tblGrid')).findall(qn('w:gridCol')))
    spans = [tc.find(qn('w:tcPr')).find(qn('w:gridSpan')).get(qn('w:val')) for r in rows for tc in r.findall(qn('w:tc')) if tc.find(qn('w:tcPr')).find(qn('w:gridSpan')) is not None]
    merges = [tc.find(qn('w:tcPr')).find(qn('w:vMerge')).get(qn('w:val'), 'continue') for r in rows for tc in r.findall(qn('w:tc')) if tc.find(qn('w:tcPr')).find(qn('w:vMerge')) is not None]
    print(len(rows), cols, ','.join(spans), ','.join(merges))
)py";
    const auto run = test::runTool({"/usr/bin/python3", "-c", script, docx.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// Splits text into lines of words. Blank lines are dropped, so the spacing of a text dump does not
// count in a score.
Scoring::Lines wordsOf(const std::string& text)
{
    Scoring::Lines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> words;
        std::istringstream w(line);
        for (std::string word; w >> word;)
            words.push_back(word);
        if (!words.empty())
            out.push_back(std::move(words));
    }
    return out;
}

// One line per drawn text, in drawing order. Taking the first line of each relies on a text having
// at least one word.
Scoring::Lines truthOf(const CairoPage& page)
{
    Scoring::Lines out;
    for (const CairoText& t : page.texts)
        out.push_back(wordsOf(t.text).front());
    return out;
}

// The columns page's texts in reading order: the left column of prose, the
// right one, then the panel's table as drawn.
Scoring::Lines readingTruthOf(const CairoPage& page)
{
    std::vector<CairoText> texts = page.texts;
    // Height is tested first because the table's third column starts at x 400 and would otherwise
    // be taken for the right column of prose.
    auto rank = [](const CairoText& t) { return t.topLeft.y >= 300 ? 2 : t.topLeft.x >= 300 ? 1 : 0; };
    // The sort has to be stable: texts of equal rank must keep their drawing order, which is top
    // to bottom within a column and row by row in the table.
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const CairoText& a, const CairoText& b) { return rank(a) < rank(b); });
    Scoring::Lines out;
    for (const CairoText& t : texts)
        out.push_back(wordsOf(t.text).front());
    return out;
}

TEST_F(PortPdfTest, DocumentsReadBackInOutsideTools)
{
    const std::vector<CairoPage> pages{latinPage(), columnsPage(), arabicPage()};
    const auto out = convert(pages, "three");
    docx::checkArchive(out, docx::Reading::document);
    const std::string body = docx::entryText(out, "word/document.xml");
    EXPECT_THAT(docx::documentFaults(body), ::testing::IsEmpty());
    EXPECT_NE(body.find("<w:bidi/><w:spacing"), std::string::npos) << "the Arabic block reads right to left";

    // The ruled table, then the unruled one, as drawn.
    EXPECT_EQ(tableCounts(out), "3 3 2 restart,continue\n4 3  \n");

    // The checks above need no office suite and have already run here, so skipping drops only the
    // printed comparison.
    if (!test::haveTool("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    // A profile inside the test's own home keeps the run apart from the user's settings and from
    // an office instance that is already open.
    const auto profile = "file://" + (home() / "office-profile").string();
    const auto printed = test::runTool({"soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                                        "pdf", "--outdir", (home() / "printed").string(), out.string()});
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
    const auto pdf = (home() / "printed" / "three.pdf").string();
    const auto info = test::runTool({"pdfinfo", "-f", "1", "-l", "9", pdf});
    EXPECT_THAT(info.output, ::testing::HasSubstr("Pages:           3"));
    const std::regex pageSize(R"re(Page\s+\d+ size:\s+612 x 792 pts)re");
    // Counts the pages with the source's size of 612 × 792. The page count alone would not notice
    // a page printed at another size.
    EXPECT_EQ(std::distance(std::sregex_iterator(info.output.begin(), info.output.end(), pageSize),
                            std::sregex_iterator()),
              3)
        << info.output;
    // Only the first two pages are scored by their words. The second is compared in reading order,
    // since it is drawn row by row across both columns.
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        const auto text = test::runTool({"pdftotext", "-layout", "-f", std::to_string(p), "-l", std::to_string(p), pdf, "-"});
        const auto truth = p == 2 ? readingTruthOf(pages[1]) : truthOf(pages[0]);
        const auto score = Scoring::score(wordsOf(text.output), truth, "page");
        EXPECT_GE(score.wordAccuracy, 0.95) << text.output;
    }
}

TEST_F(PortPdfTest, WordsOnChainedTopsAreAllWritten)
{
    // Short words whose tops step down 0.9 points while they step left, on
    // the page and inside a ruled box: no sort of lines or shapes may lose one.
    CairoPage page({612, 792}, {});
    // Neighbouring tops differ by only 0.9, but the first and last are 35.1 apart. A comparison
    // that treats close tops as equal and then goes by x is not transitive on such a chain, and
    // sorting with it is undefined. The fixed three digits keep any word from being part of
    // another, so each search below finds its own word.
    std::vector<std::string> words;
    for (int i = 0; i < 40; ++i) {
        words.push_back("w" + std::to_string(100 + i));
        page.texts.push_back({words.back(), "Liberation Sans 6", {560 - 12.0 * i, 100 + 0.9 * i}});
        page.strokes.push_back({{{300 - 6.0 * i, 400 + 0.9 * i}, {330 - 6.0 * i, 400 + 0.9 * i}}, false, 0.5});
    }
    // Two cells from 60 to 540 and from 500 to 560. The words below run from x 520 down to 91 with
    // tops from 520 to 555.1, so the chain crosses the line between the cells.
    const Grid box{60, 500, 240, 60, 1, 2, {}, {}};
    for (const CairoStroke& s : gridStrokes(box))
        page.strokes.push_back(s);
    for (int i = 0; i < 40; ++i) {
        words.push_back("t" + std::to_string(100 + i));
        page.texts.push_back({words.back(), "Liberation Sans 6", {520 - 11.0 * i, 520 + 0.9 * i}});
    }
    const auto out = convert({page}, "chained");
    docx::checkArchive(out, docx::Reading::document);
    const std::string body = docx::entryText(out, "word/document.xml");
    EXPECT_THAT(docx::documentFaults(body), ::testing::IsEmpty());
    for (const std::string& w : words)
        EXPECT_NE(body.find(w), std::string::npos) << w;
}

}  // namespace
}  // namespace quillo::convert
