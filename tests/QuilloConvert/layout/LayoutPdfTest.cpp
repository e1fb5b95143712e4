/*
 * Small PDF pages are drawn, read back through the extractor and laid out, so these tests cover
 * the path from file to lines and tables. extractedPage writes the file, remembers its path and
 * returns the one page; layoutPieces then runs pdftotext on that same file as an independent
 * witness. pdf() therefore has a path to give only after extractedPage has run. The two readings
 * are compared sorted, because the tool need not give its pieces in our order.
 */
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Columns.h"
#include "QuilloConvert/layout/Tables.h"

#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace quillo::convert {
namespace {

using test::convert::CairoPage;
using test::convert::CairoStroke;
using test::convert::CairoText;
using test::layout::textsOf;
using Texts = std::vector<std::string>;

// The pieces of `pdftotext -layout` output: its lines cut at runs of two or more spaces.
Texts layoutPieces(const std::filesystem::path& pdf)
{
    // The final "-" sends the text to standard output, where it can be collected, and the encoding
    // is fixed because the Arabic test compares UTF-8 strings.
    const auto result = test::runTool({"pdftotext", "-layout", "-enc", "UTF-8", pdf.string(), "-"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    Texts pieces;
    std::istringstream in(result.output);
    // pdftotext ends a page with a form feed, which would otherwise stick to a piece and spoil the
    // comparison.
    const std::regex gap("  +|\f");
    for (std::string line; std::getline(in, line);) {
        // Index -1 asks for the text between the matches. An indented line starts with a match and
        // so yields an empty first piece, which is dropped below.
        for (std::sregex_token_iterator it(line.begin(), line.end(), gap, -1), end; it != end; ++it) {
            std::string piece = *it;
            // One space can be left at an end. A piece of nothing but a space is emptied here, and
            // the next erase then starts at 0 and does no harm.
            piece.erase(0, piece.find_first_not_of(' '));
            piece.erase(piece.find_last_not_of(' ') + 1);
            if (!piece.empty())
                pieces.push_back(piece);
        }
    }
    return pieces;
}

// Sorting takes away the order but keeps repeats, so a word found twice on one side and once on
// the other still makes a difference.
Texts sorted(Texts texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Splits at any white space, for comparisons where the tool may cut a line into other pieces than
// ours but must find the same words.
Texts wordsOf(const Texts& texts)
{
    Texts out;
    for (const auto& t : texts) {
        std::istringstream in(t);
        for (std::string w; in >> w;)
            out.push_back(w);
    }
    return out;
}

class LayoutPdfTest : public test::HomeTest {
protected:
    ExtractedPage extractedPage(const std::string& name, const CairoPage& page)
    {
        m_pdf = home() / (name + ".pdf");
        test::convert::writeCairoPDF(m_pdf, {page});
        auto document = PDFExtractor::extract(m_pdf);
        // A fatal assertion cannot be used in a function that returns a value, so a failed count
        // is reported here and an empty page is returned instead of reading past the end.
        EXPECT_EQ(document.pages.size(), 1u);
        return document.pages.empty() ? ExtractedPage{} : document.pages[0];
    }
    const std::filesystem::path& pdf() const { return m_pdf; }

private:
    std::filesystem::path m_pdf;
};

TEST_F(LayoutPdfTest, TwoLatinColumnsComeColumnByColumn)
{
    const Texts left{"The first column holds", "a paragraph of plain", "English text in lines", "of a few words each."};
    const Texts right{"The second column has", "its own lines beside", "the first, on the same", "baselines as the left."};
    std::vector<CairoText> texts;
    // The pieces are drawn left, right, left, right on shared baselines 16 points apart. Neither
    // the drawing order nor the height separates the columns, so only the gap between them can.
    for (std::size_t i = 0; i < left.size(); ++i) {
        texts.push_back({left[i], "Liberation Serif 12", {72, 72 + 16.0 * static_cast<double>(i)}});
        texts.push_back({right[i], "Liberation Serif 12", {330, 72 + 16.0 * static_cast<double>(i)}});
    }
    const auto page = extractedPage("columns", CairoPage({612, 792}, texts));
    const auto lines = Columns::lines(page, true);
    // The expected order is all four left lines and then all four right ones.
    Texts want = left;
    want.insert(want.end(), right.begin(), right.end());
    EXPECT_EQ(textsOf(lines), want);
    // Each piece of the outside tool's layout is one of our lines.
    EXPECT_EQ(sorted(layoutPieces(pdf())), sorted(want));
    // Without the column split the two columns would share lines.
    EXPECT_EQ(TextGrouping::lines(page).size(), left.size());
}

TEST_F(LayoutPdfTest, ArabicPresentationFormsAndTatweelNormalise)
{
    // "الكتاب الجديد" and "كـتاب" written with presentation forms and a tatweel.
    const std::string forms = "\uFE8D\uFEDF\uFEDC\uFE98\uFE8E\uFE8F \uFE8D\uFEDF\uFEA0\uFEAA\uFEF4\uFEA9";
    const std::string tatweel = "\uFEDB\u0640\uFE98\uFE8E\uFE8F";
    const auto page = extractedPage("arabic", CairoPage({400, 300}, {{forms, "DejaVu Sans 16", {60, 60}},
                                                                     {tatweel, "DejaVu Sans 16", {60, 100}}}));
    // If the page did not need normalising, the checks below would say nothing about that step, so
    // the test stops here.
    ASSERT_TRUE(ArabicText::pageNeedsNormalising(page));
    const auto lines = Columns::lines(page, true);
    // The expected words use the base letters, and the second one has lost its tatweel, which
    // leaves five letters.
    EXPECT_EQ(textsOf(lines), (Texts{"\u0627\u0644\u0643\u062A\u0627\u0628 \u0627\u0644\u062C\u062F\u064A\u062F",
                                     "\u0643\u062A\u0627\u0628"}));
    // The outside tool reads the same words from the file once they are
    // normalised (and its direction marks dropped).
    Texts theirs;
    // The tool's words get the same treatment as ours before they are compared; direction marks
    // left in them would make equal words differ.
    for (const auto& w : wordsOf(layoutPieces(pdf())))
        theirs.push_back(ArabicText::normalise(foundation::unicode::removingControlAndFormat(w)));
    EXPECT_EQ(sorted(theirs), sorted(wordsOf(textsOf(lines))));
}

TEST_F(LayoutPdfTest, RuledTablesFromStrokedRectanglesAndLines)
{
    // A 3 × 3 grid: the outline a stroked rectangle, the inner rules stroked lines.
    const double left = 72, top = 200, width = 360, rowHeight = 24;
    const double columns[] = {72, 192, 312, 432};
    std::vector<CairoStroke> strokes{{{{left, top}, {left + width, top}, {left + width, top + 3 * rowHeight},
                                       {left, top + 3 * rowHeight}},
                                      true,
                                      1}};
    // The inner rules are at y = 224 and 248, and the loop after this one draws those at x = 192
    // and 312. Together with the outline they bound nine cells.
    for (int r = 1; r < 3; ++r)
        strokes.push_back({{{left, top + r * rowHeight}, {left + width, top + r * rowHeight}}, false, 0.75});
    for (int c = 1; c < 3; ++c)
        strokes.push_back({{{columns[c], top}, {columns[c], top + 3 * rowHeight}}, false, 0.75});
    const std::vector<Texts> cells{{"Item", "Quantity", "Price"}, {"Paper", "12", "3.50"}, {"Ink cartridge", "2", "41.00"}};
    std::vector<CairoText> texts{{"A title above the table", "Liberation Sans 14", {72, 150}},
                                 {"A note below it.", "Liberation Sans 11", {72, 300}}};
    // Each text starts 6 points right of its column's rule and 5 below its row's: "12" is placed
    // at (198, 229).
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c)
            texts.push_back({cells[r][c], "Liberation Sans 11", {columns[c] + 6, top + 5 + rowHeight * static_cast<double>(r)}});
    CairoPage cairoPage({612, 792}, texts);
    cairoPage.strokes = strokes;
    const auto page = extractedPage("table", cairoPage);

    const auto [tables, outside] = Tables::detect(page);
    // The count is fatal because the next line takes the first table.
    ASSERT_EQ(tables.size(), 1u);
    const DetectedTable& table = tables[0];
    EXPECT_EQ(table.rows, cells);
    EXPECT_TRUE(table.isGrid());
    // Three columns have four edges, counting both outer ones; the loop reads that many.
    ASSERT_EQ(table.columnEdges.size(), 4u);
    for (std::size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(table.columnEdges[c], columns[c], 0.5);
    // Drawing measures y down from the top of the page and the extracted box measures it up from
    // the bottom, so the table's upper edge at 200 is found at 792 - 200 = 592.
    EXPECT_NEAR(table.box.maxY(), 792 - top, 0.5);
    EXPECT_EQ(textsOf(outside), (Texts{"A title above the table", "A note below it."}));

    // The outside tool finds the same words on the page.
    Texts ours = textsOf(outside);
    // The words inside the table and those outside it are put together again, so a word lost or
    // doubled by the split shows up against the tool's reading of the whole page.
    for (const auto& row : table.rows)
        ours.insert(ours.end(), row.begin(), row.end());
    EXPECT_EQ(sorted(wordsOf(layoutPieces(pdf()))), sorted(wordsOf(ours)));
}

}  // namespace
}  // namespace quillo::convert
