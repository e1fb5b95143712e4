#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/TableText.h"

#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/layout/Tables.h"

#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/QuilloConvert/layout/SyntheticPages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/vision/TextRecognition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quillo::convert {
namespace {

using BilingualPage::ResolvedLine;
using test::convert::CairoPage;
using test::convert::CairoStroke;
using test::convert::CairoText;
using Texts = std::vector<std::string>;
using Word = VisionWords::Word;

// A recogniser that reads the words it was given, in page space, from any
// rendering of the page: each row of words one observation.
class KnownWords final : public VisionWords::Recognizer {
public:
    KnownWords(std::vector<Word> words, Rect bounds) : m_words(std::move(words)), m_bounds(bounds) { }

    std::vector<vision::TextObservation> recognize(const imaging::Image&, const std::vector<std::string>&) const override
    {
        ++calls;
        std::vector<vision::TextObservation> out;
        for (auto row : BilingualPage::rows(m_words)) {
            std::stable_sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.order < b.order; });
            vision::TextObservation line;
            line.confidence = 0.9f;
            for (const Word& w : row) {
                const Rect b = w.box.standardized();
                line.string += (line.string.empty() ? "" : " ") + w.text;
                line.words.push_back({w.text, {(b.minX() - m_bounds.minX()) / m_bounds.width,
                                               (m_bounds.maxY() - b.maxY()) / m_bounds.height, b.width / m_bounds.width,
                                               b.height / m_bounds.height}});
            }
            out.push_back(std::move(line));
        }
        return out;
    }

    mutable int calls = 0;

private:
    std::vector<Word> m_words;
    Rect m_bounds;
};

// The words of the page's own text layer as a perfect recogniser reads them:
// a line holding Arabic letters from right to left.
std::vector<Word> fileWords(const ExtractedPage& page)
{
    std::vector<Word> out;
    const ExtractedPage normalised = ArabicText::normalisePage(page);
    for (const TextLine& line : TextGrouping::lines(normalised)) {
        std::vector<TextWord> words = line.words;
        if (BilingualPage::containsArabicLetter(line.text()))
            std::stable_sort(words.begin(), words.end(),
                             [](const TextWord& a, const TextWord& b) { return a.box().maxX() > b.box().maxX(); });
        for (const TextWord& w : words)
            out.push_back({w.box(), w.text(), 0.9f, static_cast<std::int64_t>(out.size())});
    }
    return out;
}

Texts textsOf(const std::vector<ResolvedLine>& lines)
{
    Texts out;
    for (const auto& l : lines)
        out.push_back(l.text);
    return out;
}

const char* kLatinFont = "Liberation Sans 11";
const char* kArabicFont = "Noto Naskh Arabic 11";

// A Latin line as a sentence of its own.
std::string capitalised(std::string text)
{
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Latin lines beside their Arabic lines, 60 points apart: far enough for
// neither column to take them for the lines of one paragraph.
CairoPage twoColumnPage(std::size_t rows = 11)
{
    std::vector<CairoText> texts;
    for (std::size_t i = 0; i < rows; ++i) {
        const double top = 60 + 60.0 * static_cast<double>(i);
        texts.push_back({capitalised(test::layout::kLatinLines[i]), kLatinFont, {60, top}});
        texts.push_back({test::layout::kArabicLines[i], kArabicFont, {320, top}});
    }
    return CairoPage({600, 800}, texts);
}

// Arabic paragraph lines above a ruled 3 × 2 table of Arabic words.
const std::vector<Texts> kTableCells{{"\u0627\u0644\u0627\u0633\u0645", "\u0627\u0644\u0645\u062F\u064A\u0646\u0629"},
                                     {"\u0623\u062D\u0645\u062F", "\u0627\u0644\u0642\u0627\u0647\u0631\u0629"},
                                     {"\u0633\u0627\u0631\u0629", "\u062F\u0645\u0634\u0642"}};
CairoPage tablePage()
{
    std::vector<CairoText> texts;
    for (std::size_t i = 0; i < 3; ++i)
        texts.push_back({test::layout::kArabicLines[i], kArabicFont, {100, 80 + 28.0 * static_cast<double>(i)}});
    const double left = 100, top = 250, width = 300, rowHeight = 30;
    std::vector<CairoStroke> strokes{{{{left, top}, {left + width, top}, {left + width, top + 3 * rowHeight}, {left, top + 3 * rowHeight}}, true, 1}};
    for (int r = 1; r < 3; ++r)
        strokes.push_back({{{left, top + r * rowHeight}, {left + width, top + r * rowHeight}}, false, 0.75});
    strokes.push_back({{{left + width / 2, top}, {left + width / 2, top + 3 * rowHeight}}, false, 0.75});
    for (std::size_t r = 0; r < kTableCells.size(); ++r)
        for (std::size_t c = 0; c < 2; ++c)
            texts.push_back({kTableCells[r][c], kArabicFont, {left + 20 + 150.0 * static_cast<double>(c), top + 6 + rowHeight * static_cast<double>(r)}});
    CairoPage page({600, 800}, texts);
    page.strokes = strokes;
    return page;
}

CairoPage arabicPage()
{
    std::vector<CairoText> texts;
    for (std::size_t i = 0; i < 8; ++i)
        texts.push_back({test::layout::kArabicLines[i], kArabicFont, {100, 80 + 28.0 * static_cast<double>(i)}});
    return CairoPage({600, 800}, texts);
}

class RecognisedPagesTest : public test::HomeTest {
protected:
    struct Opened {
        std::unique_ptr<pdfdoc::Document> pdf;
        ExtractedDocument extracted;
        const ExtractedPage& page() const { return extracted.pages.at(0); }
    };
    Opened open(const std::string& name, const CairoPage& page)
    {
        const auto file = home() / (name + ".pdf");
        test::convert::writeCairoPDF(file, {page});
        Opened out{pdfdoc::Document::open(file), PDFExtractor::extract(file)};
        EXPECT_TRUE(out.pdf);
        EXPECT_EQ(out.extracted.pages.size(), 1u);
        return out;
    }
};

TEST_F(RecognisedPagesTest, ATwoColumnPagePairsEachLatinLineWithItsArabicLine)
{
    const auto opened = open("two-columns", twoColumnPage());
    const auto pdfPage = opened.pdf->page(0);
    KnownWords recogniser(fileWords(opened.page()), pdfPage->bounds(pdfdoc::Box::media));
    std::optional<BilingualPage::Layout> layout;
    const std::string out = test::convert::stdoutWithVariable("QUILLO_BILINGUAL_DEBUG", home(), [&] {
        layout = BilingualPage::layout(opened.page(), RenderedPage(*pdfPage, recogniser));
    });
    ASSERT_TRUE(layout) << out;
    EXPECT_EQ(recogniser.calls, 1);
    ASSERT_EQ(layout->bands.size(), 11u) << out;
    for (std::size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout->bands[i].left.lines, Texts{capitalised(test::layout::kLatinLines[i])});
        // The text layer of this renderer keeps the Arabic of a row that also
        // holds Latin in visual order, and the file's text is what is taken.
        ASSERT_EQ(layout->bands[i].right.lines.size(), 1u);
        const auto right = foundation::unicode::graphemes(layout->bands[i].right.lines[0]);
        std::string reversed;
        for (auto c = right.rbegin(); c != right.rend(); ++c)
            reversed += *c;
        EXPECT_EQ(reversed, test::layout::kArabicLines[i]);
    }
    EXPECT_GT(layout->columnBoundary, 250);
    EXPECT_LT(layout->columnBoundary, 330);
}

TEST_F(RecognisedPagesTest, AnArabicPageWithARuledTableGetsItsCellsRefilled)
{
    const auto opened = open("table", tablePage());
    const auto pdfPage = opened.pdf->page(0);
    auto [tables, outside] = Tables::detect(opened.page());
    ASSERT_EQ(tables.size(), 1u);
    // Recognition reads each cell's word as drawn, where the file keeps these
    // letters in visual order; the paragraph above as the file has it.
    const DetectedTable& table = tables[0];
    std::vector<Word> words;
    std::vector<std::vector<std::optional<Rect>>> cellBoxes(kTableCells.size(), std::vector<std::optional<Rect>>(2));
    for (const Word& w : fileWords(opened.page())) {
        const Point c{w.box.midX(), w.box.midY()};
        if (!layout::holds(table.box, c)) {
            words.push_back(w);
            continue;
        }
        const std::size_t r = static_cast<std::size_t>((table.box.maxY() - c.y) / 30);
        const std::size_t k = c.x < table.columnEdges[1] ? 0 : 1;
        auto& box = cellBoxes.at(r).at(k);
        box = box ? box->unionWith(w.box) : w.box;
    }
    for (std::size_t r = 0; r < kTableCells.size(); ++r)
        for (std::size_t k = 0; k < 2; ++k)
            words.push_back({cellBoxes[r][k].value(), kTableCells[r][k], 0.9f, static_cast<std::int64_t>(words.size())});
    KnownWords recogniser(words, pdfPage->bounds(pdfdoc::Box::media));
    const auto refilled = TableText::refillTables(tables, opened.page(), RenderedPage(*pdfPage, recogniser));
    ASSERT_EQ(refilled.tables.size(), 1u);
    EXPECT_EQ(refilled.tables[0].rows, kTableCells);
    EXPECT_EQ(textsOf(refilled.lines), (Texts{test::layout::kArabicLines.begin(), test::layout::kArabicLines.begin() + 3}));
}

TEST_F(RecognisedPagesTest, ASuspectArabicPageGivesCanvasLines)
{
    const auto opened = open("arabic", arabicPage());
    const auto pdfPage = opened.pdf->page(0);
    KnownWords recogniser(fileWords(opened.page()), pdfPage->bounds(pdfdoc::Box::media));
    const RenderedPage image(*pdfPage, recogniser);
    // Drawn by this renderer, the document rates poor.
    const ProductionQuality quality = opened.extracted.profile().productionQuality();
    EXPECT_EQ(quality, ProductionQuality::poor);
    const auto lines = TableText::canvasTable(opened.page(), image, quality);
    ASSERT_TRUE(lines);
    EXPECT_EQ(textsOf(*lines), (Texts{test::layout::kArabicLines.begin(), test::layout::kArabicLines.begin() + 8}));
    for (const auto& line : *lines) {
        EXPECT_FALSE(line.usedVisionText) << "the file's text is confirmed: " << line.text;
        EXPECT_GT(line.box.width, 50);
    }
    // The same page from a trustworthy document is left to the other layouts.
    EXPECT_FALSE(TableText::canvasTable(opened.page(), image, ProductionQuality::good));
}

TEST_F(RecognisedPagesTest, APageWithoutTextGivesImagePageLines)
{
    const auto opened = open("picture", CairoPage({600, 800}, {}, {Rect{50, 50, 500, 300}}));
    const auto pdfPage = opened.pdf->page(0);
    ASSERT_TRUE(opened.page().chars.empty());
    std::vector<Word> words;
    std::int64_t order = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        auto drawn = test::layout::drawnLine(test::layout::kLatinLines[i], 80, 700 - 30.0 * static_cast<double>(i), false, order);
        words.insert(words.end(), drawn.words.begin(), drawn.words.end());
    }
    KnownWords recogniser(words, pdfPage->bounds(pdfdoc::Box::media));
    const auto lines = TableText::imagePageLines(opened.page(), RenderedPage(*pdfPage, recogniser));
    ASSERT_TRUE(lines);
    EXPECT_EQ(textsOf(*lines), (Texts{test::layout::kLatinLines.begin(), test::layout::kLatinLines.begin() + 3}));
    EXPECT_TRUE(lines->front().usedVisionText);
    EXPECT_NEAR(lines->front().box.minX(), 80, 0.01);
}

}  // namespace
}  // namespace quillo::convert
