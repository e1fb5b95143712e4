/*
 * Checks how the TableText functions turn recognised words, file characters, pictures and drawn
 * pixels into page lines and table cells. Small builders lay out words, characters, tables and
 * grey rasters in points, with y growing upwards, so that the expected splits and texts can be
 * worked out from the numbers. FakePageImage stands for the drawn page: it hands back the given
 * words or a failure, and counts how often it was asked. The tests climb from gaps, ink and
 * reading order through page lines and line repair to cutting and refilling tables, and end with
 * pages rebuilt from recognition. Environment variables belong to the whole process, so a test
 * that sets one has to clear it again.
 */
#include "QuilloConvert/layout/TableText.h"

#include "QuilloConvert/layout/Characters.h"

#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/QuilloConvert/layout/FakePageImage.h"
#include "tests/QuilloConvert/layout/SyntheticPages.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using BilingualPage::FileTextMatcher;
using BilingualPage::ResolvedLine;
using TableText::PageRaster;
using test::layout::FakePageImage;
using test::layout::joined;
using test::layout::row;
using test::layout::recognisedWord;
using test::layout::textsOf;
using Texts = std::vector<std::string>;
using Word = VisionWords::Word;

// The glyph height is taken from the box, and the flags start false with the optional fields
// empty. A line that comes back with usedVisionText set therefore got it from the function under
// test.
ResolvedLine tableLine(std::string text, Rect box)
{
    return {std::move(text), box, false, std::nullopt, box.height, false, std::nullopt};
}

// Words side by side from x 0, each 10 points wide, with the given gaps.
std::vector<Word> spaced(std::initializer_list<double> gaps)
{
    // The first word carries order 0, and x below holds the right edge of the word placed last.
    std::vector<Word> out{recognisedWord("w0", {0, 0, 10, 10}, 0)};
    double x = 10;
    for (const double g : gaps) {
        // A negative gap makes the next word overlap the one before: gaps {10, -3} put words at
        // 0–10, 20–30 and 27–37.
        x += g;
        // The size before the push serves as both name and order, so the word after the first gap
        // is w1 with order 1.
        out.push_back(recognisedWord("w" + std::to_string(out.size()), {x, 0, 10, 10}, static_cast<std::int64_t>(out.size())));
        x += 10;
    }
    return out;
}

TEST(PageLinesTest, WordGapsAndSegments)
{
    // Overlaps are reported as negative gaps rather than clamped to zero, and n words give n − 1
    // gaps.
    EXPECT_EQ(TableText::wordGaps(spaced({10, -3})), (std::vector<double>{10, -3}));
    EXPECT_TRUE(TableText::wordGaps({}).empty());
    auto sizes = [](const std::vector<std::vector<Word>>& segments) {
        std::vector<std::size_t> out;
        for (const auto& s : segments)
            out.push_back(s.size());
        return out;
    };
    // Median positive gap 12: limit max(22, 42) = 42.
    EXPECT_EQ(sizes(TableText::segments(spaced({10, 12, 40}))), (std::vector<std::size_t>{4}));
    // Limit 22: split before the word after the 30-point gap.
    EXPECT_EQ(sizes(TableText::segments(spaced({5, 5, 30}))), (std::vector<std::size_t>{3, 1}));
    // No positive gap: 22.
    EXPECT_EQ(sizes(TableText::segments(spaced({-1, -1}))), (std::vector<std::size_t>{3}));
    // Sorted by minX first.
    auto reversed = spaced({5, 5, 30});
    // Reversed input puts w3 first. Without sorting, the gaps would be measured between the wrong
    // edges and the split would land elsewhere.
    std::reverse(reversed.begin(), reversed.end());
    const auto segments = TableText::segments(reversed);
    // An assertion that stops the test, because the lines below index the second segment.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0][0].text, "w0");
    EXPECT_EQ(segments[1][0].text, "w3");
}

// A raster of `width` × `height` white pixels, rows padded with zero bytes to `bytesPerRow`.
PageRaster whiteRaster(std::size_t width, std::size_t height, std::size_t bytesPerRow)
{
    PageRaster r;
    r.width = width;
    r.height = height;
    r.bytesPerRow = bytesPerRow;
    r.scale = 1.5;
    // The buffer starts at zero, which is black, and only the first `width` bytes of each row turn
    // white. Padding thus stays black, so code that reads beyond a row's pixels finds false ink.
    r.pixels.assign(bytesPerRow * height, 0);
    for (std::size_t y = 0; y < height; ++y)
        std::fill_n(r.pixels.begin() + static_cast<std::ptrdiff_t>(y * bytesPerRow), width, 255);
    return r;
}

TEST(PageLinesTest, TheInkTest)
{
    // A page 20 × 20 points: 30 × 30 pixels, rows of 32 bytes.
    PageRaster raster = whiteRaster(30, 30, 32);
    const Rect bounds{0, 0, 20, 20};
    for (std::size_t y = 0; y < 15; ++y)  // the top half black
        std::fill_n(raster.pixels.begin() + static_cast<std::ptrdiff_t>(y * 32), 30, 0);
    struct Case {
        const char* name;
        Rect box;
        bool ink;
    };
    // Row 0 of the raster is the top of the page, so y is flipped. The box {2, 12, 8, 6} reaches
    // from y 12 to 18, which is pixel rows (20 − 18) × 1.5 = 3 to (20 − 12) × 1.5 = 12, all within
    // the 15 black rows. The box at y 2 to 8 falls on rows 18 to 27, which are white.
    const Case cases[] = {
        {"on black", {2, 12, 8, 6}, true},
        {"on white", {2, 2, 8, 6}, false},
        {"left of the page", {-30, 2, 10, 6}, false},
        {"right of the page", {25, 12, 10, 6}, false},
        {"above it", {2, 25, 8, 6}, false},
        {"below it", {2, -20, 8, 6}, false},
        {"one pixel wide", {2, 12, 0.5, 6}, false},
        // Past the right edge only row padding is beyond the page's pixels: a
        // white area stays white however far the box reaches.
        {"reaching past the right edge over white", {18, 2, 30, 6}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableText::hasInk(c.box, raster, bounds), c.ink);
    }
    // Without a raster nothing can disprove the ink, so the answer is true even for the box that
    // was white above. Pages that were not drawn keep their text this way.
    EXPECT_TRUE(TableText::hasInk({2, 2, 8, 6}, std::nullopt, bounds));
    // Just over 1.5 % dark samples: 1 dark sample in 64 is 1.56 %.
    PageRaster sparse = whiteRaster(30, 30, 32);
    // The first byte is the top left pixel, and it must be one of the sampled ones for the box
    // below to find it.
    sparse.pixels[0] = 0;
    EXPECT_TRUE(TableText::hasInk({0, 9.5, 10.5, 10.5}, sparse, bounds));  // pixels 0…15 both ways: 8 × 8 samples
    sparse.pixels[0] = 170;
    EXPECT_FALSE(TableText::hasInk({0, 9.5, 10.5, 10.5}, sparse, bounds));  // 170 is not dark
}

TEST(PageLinesTest, ReadingOrder)
{
    auto at = [](std::string text, double x, double midY) { return tableLine(std::move(text), {x, midY - 5, 10, 10}); };
    // Middles 2 points apart still count as one row, read left to right. At 2.01 points apart in
    // the next check the higher line comes first, although it stands further right.
    EXPECT_EQ(textsOf(TableText::readingOrder({at("right", 100, 500), at("left", 0, 498)})), (Texts{"left", "right"}));
    EXPECT_EQ(textsOf(TableText::readingOrder({at("right", 100, 500), at("left", 0, 497.99)})), (Texts{"right", "left"}));
    EXPECT_EQ(textsOf(TableText::readingOrder({at("low", 0, 100), at("high", 50, 700), at("mid", 0, 400)})),
              (Texts{"high", "mid", "low"}));
    // Heights chaining in steps of 1.5 points: no strict weak order, and still one answer.
    const std::vector<ResolvedLine> chain{at("c", 0, 503), at("b", 50, 501.5), at("a", 100, 500), at("d", 20, 504.5)};
    const auto once = TableText::readingOrder(chain);
    // Neighbours in height are 1.5 points apart and so share a row pairwise, but the ends do not.
    // c and d go left to right, d comes before b because it is 3 points higher, and b and a go
    // left to right again.
    EXPECT_EQ(textsOf(once), (Texts{"c", "d", "b", "a"}));
    // Sorting the sorted lines again must lose none of them; only the count is checked here, not
    // the order.
    EXPECT_EQ(TableText::readingOrder(once).size(), 4u);
}

class PageLinesPageTest : public ::testing::Test {
protected:
    // Runs pageLines the way a caller would, with the page's own characters as the file text.
    // Leaving out `image` means that no ink can be looked up.
    std::vector<ResolvedLine> lines(const ExtractedPage& page, std::span<const Word> words,
                                    std::span<const Rect> excluding = {}, const PageImage* image = nullptr)
    {
        // The matcher is built anew from the page's characters on each call, so one case cannot
        // influence the next.
        FileTextMatcher matcher(TextGrouping::lines(page.chars));
        matcher.sideBound = true;
        return TableText::pageLines(words, page, page, matcher, excluding, image);
    }
};

ExtractedPage pageOf(std::vector<ExtractedChar> chars, std::vector<Rect> images = {})
{
    ExtractedPage p;
    p.size = {600, 800};
    p.chars = std::move(chars);
    p.images = std::move(images);
    return p;
}

TEST_F(PageLinesPageTest, RecognisedLinesAndFileTextClusters)
{
    const auto chars = joined({row("Invoice total", 50, 700), row("Hidden note", 50, 400)});
    // The word boxes sit exactly on the file's characters, which are 6 points wide each: seven
    // letters make 42, and after a space of 6 the word "total" starts at 50 + 48 = 98.
    const std::vector<Word> words{recognisedWord("Invoice", {50, 700, 42, 10}, 0), recognisedWord("total", {98, 700, 30, 10}, 1)};
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        std::vector<Word> words;
        std::vector<Rect> images;
        std::vector<Rect> excluding;
        Texts want;
    };
    // Some numbers sit close to a limit. The excluded box ends at y 704, just below the middle of
    // "total" at 705, and reaches 707 once grown by 3. The 25-point picture spans x 60 to 85,
    // which holds the middle of "Invoice" at 71 but not "total". Four characters of 2 points are 8
    // wide and too narrow, while 2.1 points each give 8.4. A lone "x" yields nothing at all, since
    // one character is also too few for a cluster.
    const Case cases[] = {
        {"file text where recognition read nothing is added", chars, words, {}, {}, {"Invoice total", "Hidden note"}},
        {"no recognised words: only clusters", chars, {}, {}, {}, {"Invoice total", "Hidden note"}},
        {"no characters: only recognised lines", {}, words, {}, {}, {"Invoice total"}},
        {"a word in an excluded box grown by 3 is left out", {}, words, {}, {{95, 695, 40, 9}}, {"Invoice"}},
        {"and so is a cluster", chars, {}, {}, {{40, 390, 100, 20}}, {"Invoice total"}},
        {"a word on a picture of 24 points counts as on none", {}, words, {{60, 690, 24, 100}}, {}, {"Invoice total"}},
        {"a word on a picture with no file text under it goes", {}, words, {{60, 690, 25, 100}}, {}, {"total"}},
        {"a word on a picture the file backs stays", chars, words, {{40, 690, 100, 100}}, {},
         {"Invoice total", "Hidden note"}},
        {"a one-character word on a picture goes even when backed", row("x", 50, 700),
         {recognisedWord("x", {50, 700, 6, 10})}, {{40, 690, 100, 100}}, {}, {}},
        {"three characters make no cluster", row("abc", 50, 400), {}, {}, {}, {}},
        {"nor a cluster 8 points wide", row("abcd", 50, 400, 2), {}, {}, {}, {}},
        {"a cluster 8.4 points wide is added", row("abcd", 50, 400, 2.1), {}, {}, {}, {"abcd"}},
        {"a cluster on the height of a line, at the other end of the page", joined({chars, row("Margin", 450, 702)}),
         words, {}, {}, {"Invoice total", "Hidden note"}},
        {"a cluster the line beside it already holds", joined({row("Invoice total", 50, 700), row("total", 300, 690)}),
         words, {}, {}, {"Invoice total"}},
        // The second cluster stands on the height of the first, now a line.
        {"a wide gap splits a row into clusters", joined({row("left part", 50, 400), row("right part", 300, 400)}), {},
         {}, {}, {"left part"}},
        {"a row extracted right to left is never split", row("abcdefgh", 300, 400, -20), {}, {}, {}, {"abcdefgh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Characters and pictures go on the page, while the excluded boxes are handed over
        // separately, as pageLines takes them as an argument of its own.
        ExtractedPage page = pageOf(c.chars, c.images);
        EXPECT_EQ(textsOf(lines(page, c.words, c.excluding)), c.want);
    }
}

TEST_F(PageLinesPageTest, LinesTakeColoursAndClustersTheirHeights)
{
    ExtractedPage page = pageOf(joined({row("Hidden note", 50, 400), row("Tall", 50, 200, 6, 14)}));
    // The spot at (60, 405) lies inside "Hidden note", which covers x 50 to 116 and y 400 to 410.
    // "Tall" at y 200 has no spot and must stay without a colour.
    page.colourSpots = {{{60, 405}, "FF0000"}};
    // With no recognised words both lines come from file text alone, hence usedVisionText stays
    // false.
    const auto out = lines(page, {});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].colourHex, "FF0000");
    EXPECT_EQ(out[1].colourHex, std::nullopt);
    EXPECT_FALSE(out[0].usedVisionText);
    // The height comes from the characters, drawn 14 points high here; the box is four of them at
    // 6 points, 24 wide.
    EXPECT_EQ(out[1].glyphHeight, 14);
    EXPECT_EQ(out[1].box, (Rect{50, 200, 24, 14}));
}

TEST_F(PageLinesPageTest, ClustersNeedInkWhenThePageIsDrawn)
{
    // The page's top half drawn black at 1.5 pixels a point, the rest white.
    const Rect bounds{0, 0, 600, 800};
    // 600 × 800 points at 1.5 pixels a point make 900 × 1200 pixels, without padding. The first
    // 600 rows are the page from y 400 up, so the text at y 700 lies on black and the one at y 100
    // on white.
    PageRaster raster = whiteRaster(900, 1200, 900);
    std::fill_n(raster.pixels.begin(), 900 * 600, 0);
    const FakePageImage image(std::vector<Word>{}, bounds, raster);
    const ExtractedPage page = pageOf(joined({row("Visible text", 50, 700), row("White on white", 50, 100)}));
    EXPECT_EQ(textsOf(lines(page, {}, {}, &image)), (Texts{"Visible text"}));
    // The same page without an image keeps both lines, which shows that the missing ink alone
    // removed the second.
    EXPECT_EQ(textsOf(lines(page, {})), (Texts{"Visible text", "White on white"}));
}

// Rows of recognised words for the repair: one row per line text.
std::vector<std::vector<Word>> recognisedRows(const std::vector<Texts>& rows)
{
    // Words are 30 points wide at a pitch of 36, so 6 points separate them, and each row lies 20
    // points below the last. The order runs on from row to row. The flat list is then grouped by
    // BilingualPage::rows, so repairs see rows made by the real grouping.
    std::vector<Word> words;
    std::int64_t order = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double x = 0;
        for (const auto& t : rows[r]) {
            words.push_back(recognisedWord(t, {x, 700 - 20.0 * static_cast<double>(r), 30, 10}, order++));
            x += 36;
        }
    }
    return BilingualPage::rows(words);
}

using LineRepairTest = test::HomeTest;

TEST_F(LineRepairTest, LinesTheRecognitionDoesNotConfirmTakeItsText)
{
    struct Case {
        const char* name;
        std::string text;
        Texts recognised;
        std::string want;
        std::size_t repaired;
    };
    // A line keeps its text when 4 of 5 words are confirmed (0.8) and loses it at 3 of 5 (0.6). A
    // word may also be supported by a longer one holding its characters in order: 7 of 8 are
    // enough, 3 of 10 are not. Words of two characters are left out on both sides, so a line or a
    // row made only of them changes nothing.
    const Case cases[] = {
        {"4 of 5 confirmed stay", "alpha bravo charlie delta zzzzz", {"alpha", "bravo", "charlie", "delta", "echo"},
         "alpha bravo charlie delta zzzzz", 0},
        {"3 of 5 are too few", "alpha bravo charlie yyyyy zzzzz", {"alpha", "bravo", "charlie", "delta", "echo"},
         "alpha bravo charlie delta echo", 1},
        {"7 characters inside 8 in order are support", "abcdefg", {"abcdefgh"}, "abcdefg", 0},
        {"3 characters inside 10 are not", "abc", {"abcdefghij"}, "abcdefghij", 1},
        {"a repeated word counts each time", "alpha alpha alpha bravo", {"bravo", "charlie"}, "bravo charlie", 1},
        {"short words are never compared", "ab cd ef", {"xyz"}, "ab cd ef", 0},
        {"no recognised word of three characters", "alpha bravo", {"ab", "c"}, "alpha bravo", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = recognisedRows({c.recognised});
        // repairLine adds to this counter instead of returning a flag, so it has to start at zero
        // for every case.
        std::size_t repaired = 0;
        // The box is 200 points wide, and five words end at 4 × 36 + 30 = 174, so the whole
        // recognised row belongs to the line.
        const ResolvedLine given = tableLine(c.text, {0, 700, 200, 10});
        const ResolvedLine out = TableText::repairLine(given, rows, repaired);
        EXPECT_EQ(out.text, c.want);
        EXPECT_EQ(repaired, c.repaired);
        EXPECT_EQ(out.usedVisionText, c.repaired > 0);
        // A repair swaps the text only; the place on the page stays that of the given line.
        EXPECT_EQ(out.box, given.box);
    }
    // Recognition order, not left to right: a right-to-left line reads as recognised.
    std::vector<Word> rtl{recognisedWord("\u0628\u064A\u062A", {100, 700, 30, 10}, 0), recognisedWord("\u0643\u062A\u0628", {0, 700, 30, 10}, 1)};
    std::size_t repaired = 0;
    EXPECT_EQ(TableText::repairLine(tableLine("zzz", {0, 700, 130, 10}), BilingualPage::rows(rtl), repaired).text,
              "\u0628\u064A\u062A \u0643\u062A\u0628");
}

TEST_F(LineRepairTest, DiagnosticsAndRereading)
{
    // The second row lies at y 680 to 690, outside the boxes used below, so its words must never
    // turn up in a result.
    const auto rows = recognisedRows({{"alpha", "bravo"}, {"far", "away"}});
    std::size_t repaired = 0;
    const std::string out = test::convert::stdoutWithVariable("QUILLO_REPAIR_DEBUG", home(), [&] {
        (void)TableText::repairLine(tableLine("alpha zzz", {0, 700, 70, 10}), rows, repaired);
        (void)TableText::repairLine(tableLine("ab", {0, 700, 70, 10}), rows, repaired);
    });
    // "alpha" is confirmed and "zzz" is not, which gives 1/2. The second call prints nothing,
    // because "ab" has no word long enough to compare.
    EXPECT_EQ(out, "  [repair] 1/2 ink 2 \u00ABalpha zzz\u00BB\n");
    // Only the words touching the line's box grown by 2 are its words.
    EXPECT_EQ(TableText::rereadLine(tableLine("x", {0, 700, 10, 10}), rows)->text, "alpha");
    // No word touches a box at y 500. The result is then empty rather than a line with empty text,
    // so a caller can tell that nothing was read.
    EXPECT_EQ(TableText::rereadLine(tableLine("x", {0, 500, 10, 10}), rows), std::nullopt);
    EXPECT_TRUE(TableText::rereadLine(tableLine("x", {0, 700, 10, 10}), rows)->usedVisionText);
}

TEST(CanvasTest, Contiguity)
{
    const Texts file{"thequickbrownfox", "jumpsover"};
    // No keys at all count as fully found. Pages with only short words rely on this further down:
    // they print 1.00 over 0 and are not suspect.
    EXPECT_EQ(TableText::contiguity({}, file), 1);
    // Only "quick" occurs inside one of the file's strings, so one key of three is found. A key
    // may stand anywhere within a string, without word boundaries.
    EXPECT_DOUBLE_EQ(TableText::contiguity(Texts{"quick", "lazy", "dog"}, file), 1.0 / 3);
    // The file holds "over" once, yet both keys count as found: a match does not use up the file's
    // text.
    EXPECT_DOUBLE_EQ(TableText::contiguity(Texts{"over", "over"}, file), 1);
    EXPECT_EQ(TableText::contiguity(Texts{"fox"}, {}), 0);
}

// The gaps are the stretches of x that are free of words in this row. `top` is the larger value,
// as y grows upwards.
TableText::RowInfo rowInfo(double top, double bottom, std::vector<TableText::RowInfo::Gap> gaps, bool banner = false)
{
    return {{top, bottom}, std::move(gaps), banner};
}

DetectedTable parentTable(double left, double right)
{
    DetectedTable t;
    // Only left and right vary. The vertical extent is fixed at 100 to 200 and the results are
    // expected to ignore it: a row from 200 to 180 gives a table ending at 180.
    t.box = {left, 100, right - left, 100};
    return t;
}

TEST(TablesFromAlignmentTest, ChannelsClearInMostRowsCutColumns)
{
    struct Case {
        const char* name;
        double left, right;
        std::vector<TableText::RowInfo> group;
        std::vector<double> edges;
    };
    std::vector<TableText::RowInfo> seven, six;
    for (int i = 0; i < 10; ++i) {
        // Rows beyond the first seven, or six, get a gap at 300 to 310 instead, at or past the
        // right edge, so that they block the channel. An empty list would not do, since a row
        // without gaps blocks nothing, as the first case shows.
        seven.push_back(rowInfo(200 - 10.0 * i, 190 - 10.0 * i, {i < 7 ? TableText::RowInfo::Gap{130, 170} : TableText::RowInfo::Gap{300, 310}}));
        six.push_back(rowInfo(200 - 10.0 * i, 190 - 10.0 * i, {i < 6 ? TableText::RowInfo::Gap{130, 170} : TableText::RowInfo::Gap{300, 310}}));
    }
    // Positions are tried every 4 points from 20 inside the left edge to 20 short of the right
    // one, and a cut goes to the middle of a clear run. A gap of 130 to 170 is first clear at 132
    // and blocked again at 172, so the cut is at 152. A table 54 wide has a run from 20 to 34 with
    // its middle at 27; at 53 the run is 13 long and too short, as is the one of 12 in the last
    // case.
    const Case cases[] = {
        {"one row without gaps, 100 wide: split at the middle", 100, 200, {rowInfo(200, 180, {})}, {100, 150, 200}},
        {"54 wide: still two columns", 0, 54, {rowInfo(200, 180, {})}, {0, 27, 54}},
        {"53 wide: one", 0, 53, {rowInfo(200, 180, {})}, {0, 53}},
        {"40 wide: no sweep at all", 0, 40, {rowInfo(200, 180, {})}, {0, 40}},
        {"a channel clear in 7 of 10 rows", 100, 300, seven, {100, (132 + 172) / 2.0, 300}},
        {"clear in 6 of 10 rows", 100, 300, six, {100, 300}},
        {"clear from L + 20 to L + 32, blocked at L + 36", 0, 200, {rowInfo(200, 180, {{20, 33}})}, {0, 28, 200}},
        {"blocked already at L + 32", 0, 200, {rowInfo(200, 180, {{20, 31}})}, {0, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = TableText::table(c.group, parentTable(c.left, c.right));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->columnEdges, c.edges);
        EXPECT_EQ(t->rows.size(), c.group.size());
        EXPECT_EQ(t->rows.front().size(), c.edges.size() - 1);
        EXPECT_EQ(t->rowBands.size(), c.group.size());
        // n rows have n + 1 edges, the last being the bottom of the lowest band.
        EXPECT_EQ(t->rowEdges.size(), c.group.size() + 1);
        EXPECT_EQ(t->rowEdges.back(), c.group.back().band.bottom);
        EXPECT_EQ(t->box.minX(), c.left);
        EXPECT_EQ(t->box.maxY(), c.group.front().band.top);
        EXPECT_EQ(t->box.minY(), c.group.back().band.bottom);
    }
    // Without rows there is no band to take a top or bottom from, so no table comes back.
    EXPECT_EQ(TableText::table({}, parentTable(0, 100)), std::nullopt);
    EXPECT_EQ(TableText::columnWidths(TableText::table(std::vector{rowInfo(200, 180, {})}, parentTable(100, 200)).value()),
              (std::vector<double>{50, 50}));
}

// A ruled table of `rows` bands 20 points high from y 600 down, between x 100 and 400.
DetectedTable ruled(std::size_t rows, std::vector<double> edges)
{
    DetectedTable t;
    // The box always spans x 100 to 400, so the edges passed in have to start at 100 and end at
    // 400 to agree with it.
    t.box = {100, 600 - 20.0 * static_cast<double>(rows), 300, 20.0 * static_cast<double>(rows)};
    t.columnEdges = std::move(edges);
    for (std::size_t r = 0; r < rows; ++r) {
        const double top = 600 - 20.0 * static_cast<double>(r);
        // Every cell says "old", so a test can tell a refilled cell from one left alone.
        t.rows.emplace_back(t.columnEdges.size() - 1, "old");
        t.rowBands.push_back({top, top - 20});
        t.rowEdges.push_back(top);
    }
    // Closes the list with the lowest edge. `rows` must be at least 1, since back() on an empty
    // vector is undefined.
    t.rowEdges.push_back(t.rowBands.back().bottom);
    return t;
}

TEST(TablesFromAlignmentTest, SplittingATableAlongItsWords)
{
    const DetectedTable t = ruled(3, {100, 400});
    // Band 0: words at 110–140 and 200–230 (a 60-point gap); band 1: 110–140 and 150–180 (10 points); band 2 empty.
    const std::vector<Word> words{recognisedWord("a", {200, 585, 30, 10}), recognisedWord("b", {110, 585, 30, 10}),
                                  recognisedWord("c", {110, 565, 30, 10}), recognisedWord("d", {150, 565, 30, 10})};
    const auto split = TableText::splitTable(t, words, {});
    ASSERT_EQ(split.size(), 1u) << "one group without banners";
    EXPECT_EQ(split[0].rows.size(), 2u) << "the band without words is left out";
    EXPECT_EQ(split[0].rowBands, (std::vector<DetectedTable::Band>{{600, 580}, {580, 560}}));

    // Every band on a panel: one table per band.
    const std::vector<ColourPanel> panels{{{90, 500, 320, 120}, "EEEEEE"}};
    // The panel covers x 90 to 410 and y 500 to 620 and so holds all three bands. Still only two
    // tables come back, as the band without words drops out here too.
    const auto banners = TableText::splitTable(t, words, panels);
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0].rows.size(), 1u);
    EXPECT_EQ(banners[1].rows.size(), 1u);

    // Fewer than two bands with words: nothing, the caller keeps the table.
    EXPECT_TRUE(TableText::splitTable(t, std::vector{words[0]}, {}).empty());
}

// An Arabic page with a ruled table of `columns` cells a row, each cell's
// word recognised, and one Arabic line outside the table.
struct TablePage {
    ExtractedPage page;
    std::vector<Word> words;
    DetectedTable table;
};

const Texts kCellWords{"\u0645\u062F\u064A\u0646\u0629", "\u0634\u062C\u0631\u0629", "\u0646\u0627\u0641\u0630\u0629",
                       "\u062D\u062F\u064A\u0642\u0629"};

// The cell in row r and column k gets word (r + k) % 4, so neighbouring cells differ and a swapped
// row or column shows up. The words are drawn right to left, starting 4 points inside the cell's
// right edge. Two rows of two cells hold only 5 + 4 + 4 + 5 = 18 Arabic letters, so the outside
// line is what lifts such a page above the gate of 20.
TablePage tablePage(std::vector<double> edges, std::size_t rows = 2, bool outsideLine = true)
{
    TablePage p;
    p.page.size = {600, 800};
    p.table = ruled(rows, edges);
    std::int64_t order = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
            const std::string& text = kCellWords[(r + k) % kCellWords.size()];
            // The space extraction puts between the cells' texts.
            p.page.chars.push_back({" ", {edges[k + 1] - 4, 600 - 20.0 * static_cast<double>(r) - 15, 3, 10}});
            auto drawn = test::layout::drawnLine(text, edges[k + 1] - 4, 600 - 20.0 * static_cast<double>(r) - 15,
                                                 true, order, 3, 10);
            p.page.chars.insert(p.page.chars.end(), drawn.chars.begin(), drawn.chars.end());
            p.words.insert(p.words.end(), drawn.words.begin(), drawn.words.end());
        }
    }
    if (outsideLine) {
        auto drawn = test::layout::drawnLine(test::layout::kArabicLines[0], 500, 300, true, order);
        p.page.chars.insert(p.page.chars.end(), drawn.chars.begin(), drawn.chars.end());
        p.words.insert(p.words.end(), drawn.words.begin(), drawn.words.end());
    }
    return p;
}

TEST(TablesFromAlignmentTest, CellsAreRefilledFromRecognitionAndTheFile)
{
    TablePage p = tablePage({100, 250, 400});
    FakePageImage image(p.words);
    // Both columns are 150 wide, far from the limits tested below, so only the cell texts may
    // change.
    const auto refilled = TableText::refillTables({p.table}, p.page, image);
    ASSERT_EQ(refilled.tables.size(), 1u);
    EXPECT_EQ(refilled.tables[0].columnEdges, p.table.columnEdges) << "a table of plausible columns keeps them";
    EXPECT_EQ(refilled.tables[0].rows,
              (std::vector<Texts>{{kCellWords[0], kCellWords[1]}, {kCellWords[1], kCellWords[2]}}));
    EXPECT_EQ(textsOf(refilled.lines), (Texts{test::layout::kArabicLines[0]})) << "the page outside the table";
    // One recognition has to serve the cells as well as the lines around the table.
    EXPECT_EQ(image.asks, 1);

    // A cell without recognised words keeps its text.
    std::vector<Word> fewer(p.words.begin() + 1, p.words.end());
    FakePageImage partial(fewer);
    EXPECT_EQ(TableText::refillTables({p.table}, p.page, partial).tables[0].rows[0][0], "old");
}

TEST(TablesFromAlignmentTest, GatesAndShapes)
{
    struct Case {
        const char* name;
        TablePage page;
        std::size_t tables;        // in the result
        std::size_t columns;       // of the first
        bool recognised;           // recognition was asked for
    };
    TablePage fewLetters = tablePage({100, 250, 400}, 1, false);  // 9 Arabic letters
    // The 13 columns are at least 23 wide each, so it is their number and not the limit of 20 that
    // drops that table. The pairs 30 and 29.9, and 20 and 19, stand on either side of the two
    // width limits.
    const Case cases[] = {
        {"20 Arabic letters or fewer leave the page alone", fewLetters, 1, 2, false},
        {"a narrowest column of 30 stays", tablePage({100, 130, 180, 250, 320, 400}), 1, 5, true},
        // Re-cut from the words: the channels between the cells' words.
        {"one of 29.9 is re-cut", tablePage({100, 129.9, 180, 250, 320, 400}), 1, 5, true},
        // A table of one row cannot be re-cut: it stays as it is, for the final filter.
        {"13 columns are dropped", tablePage({100, 123, 146, 169, 192, 215, 238, 261, 284, 307, 330, 353, 376, 400}, 1), 0, 0, true},
        {"a column 19 wide is dropped", tablePage({100, 119, 250, 400}, 1), 0, 0, true},
        {"one 20 wide stays", tablePage({100, 120, 250, 400}, 1), 1, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePageImage image(c.page.words);
        const auto refilled = TableText::refillTables({c.page.table}, c.page.page, image);
        EXPECT_EQ(image.asks, c.recognised ? 1 : 0);
        ASSERT_EQ(refilled.tables.size(), c.tables);
        if (c.tables) {
            EXPECT_EQ(refilled.tables[0].columnEdges.size() - 1, c.columns);
        }
        // When recognition is not asked for, the table must come back equal to the input and
        // without page lines, so that the caller goes on as if nothing had been tried.
        if (!c.recognised) {
            EXPECT_EQ(refilled.tables[0], c.page.table);
            EXPECT_TRUE(refilled.lines.empty());
        }
    }
    // The dropped table's text comes back as page lines.
    TablePage wide = tablePage({100, 123, 146, 169, 192, 215, 238, 261, 284, 307, 330, 353, 376, 400}, 1, false);
    FakePageImage wideImage(wide.words);
    EXPECT_EQ(TableText::refillTables({wide.table}, wide.page, wideImage).lines.size(), 1u);

    // A failed or empty recognition leaves the tables as they are.
    TablePage p = tablePage({100, 250, 400});
    FakePageImage failing(std::nullopt);
    EXPECT_EQ(TableText::refillTables({p.table}, p.page, failing).tables[0], p.table);
    FakePageImage empty(std::vector<Word>{});
    EXPECT_TRUE(TableText::refillTables({p.table}, p.page, empty).lines.empty());
    // No tables in, none out, even though the page itself has enough letters.
    EXPECT_TRUE(TableText::refillTables({}, p.page, empty).tables.empty());
}

// A page of lines, each a row of words that the file holds as `file` and
// recognition reads as `recognised` (word for word at the same places).
struct CanvasLine {
    Texts recognised;
    Texts file;
};

test::layout::SyntheticPage canvasPage(const std::vector<CanvasLine>& lines)
{
    test::layout::SyntheticPage p;
    p.page.size = {600, 800};
    std::int64_t order = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double y = 700 - 20.0 * static_cast<double>(i);
        double x = 50;
        // The loop counts recognised words and reads `file` at the same index, so `file` needs at
        // least as many entries.
        for (std::size_t k = 0; k < lines[i].recognised.size(); ++k) {
            const std::string& fileWord = lines[i].file[k];
            const auto chars = row(fileWord + " ", x, y);
            p.page.chars.insert(p.page.chars.end(), chars.begin(), chars.end());
            // The width follows the file's word, also where recognition reads another one, so that
            // box and characters cover the same place. Adding 6 for the space then keeps x in step
            // with what row has drawn.
            const double w = 6.0 * static_cast<double>(foundation::unicode::graphemeCount(fileWord));
            p.words.push_back(recognisedWord(lines[i].recognised[k], {x, y, w, 10}, order++));
            x += w + 6;
        }
    }
    return p;
}

// Arabic words of `n` letters, each of its own letters in its own order.
std::string arabicWord(std::size_t i, std::size_t n)
{
    // Built once, on first use, and shared by all later calls.
    static const Texts pool = [] {
        Texts out;
        for (const char32_t c : std::u32string(U"\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0630\u0631\u0632\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063A\u0641\u0642\u0643\u0644\u0645\u0646\u0647\u0648\u064A"))
            out.push_back(foundation::unicode::encodeUtf8(std::u32string(1, c)));
        return out;
    }();
    std::string out;
    // Steps of 7 share no factor with the 27 letters of the pool, so no letter repeats within a
    // word of up to 27. Word 0 with three letters takes positions 0, 7 and 14. Words whose numbers
    // differ by 27 are the same.
    for (std::size_t j = 0; j < n; ++j)
        out += pool[(i + 7 * j) % pool.size()];
    return out;
}

// 3-letter words a line: those of a `misread` line differ from the file in their middle letter.
std::vector<CanvasLine> shortWordLines(std::size_t count, std::size_t misread)
{
    std::vector<CanvasLine> out;
    for (std::size_t i = 0; i < count; ++i) {
        CanvasLine line;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::string w = arabicWord(4 * i + k, 3);
            line.recognised.push_back(w);
            if (i < misread) {
                auto chars = convert::layout::characters(w);
                // The middle letter becomes one fixed letter, or another where it is that letter
                // already, so the file's word differs from the recognised one in every case.
                chars[1] = chars[1] == "\u0646" ? "\u0645" : "\u0646";
                line.file.push_back(chars[0] + chars[1] + chars[2]);
            } else {
                line.file.push_back(w);
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

class CanvasPageTest : public test::HomeTest {
protected:
    std::optional<std::vector<ResolvedLine>> canvas(const test::layout::SyntheticPage& p, ProductionQuality quality,
                                                    const char* variable = "QUILLO_REPAIR_DEBUG")
    {
        // Each call gets its own image, so `asks` counts the recognitions of that call alone.
        FakePageImage image(p.words);
        std::optional<std::vector<ResolvedLine>> out;
        printed = test::convert::stdoutWithVariable(variable, home(), [&] { out = TableText::canvasTable(p.page, image, quality); });
        asks = image.asks;
        return out;
    }
    // What the latest call of canvas printed, and below how often it asked; both are overwritten
    // by the next call, so they must be checked before it.
    std::string printed;
    int asks = 0;
};

// A page of good production whose text layer recognition confirms is never
// rebuilt from its rendering, however many of its lines recognition reads
// otherwise: no lines are re-read and none come back.
TEST_F(CanvasPageTest, ATrustworthyPageIsNeverReadFromItsRendering)
{
    struct Case {
        const char* name;
        std::size_t lines, misread;
    };
    const Case cases[] = {
        {"every line read alike", 8, 0},
        {"3 of 8 lines read otherwise", 8, 3},
        {"every line read otherwise", 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The words have three letters, too few to become contiguity keys, so even the page
        // misread on every line is not suspect.
        const auto out = canvas(canvasPage(shortWordLines(c.lines, c.misread)), ProductionQuality::good);
        EXPECT_FALSE(out) << printed;
        EXPECT_EQ(printed.find("  [canvas] repaired "), std::string::npos) << printed;
        EXPECT_EQ(asks, 1) << "recognition is asked once, to judge the layer";
    }
}

// A page of fair or poor production whose layer recognition confirms is
// placed from its rendering with the layer's own text; recognition mends the
// text only of a layer it does not confirm (here, when forced).
TEST_F(CanvasPageTest, RecognitionMendsOnlyALayerItDoesNotConfirm)
{
    const auto given = shortWordLines(8, 1);
    const auto p = canvasPage(given);
    // Joins the file's words with single spaces, which is how a line placed with the layer's own
    // text has to read.
    auto fileText = [&](std::size_t i) {
        std::string want;
        for (const auto& w : given[i].file)
            want += (want.empty() ? "" : " ") + w;
        return want;
    };
    for (const ProductionQuality quality : {ProductionQuality::fair, ProductionQuality::poor}) {
        SCOPED_TRACE(rawValue(quality));
        auto out = canvas(p, quality, "QUILLO_CANVAS_DEBUG");
        ASSERT_TRUE(out);
        // "over 0" means that no word was long enough to be a key, and with no keys both shares
        // are 1.
        EXPECT_EQ(printed, "  [canvas] contiguity overall 1.00 arabic 1.00 over 0\n");
        ASSERT_EQ(out->size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_EQ((*out)[i].text, fileText(i)) << i;
            EXPECT_FALSE((*out)[i].usedVisionText) << i;
        }
    }
    ASSERT_TRUE(canvas(p, ProductionQuality::poor));
    // The summary counts the one line recognition reads otherwise even though the layer is not
    // suspect; as checked above, the lines returned for this page keep the file's text.
    EXPECT_NE(printed.find("  [canvas] repaired 1/8 suspect false\n"), std::string::npos) << printed;

    // Forced, the layer counts as unconfirmed: the line recognition reads
    // otherwise is repaired, the others keep the file's text.
    ::setenv("QUILLO_FORCE_CANVAS", "", 1);
    // The variable is cleared right after this call, before the assertion. ASSERT_TRUE leaves the
    // test when it fails and would otherwise let the setting reach later tests.
    auto out = canvas(p, ProductionQuality::good, "QUILLO_CANVAS_DEBUG");
    ::unsetenv("QUILLO_FORCE_CANVAS");
    ASSERT_TRUE(out);
    EXPECT_EQ(printed, "  [canvas] contiguity overall 1.00 arabic 1.00 over 0\n");
    ASSERT_EQ(out->size(), 8u);
    EXPECT_TRUE((*out)[0].usedVisionText) << "the misread line is repaired";
    EXPECT_FALSE((*out)[1].usedVisionText) << "the others keep the file's text";
    EXPECT_EQ((*out)[1].text, fileText(1));
}

TEST_F(CanvasPageTest, GatesBeforeAndAfterTheLines)
{
    ::setenv("QUILLO_FORCE_CANVAS", "1", 1);  // forcing passes none of these gates
    // 21 Arabic letters and 21 words are needed: three lines of seven one-letter words.
    std::vector<CanvasLine> letters(3);
    for (std::size_t i = 0; i < 21; ++i) {
        // i / 7 picks the line, so 21 single letters fill three lines of seven, which meets both
        // minimums exactly.
        letters[i / 7].recognised.push_back(arabicWord(i, 1));
        letters[i / 7].file.push_back(arabicWord(i, 1));
    }
    const test::layout::SyntheticPage full = canvasPage(letters);
    EXPECT_TRUE(canvas(full, ProductionQuality::poor));
    // The same words on one line: the summary shows one line.
    std::vector<CanvasLine> oneLine(1);
    for (const auto& l : letters) {
        oneLine[0].recognised.insert(oneLine[0].recognised.end(), l.recognised.begin(), l.recognised.end());
        oneLine[0].file.insert(oneLine[0].file.end(), l.file.begin(), l.file.end());
    }
    EXPECT_TRUE(canvas(canvasPage(oneLine), ProductionQuality::poor));
    EXPECT_NE(printed.find("  [canvas] repaired 0/1 suspect true\n"), std::string::npos) << printed;
    test::layout::SyntheticPage p = full;
    // 20 letters remain. This gate stands before recognition, hence asks is 0 below.
    p.page.chars.resize(p.page.chars.size() - 2);  // the last letter and its space
    EXPECT_FALSE(canvas(p, ProductionQuality::poor));
    EXPECT_EQ(asks, 0);
    p = full;
    // The file's letters are complete again but only 20 words are recognised, which shows only
    // after asking, hence asks is 1.
    p.words.pop_back();
    EXPECT_FALSE(canvas(p, ProductionQuality::poor));
    EXPECT_EQ(asks, 1);

    // Mostly recognised text the file does not hold: more than 0.6 fallback.
    std::vector<CanvasLine> unmatched = shortWordLines(7, 0);
    for (auto& l : unmatched)
        for (auto& w : l.file)
            w = "xyz";
    EXPECT_FALSE(canvas(canvasPage(unmatched), ProductionQuality::poor));
    EXPECT_EQ(printed.find("[vline"), std::string::npos) << "the share test comes before the row lines";
    ::unsetenv("QUILLO_FORCE_CANVAS");
}

TEST_F(CanvasPageTest, ContiguityDecidesWhetherAGoodPageIsSuspect)
{
    // Long words recognised one a line, `found` of them also in the file;
    // three-letter words beside them fill the page to more than 20 words.
    auto page = [](std::size_t arabic, std::size_t found, std::size_t latin) {
        std::vector<CanvasLine> lines;
        for (std::size_t i = 0; i < arabic + latin; ++i) {
            const bool isArabic = i < arabic;
            const std::string w = isArabic ? arabicWord(i, 5) : std::string(5, static_cast<char>('a' + i % 26)) + "x";
            // A Latin word is always in the file. An Arabic one from `found` on is replaced there
            // by the word 13 numbers later, so its key cannot match.
            const std::string f = !isArabic || i < found ? w : arabicWord(i + 13, 5);
            lines.push_back({{w, arabicWord(i, 3), arabicWord(i + 1, 3)}, {f, arabicWord(i, 3), arabicWord(i + 1, 3)}});
        }
        return canvasPage(lines);
    };
    struct Case {
        const char* name;
        std::size_t arabic, found, latin;
        std::string line;
        bool suspect;
    };
    // Only the long word of each line is a key. With 8 Arabic keys and 12 Latin ones, overall is
    // (5 + 12) / 20 = 0.85, but Arabic at 5 / 8 makes the page suspect. With 7 Arabic keys the
    // share of 4 / 7 is lower still and yet has no say, being drawn from too few keys.
    const Case cases[] = {
        {"overall 0.7 exactly", 10, 7, 0, "  [canvas] contiguity overall 0.70 arabic 0.70 over 10\n", false},
        {"overall 0.6", 10, 6, 0, "  [canvas] contiguity overall 0.60 arabic 0.60 over 10\n", true},
        {"Arabic 0.62 over 8 keys", 8, 5, 12, "  [canvas] contiguity overall 0.85 arabic 0.62 over 8\n", true},
        {"Arabic 0.57 over 7 keys", 7, 4, 12, "  [canvas] contiguity overall 0.84 arabic 0.57 over 7\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = page(c.arabic, c.found, c.latin);
        const auto out = canvas(p, ProductionQuality::good, "QUILLO_CANVAS_DEBUG");
        EXPECT_EQ(printed, c.line);
        // At good production lines come back only for a suspect page, so having a result stands
        // for the verdict.
        EXPECT_EQ(out.has_value(), c.suspect);
    }
    // Of 50 keys only the first 40 enter overall; the Arabic ones are picked from all 50.
    const auto many = page(45, 45, 5);
    (void)canvas(many, ProductionQuality::good, "QUILLO_CANVAS_DEBUG");
    // The page has 45 Arabic keys and 40 are reported, so their number is capped as well. Repeats
    // count: the 45 words hold only 27 different ones.
    EXPECT_EQ(printed, "  [canvas] contiguity overall 1.00 arabic 1.00 over 40\n");
}

TEST_F(CanvasPageTest, PagesWithoutTextAreReadFromRecognitionAlone)
{
    std::vector<Word> words;
    for (int i = 0; i < 8; ++i)
        words.push_back(recognisedWord("w" + std::to_string(i), {50 + 40.0 * (i % 4), 700 - 30.0 * (i / 4), 30, 10.0 + i % 3 * 2}, i));
    // Stands on the height of the first row but 300 points right of its end, so it has to become a
    // line of its own, read before the second row.
    words.push_back(recognisedWord("far", {500, 700, 30, 10}, 8));
    ExtractedPage blank;
    blank.size = {600, 800};
    // Spaces and a line break are characters but nothing visible, so the page still counts as one
    // without text.
    blank.chars = row(" \n ", 0, 0);
    FakePageImage image(words);
    const auto lines = TableText::imagePageLines(blank, image);
    ASSERT_TRUE(lines);
    EXPECT_EQ(textsOf(*lines), (Texts{"w0 w1 w2 w3", "far", "w4 w5 w6 w7"}));
    EXPECT_EQ((*lines)[0].glyphHeight, 12);  // heights 10, 12, 14, 10: sorted, the one at index 2
    EXPECT_EQ((*lines)[1].glyphHeight, 10);
    EXPECT_TRUE((*lines)[0].usedVisionText);
    // The box unites the four words: x from 50 to 170 + 30 = 200, and the height of the tallest,
    // 14.
    EXPECT_EQ((*lines)[0].box, (Rect{50, 700, 150, 14}));

    ExtractedPage visible = blank;
    // A single visible character is enough to refuse the page, whatever recognition would read.
    visible.chars.push_back({"x", {0, 0, 5, 5}});
    EXPECT_FALSE(TableText::imagePageLines(visible, image));
    // Eight words are the minimum, which the second row and "far" pass together with the first;
    // seven give no lines.
    FakePageImage seven(std::vector<Word>(words.begin(), words.begin() + 7));
    EXPECT_FALSE(TableText::imagePageLines(blank, seven));
    FakePageImage failing(std::nullopt);
    // A recognition that throws must end in an empty result as well, not in an exception for the
    // caller.
    failing.throws = true;
    EXPECT_FALSE(TableText::imagePageLines(blank, failing));
}

}  // namespace
}  // namespace quillo::convert
