/*
 * Checks the page layout stages against PDFs drawn on the spot with cairo, whose text is known
 * line by line. Each test draws a page, writes and extracts it through open(), and passes the
 * result to a BilingualPage or TableText call. Where KnownWords does the reading, its words come
 * from fileWords() or are built in the test, so the resulting text is asserted exactly. The
 * Tesseract tests at the end assert mainly on the diagnostics and report scores for the text
 * instead. The tests also run pdftoppm, ImageMagick and img2pdf, which must be installed.
 */
#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/TableText.h"

#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Formatting.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/layout/Tables.h"

#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/QuilloConvert/layout/SyntheticPages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/foundation/Unicode.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/vision/TextRecognition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace quillo::convert {
namespace {

using BilingualPage::ResolvedLine;
using test::convert::CairoPage;
using test::convert::CairoStroke;
using test::convert::CairoText;
using test::layout::textsOf;
using Texts = std::vector<std::string>;
using Word = VisionWords::Word;

// A recogniser that reads the words it was given, in page space, from any
// rendering of the page: each row of words one observation.
class KnownWords final : public VisionWords::Recognizer {
public:
    // The bounds must be the page box that the rendering covers, because recognize() divides by
    // their size; the tests pass the page's media box.
    KnownWords(std::vector<Word> words, Rect bounds) : m_words(std::move(words)), m_bounds(bounds) { }

    // Ignores both the image and the second argument, so a result depends on the words supplied
    // and not on how the page was drawn.
    std::vector<vision::TextObservation> recognize(const imaging::Image&, const std::vector<std::string>&) const override
    {
        ++calls;
        std::vector<vision::TextObservation> out;
        for (auto row : BilingualPage::rows(m_words)) {
            // The order field decides the reading sequence within a row, which lets an Arabic row
            // run from right to left. The row is a copy, so the stored words keep their own
            // sequence for the next call.
            std::stable_sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.order < b.order; });
            vision::TextObservation line;
            line.confidence = 0.9f;
            for (const Word& w : row) {
                const Rect b = w.box.standardized();
                line.string += (line.string.empty() ? "" : " ") + w.text;
                // Observations use fractions of the page measured from its top left, while page
                // space has y growing upwards, hence the flip through maxY. On a 600 × 800 page at
                // the origin, a box at x 60, y 700, 30 wide and 10 high becomes x 0.1, y (800 −
                // 710) / 800 = 0.1125, width 0.05, height 0.0125.
                line.words.push_back({w.text, {(b.minX() - m_bounds.minX()) / m_bounds.width,
                                               (m_bounds.maxY() - b.maxY()) / m_bounds.height, b.width / m_bounds.width,
                                               b.height / m_bounds.height}});
            }
            out.push_back(std::move(line));
        }
        return out;
    }

    // Mutable because recognize() is const; tests read it to assert how often a stage had the page
    // recognised.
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
    // Grouping runs on a normalised copy, so the words carry the text as normalisePage() leaves it
    // and the caller's page is unchanged.
    const ExtractedPage normalised = ArabicText::normalisePage(page);
    for (const TextLine& line : TextGrouping::lines(normalised)) {
        // A copy, since the line is const and its words may need sorting by their right edges.
        std::vector<TextWord> words = line.words;
        if (BilingualPage::containsArabicLetter(line.text()))
            std::stable_sort(words.begin(), words.end(),
                             [](const TextWord& a, const TextWord& b) { return a.box().maxX() > b.box().maxX(); });
        // The position in the output serves as the reading order. It runs on across lines, so it
        // is unique on the page, and KnownWords sorts by it.
        for (const TextWord& w : words)
            out.push_back({w.box(), w.text(), 0.9f, static_cast<std::int64_t>(out.size())});
    }
    return out;
}

const char* kLatinFont = "Liberation Sans 11";
const char* kArabicFont = "Noto Naskh Arabic 11";

// A Latin line as a sentence of its own.
std::string capitalised(std::string text)
{
    // Works only on text that starts with a lowercase ASCII letter: "north" becomes "North". Empty
    // text must not be passed, since the first byte is written without a check.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// Latin lines beside their Arabic lines, 60 points apart: far enough for
// neither column to take them for the lines of one paragraph.
CairoPage twoColumnPage(std::size_t rows = 11)
{
    std::vector<CairoText> texts;
    // Rows index straight into the sample lines, so there may be no more than twelve. With the
    // default eleven the last top is 60 + 60 × 10 = 660, inside the 800-point page.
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
    // The paragraph lines start 80, 108 and 136 points from the top, well clear of the table's
    // frame at 250.
    for (std::size_t i = 0; i < 3; ++i)
        texts.push_back({test::layout::kArabicLines[i], kArabicFont, {100, 80 + 28.0 * static_cast<double>(i)}});
    const double left = 100, top = 250, width = 300, rowHeight = 30;
    // The outer frame runs from 250 to 340 points below the page top. The strokes after it add row
    // rules at 280 and 310 and the column rule at x 250. The table test computes rows from the
    // same 30-point height, so change both together.
    std::vector<CairoStroke> strokes{{{{left, top}, {left + width, top}, {left + width, top + 3 * rowHeight}, {left, top + 3 * rowHeight}}, true, 1}};
    for (int r = 1; r < 3; ++r)
        strokes.push_back({{{left, top + r * rowHeight}, {left + width, top + r * rowHeight}}, false, 0.75});
    strokes.push_back({{{left + width / 2, top}, {left + width / 2, top + 3 * rowHeight}}, false, 0.75});
    // Cell text starts 20 points inside its column, at x 120 or 270, and 6 points below the rule
    // above it.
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
    // Keeps the open document, needed for rendering, beside the extraction of the same file.
    // page() throws when the extraction has no pages, because at() checks the index.
    struct Opened {
        std::unique_ptr<pdfdoc::Document> pdf;
        ExtractedDocument extracted;
        const ExtractedPage& page() const { return extracted.pages.at(0); }
    };
    // The PDF stays in home() under the given name, so a later step can hand it to an outside
    // tool; the raster and picture checks do so by name.
    Opened open(const std::string& name, const CairoPage& page)
    {
        const auto file = home() / (name + ".pdf");
        test::convert::writeCairoPDF(file, {page});
        Opened out{pdfdoc::Document::open(file), PDFExtractor::extract(file)};
        // EXPECT and not ASSERT, because Google Test's fatal assertions return without a value,
        // which a function returning Opened can't do.
        EXPECT_TRUE(out.pdf);
        EXPECT_EQ(out.extracted.pages.size(), 1u);
        return out;
    }
};

TEST_F(RecognisedPagesTest, ATwoColumnPagePairsEachLatinLineWithItsArabicLine)
{
    const auto opened = open("two-columns", twoColumnPage());
    const auto pdfPage = opened.pdf->page(0);
    // Recognition is fed the file's own words, so the two sources agree and the bands can be
    // compared exactly.
    KnownWords recogniser(fileWords(opened.page()), pdfPage->bounds(pdfdoc::Box::media));
    std::optional<BilingualPage::Layout> layout;
    // The layout is assigned inside the lambda so that the debug output of the very call under
    // test is at hand for the failure messages.
    const std::string out = test::convert::stdoutWithVariable("QUILLO_BILINGUAL_DEBUG", home(), [&] {
        layout = BilingualPage::layout(opened.page(), RenderedPage(*pdfPage, recogniser));
    });
    ASSERT_TRUE(layout) << out;
    EXPECT_EQ(recogniser.calls, 1);
    // Fatal, because the loop below indexes eleven bands.
    ASSERT_EQ(layout->bands.size(), 11u) << out;
    for (std::size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout->bands[i].left.lines, Texts{capitalised(test::layout::kLatinLines[i])});
        // The Arabic of a row that also holds Latin comes in logical order.
        EXPECT_EQ(layout->bands[i].right.lines, Texts{test::layout::kArabicLines[i]});
    }
    // The accepted range ends just past the start of the Arabic column at x 320; the Latin column
    // starts at x 60.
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
    // Words outside the table pass through unchanged. Those inside give only their boxes, and
    // their text is replaced by that of kTableCells.
    std::vector<Word> words;
    // A cell stays empty until a word's centre falls into it. One that never gets a word makes
    // value() throw below, so a badly extracted table can't slip through as a blank cell.
    std::vector<std::vector<std::optional<Rect>>> cellBoxes(kTableCells.size(), std::vector<std::optional<Rect>>(2));
    for (const Word& w : fileWords(opened.page())) {
        const Point c{w.box.midX(), w.box.midY()};
        if (!layout::holds(table.box, c)) {
            words.push_back(w);
            continue;
        }
        // Page y grows upwards, so the row is counted down from the table's top edge. With that
        // edge at 550, a centre at y 505 gives 45 / 30 = 1.5, cut to row 1. The at() calls below
        // throw if the result lies outside the grid.
        const std::size_t r = static_cast<std::size_t>((table.box.maxY() - c.y) / 30);
        const std::size_t k = c.x < table.columnEdges[1] ? 0 : 1;
        auto& box = cellBoxes.at(r).at(k);
        // The file may split a cell's text into several words, so their boxes are joined into one
        // for the single word recognised there.
        box = box ? box->unionWith(w.box) : w.box;
    }
    for (std::size_t r = 0; r < kTableCells.size(); ++r)
        for (std::size_t k = 0; k < 2; ++k)
            words.push_back({cellBoxes[r][k].value(), kTableCells[r][k], 0.9f, static_cast<std::int64_t>(words.size())});
    KnownWords recogniser(words, pdfPage->bounds(pdfdoc::Box::media));
    const auto refilled = TableText::refillTables(tables, opened.page(), RenderedPage(*pdfPage, recogniser));
    ASSERT_EQ(refilled.tables.size(), 1u);
    EXPECT_EQ(refilled.tables[0].rows, kTableCells);
    // The three paragraph lines come back as page lines, with no cell text among them.
    EXPECT_EQ(textsOf(refilled.lines), (Texts{test::layout::kArabicLines.begin(), test::layout::kArabicLines.begin() + 3}));
}

TEST_F(RecognisedPagesTest, ASuspectArabicPageGivesCanvasLines)
{
    const auto opened = open("arabic", arabicPage());
    const auto pdfPage = opened.pdf->page(0);
    KnownWords recogniser(fileWords(opened.page()), pdfPage->bounds(pdfdoc::Box::media));
    const RenderedPage image(*pdfPage, recogniser);
    // Drawn by cairo, the document keeps its text's positions and rates
    // good; the page is taken as one of a document that rates poor.
    EXPECT_EQ(opened.extracted.profile().productionQuality(), ProductionQuality::good);
    const ProductionQuality quality = ProductionQuality::poor;
    const auto lines = TableText::canvasTable(opened.page(), image, quality);
    ASSERT_TRUE(lines);
    EXPECT_EQ(textsOf(*lines), (Texts{test::layout::kArabicLines.begin(), test::layout::kArabicLines.begin() + 8}));
    for (const auto& line : *lines) {
        EXPECT_FALSE(line.usedVisionText) << "the file's text is confirmed: " << line.text;
        // Guards against lines that have the right text but were placed with a collapsed box.
        EXPECT_GT(line.box.width, 50);
    }
    // The same page from a trustworthy document is left to the other layouts.
    EXPECT_FALSE(TableText::canvasTable(opened.page(), image, ProductionQuality::good));
    // The poor-quality call and the good-quality call each cost one reading, so even a refused
    // page is recognised.
    EXPECT_EQ(recogniser.calls, 2) << "each stage call reads the page itself";

    // Through a conversion's words, the stages read the page once between them.
    VisionWords::PageWords shared(recogniser);
    // PageWords stands between the stages and the recogniser and holds on to the first reading, so
    // the two calls below raise the count only from 2 to 3.
    const RenderedPage once(*pdfPage, shared);
    EXPECT_TRUE(TableText::canvasTable(opened.page(), once, quality));
    EXPECT_TRUE(TableText::canvasTable(opened.page(), once, quality));
    EXPECT_EQ(recogniser.calls, 3);
}

// Recognition that misreads some lines of a text layer it otherwise confirms
// never replaces the layer's text: the page keeps its own words, placed from
// the rendering when its document lost its positions, and is left to the
// other layouts when not.
TEST_F(RecognisedPagesTest, AConfirmedTextLayerKeepsItsTextOverMisreadings)
{
    const auto opened = open("arabic", arabicPage());
    const auto pdfPage = opened.pdf->page(0);
    std::vector<Word> misread = fileWords(opened.page());
    // Lines are 28 points apart, so the second lies about 28 points below the first and the third
    // about 56. A limit 40 points under the first word's lower edge falls between them. This needs
    // the first word to come from the top line.
    const double firstTwoLines = misread.front().box.minY() - 40;
    std::size_t changed = 0;
    for (Word& w : misread) {
        if (w.box.midY() < firstTwoLines)
            continue;
        // Read backwards, letter by letter.
        std::vector<std::string> letters;
        // Reversal goes by grapheme, so a letter keeps its combining marks and its UTF-8 bytes
        // stay whole.
        for (const auto piece : foundation::unicode::graphemes(w.text))
            letters.emplace_back(piece);
        std::string backwards;
        for (auto it = letters.rbegin(); it != letters.rend(); ++it)
            backwards += *it;
        // A word that reads the same backwards, such as a single letter, does not count as
        // misread.
        changed += backwards != w.text;
        w.text = backwards;
    }
    // The first two lines hold twelve words. Requiring at least four changed ones proves that the
    // recogniser really disagrees with the layer, without which the test would pass for nothing.
    ASSERT_GE(changed, 4u);
    KnownWords recogniser(misread, pdfPage->bounds(pdfdoc::Box::media));
    const RenderedPage image(*pdfPage, recogniser);
    const auto lines = TableText::canvasTable(opened.page(), image, ProductionQuality::poor);
    ASSERT_TRUE(lines);
    // All eight lines must come back as drawn, including the two that recognition reversed.
    EXPECT_EQ(textsOf(*lines), (Texts{test::layout::kArabicLines.begin(), test::layout::kArabicLines.begin() + 8}));
    EXPECT_FALSE(TableText::canvasTable(opened.page(), image, ProductionQuality::good));
}

TEST_F(RecognisedPagesTest, APageWithoutTextGivesImagePageLines)
{
    // The page holds one picture and no text. The words built below are not in that picture, which
    // is no matter because KnownWords never looks at the rendering.
    const auto opened = open("picture", CairoPage({600, 800}, {}, {Rect{50, 50, 500, 300}}));
    const auto pdfPage = opened.pdf->page(0);
    ASSERT_TRUE(opened.page().chars.empty());
    std::vector<Word> words;
    std::int64_t order = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        // The counter is passed by reference, so the numbering runs on across the three lines.
        auto drawn = test::layout::drawnLine(test::layout::kLatinLines[i], 80, 700 - 30.0 * static_cast<double>(i), false, order);
        words.insert(words.end(), drawn.words.begin(), drawn.words.end());
    }
    KnownWords recogniser(words, pdfPage->bounds(pdfdoc::Box::media));
    const auto lines = TableText::imagePageLines(opened.page(), RenderedPage(*pdfPage, recogniser));
    ASSERT_TRUE(lines);
    EXPECT_EQ(textsOf(*lines), (Texts{test::layout::kLatinLines.begin(), test::layout::kLatinLines.begin() + 3}));
    EXPECT_TRUE(lines->front().usedVisionText);
    // The box has gone from page space to fractions of the page and back, so the comparison leaves
    // room for rounding.
    EXPECT_NEAR(lines->front().box.minX(), 80, 0.01);
}

// A binary PGM's size and its pixels, rows without padding.
struct Grey {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Accepts only binary 8-bit grey files whose header has no comment lines; anything else, an
// unreadable file or a short one gives nullopt.
std::optional<Grey> readPGM(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Grey out;
    in >> magic >> out.width >> out.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
    // general would swallow leading pixels whose values happen to be whitespace codes.
    in.get();
    if (magic != "P5" || maxValue != 255 || out.width <= 0 || out.height <= 0)
        return std::nullopt;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    in.read(reinterpret_cast<char*>(out.pixels.data()), static_cast<std::streamsize>(out.pixels.size()));
    // A read that ends early sets the stream's fail state, so a truncated file is refused and not
    // returned half filled.
    return in ? std::optional(out) : std::nullopt;
}

void writePGM(const std::filesystem::path& file, const TableText::PageRaster& raster)
{
    std::ofstream out(file, std::ios::binary);
    out << "P5\n" << raster.width << " " << raster.height << "\n255\n";
    // PGM has no row padding, so each row writes only its width, for instance 903 bytes out of a
    // 904-byte stride.
    for (std::size_t y = 0; y < raster.height; ++y)
        out.write(reinterpret_cast<const char*>(raster.pixels.data() + y * raster.bytesPerRow),
                  static_cast<std::streamsize>(raster.width));
}

// Dark means below 170 of 255. The neighbour search in the raster test uses the same limit, and
// its allowances are fractions of this count, so the two must change together.
std::size_t darkPixels(std::span<const std::uint8_t> pixels)
{
    return static_cast<std::size_t>(std::count_if(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p < 170; }));
}

TEST_F(RecognisedPagesTest, TheInkRasterMatchesTheOutsideRenderer)
{
    // 602 points wide: 903 pixels a row, padded to 904 bytes.
    CairoPage drawn = twoColumnPage(6);
    drawn.size = {602, 800};
    drawn.pictures = {Rect{380, 500, 150, 120}};
    drawn.strokes = {{{{50, 650}, {550, 650}, {550, 760}, {50, 760}}, true, 2}};
    const auto opened = open("raster", drawn);
    const auto pdfPage = opened.pdf->page(0);
    const auto raster = TableText::raster(*pdfPage);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->width, 903u);
    EXPECT_EQ(raster->height, 1200u);
    EXPECT_EQ(raster->bytesPerRow, 904u);
    EXPECT_EQ(raster->scale, 1.5);
    const auto ours = home() / "ours.pgm";
    writePGM(ours, *raster);

    const auto prefix = home() / "theirs";
    const auto pdf = home() / "raster.pdf";
    // PDF space has 72 points to the inch, so 108 dpi equals the raster's scale of 1.5. With
    // -singlefile no page number is added, and the output is exactly theirs.pgm.
    ASSERT_EQ(test::runTool({"pdftoppm", "-gray", "-r", "108", "-singlefile", pdf.string(), prefix.string()}).exitCode, 0);
    const auto theirs = readPGM(prefix.string() + ".pgm");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->width, 903);
    EXPECT_EQ(theirs->height, 1200);

    // Drops the padding byte of each row, so that y * w + x addresses the same pixel in both
    // images.
    std::vector<std::uint8_t> ourPixels;
    for (std::size_t y = 0; y < raster->height; ++y)
        ourPixels.insert(ourPixels.end(), raster->pixels.begin() + static_cast<std::ptrdiff_t>(y * raster->bytesPerRow),
                         raster->pixels.begin() + static_cast<std::ptrdiff_t>(y * raster->bytesPerRow + raster->width));
    const std::size_t ourDark = darkPixels(ourPixels), theirDark = darkPixels(theirs->pixels);
    // Without this floor two blank renderings would agree perfectly and pass.
    EXPECT_GT(theirDark, 10000u);
    EXPECT_NEAR(static_cast<double>(ourDark), static_cast<double>(theirDark), 0.05 * static_cast<double>(theirDark));
    // The two renderers place glyph edges up to a pixel apart: every dark
    // pixel of one has a dark pixel of the other within one pixel.
    auto unmatched = [&](std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
        const int w = theirs->width, h = theirs->height;
        std::size_t n = 0;
        // The outermost pixels are skipped so that the 3 × 3 neighbourhood never reaches outside
        // the image.
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x) {
                if (a[static_cast<std::size_t>(y * w + x)] >= 170)
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        near = b[static_cast<std::size_t>((y + dy) * w + x + dx)] < 170;
                n += near ? 0 : 1;
            }
        return n;
    };
    // Checked in both directions, because ink missing from one image shows only when starting from
    // the other. Each side may have just under half a percent of its dark pixels unmatched.
    EXPECT_LT(unmatched(ourPixels, theirs->pixels), ourDark / 200);
    EXPECT_LT(unmatched(theirs->pixels, ourPixels), theirDark / 200);
    // And the outside comparison at a third of the size, where those edges merge.
    for (const auto& name : {std::string("ours"), std::string("theirs")})
        ASSERT_EQ(test::runTool({"convert", (home() / (name + ".pgm")).string(), "-scale", "33.3333%",
                                 (home() / (name + "-third.pgm")).string()}).exitCode, 0);
    // The exit code is not asserted, since compare also returns non-zero when the images merely
    // differ; the count at the front of its output is used.
    const auto compare = test::runTool({"compare", "-metric", "AE", "-fuzz", "25%", (home() / "ours-third.pgm").string(),
                                        (home() / "theirs-third.pgm").string(), "null:"});
    const double differing = std::stod(compare.output);
    // A third of 903 × 1200 is 301 × 400, so at most about 1204 pixels, one percent, may differ by
    // more than the fuzz.
    EXPECT_LT(differing, 0.01 * 301 * 400) << compare.output;

    // The ink test on the real raster: text, white paper, and a box past the
    // right edge over white, which only row padding lies beyond.
    const Rect bounds = pdfPage->bounds(pdfdoc::Box::media);
    // Boxes are in page space with y upwards: 723 to 738 is 62 to 77 points below the top, where
    // the first Latin line is drawn.
    EXPECT_TRUE(TableText::hasInk({60, 723, 150, 15}, raster, bounds));
    // This box lies 685 to 700 points below the top, inside the stroked frame but clear of its
    // edges.
    EXPECT_FALSE(TableText::hasInk({60, 100, 150, 15}, raster, bounds));
    EXPECT_FALSE(TableText::hasInk({595, 100, 40, 15}, raster, bounds));
}

// Lines of words for scoring.
Scoring::Lines wordLines(const Texts& lines)
{
    Scoring::Lines out;
    for (const auto& l : lines) {
        std::istringstream in(l);
        // Added before any word is read, so an empty line still counts as a line with no words.
        out.emplace_back();
        for (std::string w; in >> w;)
            out.back().push_back(w);
    }
    return out;
}

// Only formats the three accuracies for report(); a low score fails nothing.
std::string scored(const Texts& produced, const Texts& expected, const std::string& name)
{
    const auto r = Scoring::score(wordLines(produced), wordLines(expected), name);
    return name + ": words " + layout::fixed(r.wordAccuracy, 2) + ", lines " + layout::fixed(r.lineAccuracy, 2)
        + ", characters " + layout::fixed(r.charAccuracy, 2);
}

// The pages above read by Tesseract itself: what each stage decides and how
// close its text comes to the known text, printed as the fidelity report of
// this recogniser; and the diagnostics, written exactly while their variable
// is present.
class TesseractPagesTest : public RecognisedPagesTest {
protected:
    // Holds OpenMP, which Tesseract can use, to one thread; the last argument replaces a value
    // already in the environment.
    void SetUp() override { setenv("OMP_THREAD_LIMIT", "1", 1); }
    static void report(const std::string& text)
    {
        std::cout << "  fidelity | " << text << "\n";
        RecordProperty("fidelity", text);
    }
    // Passes on empty output, so callers check separately that something was written.
    static void expectPrefixed(const std::string& out, const std::vector<std::string>& prefixes)
    {
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            EXPECT_TRUE(std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return line.rfind(p, 0) == 0; }))
                << line;
    }
};

TEST_F(TesseractPagesTest, TheTwoColumnPage)
{
    const auto opened = open("two-columns", twoColumnPage());
    const auto pdfPage = opened.pdf->page(0);
    std::optional<BilingualPage::Layout> layout;
    // No recogniser is given here, so the page is read by Tesseract.
    const RenderedPage image(*pdfPage);
    const std::string out = test::convert::stdoutWithVariable(
        "QUILLO_BILINGUAL_DEBUG", home(), [&] { layout = BilingualPage::layout(opened.page(), image); });
    ASSERT_FALSE(out.empty());
    expectPrefixed(out, {"  [bilingual] "});
    std::istringstream lines(out);
    std::string last;
    // Occupancy lines are kept out of the report. The 14 characters cut from the others are the
    // prefix "  [bilingual] ".
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("  [bilingual] occupancy", 0) != 0)
            report("two columns: " + line.substr(14));
    Texts left, right, wantLeft, wantRight;
    // Without a layout both sides stay empty and are scored as such, so the report still shows the
    // outcome.
    if (layout)
        for (const auto& band : layout->bands) {
            left.insert(left.end(), band.left.lines.begin(), band.left.lines.end());
            right.insert(right.end(), band.right.lines.begin(), band.right.lines.end());
        }
    for (std::size_t i = 0; i < 11; ++i) {
        wantLeft.push_back(capitalised(test::layout::kLatinLines[i]));
        wantRight.push_back(test::layout::kArabicLines[i]);
    }
    report(std::string("two columns: ") + (layout ? "side by side, " + std::to_string(layout->bands.size()) + " bands" : "not side by side"));
    report(scored(left, wantLeft, "two columns, Latin"));
    report(scored(right, wantRight, "two columns, Arabic"));
    // This renderer's text layer holds the Arabic of these rows in visual order.
    Texts reversed;
    for (const auto& line : right) {
        // Taken by grapheme so that combining marks stay with their letters when the line is
        // turned round.
        const auto chars = foundation::unicode::graphemes(line);
        reversed.emplace_back();
        for (auto c = chars.rbegin(); c != chars.rend(); ++c)
            reversed.back() += *c;
    }
    report(scored(reversed, wantRight, "two columns, Arabic read back to front"));

    // Unset, nothing is written.
    testing::internal::CaptureStdout();
    (void)BilingualPage::layout(opened.page(), image);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(TesseractPagesTest, TheArabicPagesAsCanvasesTablesAndImages)
{
    const Texts arabic(test::layout::kArabicLines.begin(), test::layout::kArabicLines.begin() + 8);
    {
        const auto opened = open("arabic", arabicPage());
        const auto pdfPage = opened.pdf->page(0);
        const RenderedPage image(*pdfPage);
        std::optional<std::vector<ResolvedLine>> lines, suspect;
        // A confirmed layer of good production is left before any repair;
        // of poor production it is placed, the lines checked on the way.
        setenv("QUILLO_REPAIR_DEBUG", "", 1);
        // The repair variable was set to an empty string just before, as its presence is what
        // matters. With both variables set, the prefixes expected below cover canvas, line and
        // repair output.
        const std::string canvasOut = test::convert::stdoutWithVariable("QUILLO_CANVAS_DEBUG", home(), [&] {
            lines = TableText::canvasTable(opened.page(), image, ProductionQuality::good);
            suspect = TableText::canvasTable(opened.page(), image, ProductionQuality::poor);
        });
        // Must come before the silent check further down, which expects no output at all.
        unsetenv("QUILLO_REPAIR_DEBUG");
        EXPECT_NE(canvasOut.find("  [canvas] contiguity overall "), std::string::npos) << canvasOut;
        EXPECT_NE(canvasOut.find("  [canvas] repaired "), std::string::npos) << canvasOut;
        expectPrefixed(canvasOut, {"  [canvas] ", "  [vline ", "  [repair] "});
        std::istringstream in(canvasOut);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("  [canvas]", 0) == 0)
                report("Arabic page, good then poor quality: " + line.substr(11));
        report(std::string("Arabic page, good quality: ") + (lines ? "a canvas" : "no canvas"));

        report(std::string("Arabic page, poor quality: ") + (suspect ? std::to_string(suspect->size()) + " canvas lines" : "no canvas"));
        report(scored(suspect ? textsOf(*suspect) : Texts{}, arabic, "Arabic canvas"));
        testing::internal::CaptureStdout();
        (void)TableText::canvasTable(opened.page(), image, ProductionQuality::poor);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    {
        const auto opened = open("table", tablePage());
        const auto pdfPage = opened.pdf->page(0);
        const auto [tables, outside] = Tables::detect(opened.page());
        ASSERT_EQ(tables.size(), 1u);
        // The temporary RenderedPage lives until the end of the full expression, so it outlasts
        // the call.
        const auto refilled = TableText::refillTables(tables, opened.page(), RenderedPage(*pdfPage));
        Texts cells, want;
        for (const auto& t : refilled.tables)
            for (const auto& row : t.rows)
                cells.insert(cells.end(), row.begin(), row.end());
        for (const auto& row : kTableCells)
            want.insert(want.end(), row.begin(), row.end());
        report("Arabic table: " + std::to_string(refilled.tables.size()) + " tables, " + std::to_string(refilled.lines.size()) + " lines");
        report(scored(cells, want, "Arabic table cells"));
        report(scored(textsOf(refilled.lines), Texts(arabic.begin(), arabic.begin() + 3), "Arabic table page lines"));
    }
    {
        // The Arabic page as a picture only.
        const auto shown = home() / "shown";
        // Reuses arabic.pdf, which the first block wrote, so that block has to run earlier.
        ASSERT_EQ(test::runTool({"pdftoppm", "-r", "150", "-png", "-singlefile", (home() / "arabic.pdf").string(), shown.string()}).exitCode, 0);
        const auto scanned = home() / "scanned.pdf";
        // The same 150 dpi as the rendering restores the page size: 600 points become 1250 pixels,
        // and 1250 / 150 × 72 is 600 again.
        ASSERT_EQ(test::runTool({"img2pdf", "--imgsize", "150dpi", "-o", scanned.string(), shown.string() + ".png"}).exitCode, 0);
        auto pdf = pdfdoc::Document::open(scanned);
        ASSERT_TRUE(pdf);
        const auto extracted = PDFExtractor::extract(scanned);
        ASSERT_EQ(extracted.pages.size(), 1u);
        // Confirms that the new file has no text layer, so any line found comes from recognition.
        EXPECT_TRUE(extracted.pages[0].chars.empty());
        const auto lines = TableText::imagePageLines(extracted.pages[0], RenderedPage(*pdf->page(0)));
        report(std::string("Arabic picture page: ") + (lines ? std::to_string(lines->size()) + " lines" : "no lines"));
        report(scored(lines ? textsOf(*lines) : Texts{}, arabic, "Arabic picture page"));
    }
}

}  // namespace
}  // namespace quillo::convert
