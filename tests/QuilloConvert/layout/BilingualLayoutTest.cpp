/*
 * Follows the decision whether a page shows two languages side by side, from its helpers up to the
 * whole layout. Words recognised in the page image give rows and a column boundary; lines are then
 * paired across that boundary into bands with gaps below them. A chain of gates runs along the
 * way, and a page that fails one gets no layout. Whole-page tests tell the gates apart by the last
 * diagnostic line, written while QUILLO_BILINGUAL_DEBUG is set, so the order of the gates and
 * their wording are both under test. Y grows upwards throughout.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/QuilloConvert/layout/FakePageImage.h"
#include "tests/QuilloConvert/layout/SyntheticPages.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillo::convert {
namespace {

using BilingualPage::Band;
using BilingualPage::Cell;
using BilingualPage::ResolvedLine;
using test::layout::FakePageImage;
using test::layout::row;
using test::layout::SyntheticPage;
using test::layout::recognisedWord;
using test::layout::textsOf;
using Texts = std::vector<std::string>;
using Word = VisionWords::Word;

using BilingualWordsTest = test::HomeTest;

// A word recognised inside a picture is kept only if the file has text at the same place that
// backs it; otherwise it is taken for part of the artwork and dropped.
TEST_F(BilingualWordsTest, ArtworkWordsNeedTheFileUnderThem)
{
    ExtractedPage page;
    page.chars = row("XHello!", 100, 100);  // "XHello!" from x 100 to 142
    // The second rectangle covers the whole page, so every word in the table lies inside artwork
    // and only the file's text decides.
    const std::vector<Rect> artwork{{90, 90, 100, 30}, {0, 0, 600, 800}};
    struct Case {
        const char* name;
        Word word;
        bool dropped;
        std::string debug;
    };
    // "hello" at x 106 to 136 sits exactly on the letters between "X" and "!", which shows that
    // the comparison ignores case and accepts a match within longer text. Words of one letter or
    // of punctuation are dropped without a diagnostic line.
    const Case cases[] = {
        {"the file spells it in another case, with more around", recognisedWord("hello", {106, 100, 30, 10}), false, ""},
        {"nothing under it", recognisedWord("abc", {300, 500, 18, 10}), true,
         "  [bilingual] artwork drop \u27E6abc\u27E7 backing=\u27E6\u27E7\n"},
        {"one letter goes without a line", recognisedWord("a", {300, 500, 6, 10}), true, ""},
        {"punctuation alone too", recognisedWord("..", {300, 500, 6, 10}), true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool dropped = false;
        // The helper returns what was printed, so the verdict comes back through the captured
        // variable.
        const std::string out = test::convert::stdoutWithVariable(
            "QUILLO_BILINGUAL_DEBUG", home(), [&] { dropped = BilingualPage::isArtworkOnlyWord(c.word, artwork, page); });
        EXPECT_EQ(dropped, c.dropped);
        EXPECT_EQ(out, c.debug);
    }
    // A centre outside every rectangle keeps the word, however it overlaps one.
    EXPECT_FALSE(BilingualPage::isArtworkOnlyWord(recognisedWord("abc", {80, 80, 12, 10}), std::vector<Rect>{{90, 90, 100, 30}}, page));
}

// Words of the given height over the buckets' x ranges (each 6 points on a 600-point page).
std::vector<Word> fill(std::initializer_list<std::pair<double, double>> spans, double height = 10)
{
    // Each span becomes a single word. Its height is the weight it adds to the buckets it covers,
    // which is why the height is a parameter.
    std::vector<Word> out;
    for (const auto& [from, to] : spans)
        out.push_back(recognisedWord("w", {from, 0, to - from, height}));
    return out;
}

// The boundary is looked for in a histogram of how much word height stands over each hundredth of
// the page width. A channel must be nearly empty, lie in the middle part of the page and have
// well-filled columns on both sides.
TEST_F(BilingualWordsTest, TheColumnChannel)
{
    struct Case {
        const char* name;
        std::vector<Word> words;
        std::optional<double> want;
    };
    // The search slides a window of six buckets and returns its middle, three buckets after its
    // start. With buckets 46 to 54 empty the leftmost empty window starts at 46, which gives
    // bucket 49 and x 294. With 44 to 55 empty it starts at 44, which gives 47 and x 282.
    const Case cases[] = {
        {"a clean channel in the middle", fill({{30, 270}, {330, 570}}), 6 * 49.0},  // buckets 46 to 54 empty
        // Buckets 44 to 55 are empty: windows 44 to 50 tie, the leftmost wins.
        {"equally empty channels: the leftmost", fill({{30, 263}, {336, 570}}), 6 * 47.0},
        {"a gap at 20 % of the width lies outside the search", fill({{0, 110}, {130, 600}}), std::nullopt},
        {"a valley that is not clear of words", fill({{30, 570}}), std::nullopt},
        {"no words at all", {}, std::nullopt},
        {"one short column beside the channel", fill({{240, 270}, {330, 570}}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BilingualPage::columnBoundary(c.words, 600), c.want);
    }
    // A page without width writes nothing; an empty one only its histogram.
    EXPECT_EQ(test::convert::stdoutWithVariable("QUILLO_BILINGUAL_DEBUG", home(),
                                                [] { (void)BilingualPage::columnBoundary({}, 0); }),
              "");
    // One zero for each of the 100 buckets; the first is already in the prefix, so the loop starts
    // at 1.
    std::string zeros = "  [bilingual] occupancy: [0";
    for (int i = 1; i < 100; ++i)
        zeros += ", 0";
    EXPECT_EQ(test::convert::stdoutWithVariable("QUILLO_BILINGUAL_DEBUG", home(),
                                                [] { (void)BilingualPage::columnBoundary({}, 600); }),
              zeros + "]\n");
    // A word from −10 to 5 on a page of buckets 6 wide fills bucket 0 only.
    const std::string out = test::convert::stdoutWithVariable("QUILLO_BILINGUAL_DEBUG", home(), [] {
        (void)BilingualPage::columnBoundary(std::vector{recognisedWord("w", {-10, 0, 15, 7.9}), recognisedWord("v", {594, 0, 30, 3})}, 600);
    });
    // The part left of the page is cut off and the height of 7.9 is printed as 7. The 36
    // characters compared end after the fourth bucket, enough to see that bucket 1 stays empty.
    EXPECT_EQ(out.substr(0, 36), "  [bilingual] occupancy: [7, 0, 0, 0");
    // The second word runs from 594 to 624, past the right edge, and must land in the last bucket
    // instead of beyond the histogram.
    EXPECT_NE(out.find(", 0, 3]\n"), std::string::npos);
    EXPECT_NE(out.find("  [bilingual] valley 0 mean 0 shoulders 0/0\n"), std::string::npos);
}

// Rows are built from the top down, and a word joins a row when it overlaps the row's first word
// by more than 0.4 of the smaller height.
TEST(BilingualRowsTest, WordsJoinTheRowOfTheirFirstWord)
{
    auto texts = [](const std::vector<std::vector<Word>>& rows) {
        std::vector<Texts> out;
        for (const auto& r : rows) {
            out.emplace_back();
            for (const auto& w : r)
                out.back().push_back(w.text);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<Word> words;
        std::vector<Texts> want;
    };
    // Boxes at y 0 and y 6, each 10 high, share 4 points, exactly 0.4, and part; at 5.9 they share
    // 4.1 and join. In the last case c shares 5.5 points with b but none with a, the first word,
    // so it starts a new row. This keeps a slanting chain of words from growing into one row.
    const Case cases[] = {
        {"top first, each row by minX", {recognisedWord("b", {50, 0, 10, 10}), recognisedWord("a", {0, 1, 10, 10}), recognisedWord("c", {0, 100, 10, 10})},
         {{"c"}, {"a", "b"}}},
        {"an overlap of exactly 0.4 of the smaller height parts them", {recognisedWord("a", {0, 0, 10, 10}), recognisedWord("b", {20, 6, 10, 10})},
         {{"b"}, {"a"}}},
        {"a little more joins them", {recognisedWord("a", {0, 0, 10, 10}), recognisedWord("b", {20, 5.9, 10, 10})}, {{"a", "b"}}},
        {"only the row's first word counts",
         {recognisedWord("a", {0, 10, 10, 10}), recognisedWord("b", {20, 4.5, 10, 10}), recognisedWord("c", {40, 0, 10, 10})},
         {{"a", "b"}, {"c"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(BilingualPage::rows(c.words)), c.want);
    }
}

// Text, box and width flag are what the band tests vary; the remaining fields get fixed neutral
// values.
ResolvedLine layoutLine(std::string text, Rect box, bool fullWidth = false)
{
    return {std::move(text), box, false, std::nullopt, 0, fullWidth, std::nullopt};
}

// Flattens each band to strings that name the side, left lines before right ones, so a failing
// comparison shows the whole pairing at once.
std::vector<Texts> bandTexts(const std::vector<Band>& bands)
{
    std::vector<Texts> out;
    for (const auto& b : bands) {
        Texts t;
        for (const auto& l : b.left.lines)
            t.push_back("L:" + l);
        for (const auto& l : b.right.lines)
            t.push_back("R:" + l);
        if (b.spansColumns)
            t.push_back("spans");
        out.push_back(std::move(t));
    }
    return out;
}

// Both columns are walked together from the top. Two lines pair when their middles are close or
// their boxes overlap; a line without a partner joins the band above it or opens one.
TEST(BilingualBandsTest, LinesPairWithTheLineBesideThem)
{
    struct Case {
        const char* name;
        std::vector<ResolvedLine> left, right;
        std::vector<Texts> want;
    };
    const Case cases[] = {
        {"mid-y exactly the tolerance apart pairs", {layoutLine("a", {0, 100, 50, 6}), layoutLine("c", {0, 50, 50, 6})},
         {layoutLine("b", {300, 94, 50, 6})}, {{"L:a", "R:b"}, {"L:c"}}},
        // Not paired with a, b waits and pairs with c.
        {"a little further they are not paired", {layoutLine("a", {0, 100, 50, 6}), layoutLine("c", {0, 88, 50, 6})},
         {layoutLine("b", {300, 93.9, 50, 6})}, {{"L:a"}, {"L:c", "R:b"}}},
        {"far apart, each stands alone", {layoutLine("a", {0, 100, 50, 10})}, {layoutLine("b", {300, 60, 50, 10})},
         {{"L:a"}, {"R:b"}}},
        {"overlapping boxes pair beyond the tolerance", {layoutLine("a", {0, 100, 50, 40})},
         {layoutLine("b", {300, 101, 50, 8})}, {{"L:a", "R:b"}}},
        {"unpaired lines join their band within 3.2 line heights",
         {layoutLine("1", {0, 100, 50, 10}), layoutLine("2", {0, 88, 50, 10}), layoutLine("3", {0, 76, 50, 10}),
          layoutLine("4", {0, 64, 50, 10})},
         {}, {{"L:1", "L:2", "L:3"}, {"L:4"}}},
        {"a line above the band's top opens a band", {layoutLine("1", {0, 100, 50, 10})}, {layoutLine("2", {300, 140, 50, 10})},
         {{"R:2"}, {"L:1"}}},
        {"after a spanning band the next line opens a band",
         {layoutLine("wide", {0, 100, 500, 10}, true), layoutLine("a", {0, 95, 50, 10})}, {},
         {{"L:wide", "spans"}, {"L:a"}}},
        {"a full-width right line above the left one spans first", {layoutLine("a", {0, 100, 50, 10})},
         {layoutLine("wide", {0, 130, 500, 10}, true), layoutLine("b", {300, 100, 50, 10})},
         {{"L:wide", "spans"}, {"L:a", "R:b"}}},
        {"right lines left over", {}, {layoutLine("b", {300, 100, 50, 10}), layoutLine("wide", {0, 50, 500, 10}, true)},
         {{"R:b"}, {"L:wide", "spans"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bandTexts(BilingualPage::bands(c.left, c.right, 600)), c.want);
    }
    // The right line ends higher, at 104 + 10, and the band takes the higher of the two tops.
    const auto paired = BilingualPage::bands(std::vector{layoutLine("a", {0, 100, 50, 10})},
                                             std::vector{layoutLine("b", {300, 104, 50, 10})}, 600);
    EXPECT_EQ(paired[0].top, 114);
    EXPECT_FALSE(paired[0].left.isRTL);
    // The right cell is right to left because of its column: its only text here is the Latin
    // letter "b".
    EXPECT_TRUE(paired[0].right.isRTL);
    EXPECT_EQ(paired[0].left.heights, std::vector<double>{10});
}

// A full-width line has no partner to show how it was set, so centring and alignment are worked
// out from its box and the page width.
TEST(BilingualBandsTest, FullWidthBandsCentreAndAlign)
{
    struct Case {
        const char* name;
        Rect box;
        double pageWidth;
        bool centred;
        std::optional<std::string> align;
    };
    // On a 600-point page the box from 200 to 400 has its middle at 300 and is centred. The one
    // from 220 to 520 has it at 370 and starts beyond 200, a third of the width, so it is
    // right-aligned. The third has its middle at 325, which is already off centre, but starts too
    // far left to be right-aligned. Without a page width there is nothing to measure against and
    // both stay unset.
    const Case cases[] = {
        {"centred", {200, 0, 200, 10}, 600, true, std::nullopt},
        {"off centre, starting beyond a third", {220, 0, 300, 10}, 600, false, "right"},
        {"starting before a third", {100, 0, 450, 10}, 600, false, std::nullopt},
        {"no page width", {200, 0, 200, 10}, 0, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Band> bands;
        BilingualPage::appendFullWidthBand(layoutLine("Title", c.box, true), bands, c.pageWidth);
        ASSERT_EQ(bands.size(), 1u);
        EXPECT_EQ(bands[0].centred, c.centred);
        EXPECT_EQ(bands[0].left.aligns, std::vector{c.align});
        EXPECT_TRUE(bands[0].spansColumns);
        // A spanning band keeps its right cell empty, so whoever reads it needs only the left one.
        EXPECT_EQ(bands[0].right, Cell{});
    }
    // Unlike in paired bands, the direction comes from the letters: four Arabic against two Latin
    // is right to left, two against two is not.
    std::vector<Band> bands;
    BilingualPage::appendFullWidthBand(layoutLine("\u0643\u062A\u0627\u0628 ab", {0, 0, 10, 10}, true), bands, 600);
    BilingualPage::appendFullWidthBand(layoutLine("ab \u0643\u062A", {0, 0, 10, 10}, true), bands, 600);
    EXPECT_TRUE(bands[0].left.isRTL);
    EXPECT_FALSE(bands[1].left.isRTL) << "a tie is not right to left";
}

// The gap is what remains of the distance between two band tops once the height of the upper
// band's own lines is taken off.
TEST(BilingualBandsTest, GapsBelowBands)
{
    auto band = [](double top, std::vector<double> left, std::vector<double> right) {
        Band b;
        b.top = top;
        b.left.heights = std::move(left);
        b.right.heights = std::move(right);
        return b;
    };
    // Worked for the first band: the tops are 100 apart, the left column's two lines add up to 20,
    // and spacing adds 0.55 × 12 for each of these two lines, 12 being the tallest line on either
    // side. That makes 33.2, so the gap is 66.8. The last band has nothing below it and gets 0.
    std::vector<Band> bands{band(700, {10, 10}, {12}), band(600, {}, {}), band(590, {}, {}), band(300, {10}, {})};
    BilingualPage::setGapsBelow(bands);
    EXPECT_DOUBLE_EQ(bands[0].gapBelow, 100 - (20 + 0.55 * 12 * 2));
    EXPECT_DOUBLE_EQ(bands[1].gapBelow, 10 - 0);   // no lines: extent 0
    EXPECT_DOUBLE_EQ(bands[2].gapBelow, 290 - 0);
    EXPECT_EQ(bands[3].gapBelow, 0);
    // The tops are 5 apart while the upper band is at least 30 high; the negative remainder is
    // held at 0.
    std::vector<Band> overlapping{band(100, {30}, {}), band(95, {10}, {})};
    BilingualPage::setGapsBelow(overlapping);
    EXPECT_EQ(overlapping[0].gapBelow, 0);
}

// The layout decision over a page built in code, with the diagnostics it writes.
class BilingualLayoutTest : public test::HomeTest {
protected:
    // Runs the layout with diagnostics switched on and a fake image that answers with the given
    // words. The printed text replaces what `out` held before, so a test can use one string for
    // several calls.
    std::optional<BilingualPage::Layout> decide(const SyntheticPage& p, std::string* out = nullptr,
                                                const std::optional<std::vector<Word>>& words = std::nullopt)
    {
        FakePageImage image(words ? words : std::optional(p.words));
        std::optional<BilingualPage::Layout> result;
        const std::string text = test::convert::stdoutWithVariable(
            "QUILLO_BILINGUAL_DEBUG", home(), [&] { result = BilingualPage::layout(p.page, image); });
        if (out)
            *out = text;
        // The image is local to this call, so its counter has to be saved for the test to read
        // afterwards.
        asks = image.asks;
        return result;
    }
    // The last diagnostic line, without its prefix.
    static std::string lastLine(const std::string& out)
    {
        // Takes the text between the last two newlines, or from the start if there is only one.
        // The returned line still begins with "  [bilingual] ", so expected values must include
        // it.
        const auto end = out.rfind('\n');
        const auto start = out.rfind('\n', end - 1);
        return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
    }
    // How often the last decision asked the image for its words; 0 means that it ended before
    // recognition.
    int asks = 0;
};

// The plain passing case, which the gate tests below start from: ten rows give ten bands, none of
// them spanning.
TEST_F(BilingualLayoutTest, ASideBySidePagePairsEachLatinLineWithItsArabicLine)
{
    const SyntheticPage p = test::layout::sideBySidePage(10);
    std::string out;
    const auto layout = decide(p, &out);
    ASSERT_TRUE(layout) << out;
    ASSERT_EQ(layout->bands.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout->bands[i].left.lines, Texts{test::layout::kLatinLines[i]});
        EXPECT_EQ(layout->bands[i].right.lines, Texts{test::layout::kArabicLines[i]});
        EXPECT_TRUE(layout->bands[i].right.isRTL);
        EXPECT_FALSE(layout->bands[i].spansColumns);
    }
    EXPECT_GT(layout->columnBoundary, 250);
    EXPECT_LT(layout->columnBoundary, 330);
    EXPECT_DOUBLE_EQ(layout->contentLeft, 60);
    EXPECT_DOUBLE_EQ(layout->contentRight, 560);
    // The fraction is measured within the content from 60 to 560, not across the page: a boundary
    // at 294 gives 234 / 500 = 0.468.
    EXPECT_DOUBLE_EQ(layout->leftFraction, (layout->columnBoundary - 60) / 500);
    EXPECT_GT(layout->bands[0].gapBelow, 0);
    EXPECT_NE(out.find("  [bilingual] vision fallback 0% of characters\n"), std::string::npos) << out;
    // No line follows the fallback share, so no later gate has turned the page down.
    EXPECT_EQ(lastLine(out), "  [bilingual] vision fallback 0% of characters");
    // Unset, nothing is written.
    FakePageImage image(p.words);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(BilingualPage::layout(p.page, image));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A page of `latin` Latin and `arabic` Arabic letters (and Arabic-Indic digits) in lines of their own.
SyntheticPage countedLetters(std::size_t latin, std::size_t arabic, std::size_t digits = 0)
{
    // The page gets characters but no recognised words. One that passes the script gate therefore
    // stops at the next gate, which keeps the two outcomes apart.
    SyntheticPage p;
    p.page.size = {600, 800};
    p.page.chars = row(std::string(latin, 'a'), 0, 700);
    std::string ar;
    for (std::size_t i = 0; i < arabic; ++i)
        ar += "\u0628";
    for (std::size_t i = 0; i < digits; ++i)
        ar += "\u0661";
    const auto right = row(ar, 0, 600);
    p.page.chars.insert(p.page.chars.end(), right.begin(), right.end());
    return p;
}

// Counting the file's letters is enough to turn away pages in one script, and the test checks that
// recognition is not even asked for on such a page.
TEST_F(BilingualLayoutTest, TheScriptGateComesBeforeRecognition)
{
    struct Case {
        const char* name;
        SyntheticPage page;
        bool passes;
    };
    // The total must exceed 300 and Latin needs its share: 46 of 301 is 15.3 % and passes, 45 of
    // 301 is 14.95 % and fails. In the last case 200 letters would be too few, and only the 101
    // digits lift the total to 301.
    const Case cases[] = {
        {"300 letters are too few", countedLetters(150, 150), false},
        {"301 with 46 Latin pass", countedLetters(46, 255), true},
        {"301 with 45 Latin fail", countedLetters(45, 256), false},
        {"Arabic-Indic digits count as Arabic", countedLetters(100, 100, 101), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // No case yields a layout, so the count of requests and the message show how far each one
        // got.
        EXPECT_FALSE(decide(c.page, &out));
        EXPECT_EQ(asks, c.passes ? 1 : 0);
        if (!c.passes)
            EXPECT_EQ(out.rfind("  [bilingual] script gate: latin ", 0), 0u) << out;
        else
            EXPECT_EQ(out, "  [bilingual] vision gate\n");
    }
}

// Words of no letter and a hair's height inside row i, so that they join it
// without moving the channel.
void addSpecks(SyntheticPage& p, std::size_t row, double from, double to, const std::string& text = "-")
{
    // Rows of the side-by-side page lie 30 points apart from y 700 down; 4 points up puts the
    // speck inside its row. With a height of 2 it adds little to the histogram that places the
    // channel.
    const double y = 700 - 30.0 * static_cast<double>(row) + 4;
    // The number grows with the word list, so no two specks on a page share one.
    p.words.push_back({{from, y, to - from, 2}, text, 0.9f, 5000 + static_cast<std::int64_t>(p.words.size())});
}

// Every case starts from a page built to pass and changes one thing, so that the gate meant for it
// is the one that answers. A change that also trips an earlier gate would end in the wrong
// message.
TEST_F(BilingualLayoutTest, GatesRejectPagesThatAreNotSideBySide)
{
    using Change = std::function<void(SyntheticPage&)>;
    // Keeps the first n words and leaves the file's characters as they are, so the script gate
    // still passes.
    auto words = [](std::size_t n) { return Change([n](SyntheticPage& p) { p.words.resize(n); }); };
    // Each word runs from x 270 to 330, right across the channel, but is only 0.1 high. Six of
    // them add 0.6 to a bucket, where one ordinary word adds about its full height, so the channel
    // is still found.
    auto straddlers = [](std::size_t n) {
        return Change([n](SyntheticPage& p) {
            for (std::size_t i = 0; i < n; ++i)
                p.words.push_back({{270, 100 + 3.0 * static_cast<double>(i), 60, 0.1}, "x", 0.9f,
                                   1000 + static_cast<std::int64_t>(i)});
        });
    };
    // Specks either side of the channel in every row, `gap` apart. They move
    // the valley, so placements are tried until the boundary they make falls
    // between them.
    auto crossingGap = [](double gap) {
        // Works on a copy for each placement and hands over the first one that fits, because the
        // specks themselves shift the boundary they are meant to surround.
        return Change([gap](SyntheticPage& p) {
            for (double at = 276; at <= 318; at += 1) {
                for (const double w : {2.0, 10.0, 20.0}) {
                    SyntheticPage tried = p;
                    for (std::size_t r = 0; r < 10; ++r) {
                        addSpecks(tried, r, at - gap / 2 - w, at - gap / 2);
                        addSpecks(tried, r, at + gap / 2, at + gap / 2 + w);
                    }
                    const auto x = BilingualPage::columnBoundary(tried.words, 600);
                    // The boundary has to fall between the middles of the two specks, so that one
                    // counts as left of it and the other as right; the distance between their near
                    // edges is then the gap under test.
                    if (x && at - gap / 2 - w / 2 <= *x && *x < at + gap / 2 + w / 2) {
                        p = std::move(tried);
                        return;
                    }
                }
            }
            // If a change to the page or to the search leaves no placement, the case fails here
            // with its cause instead of testing some other gap.
            FAIL() << "no speck placement keeps its channel";
        });
    };
    // Arabic words moved left of the channel, each on a row of its own below the text.
    auto arabicLeft = [](std::size_t n) {
        // The moved words start at y 100 and climb by 15, well under the lowest text row at 430,
        // so they form rows of their own and leave the existing rows unmixed.
        return Change([n](SyntheticPage& p) {
            std::size_t moved = 0;
            for (auto& w : p.words)
                if (moved < n && BilingualPage::containsArabicLetter(w.text)) {
                    w.box.x = 100;
                    w.box.y = 100 + 15.0 * static_cast<double>(moved++);
                }
        });
    };
    auto woven = [](std::size_t rows) {
        return Change([rows](SyntheticPage& p) {
            for (std::size_t r = 0; r < rows; ++r)
                for (const char* t : {"ab", "\u0628\u062A", "cd", "\u062B\u062C"})
                    addSpecks(p, r, 70 + 10.0 * static_cast<double>(p.words.size() % 4), 78, t);
        });
    };
    // Boxes and word lengths stay the same, so the gates that look at geometry behave as before
    // and only the comparison with the file's text fails.
    auto unmatchedLatin = [](SyntheticPage& p) {
        for (auto& w : p.words)
            if (!BilingualPage::containsArabicLetter(w.text))
                w.text = std::string(w.text.size(), 'q');
    };
    auto fewRows = [](SyntheticPage& p) {
        // Enough letters for the script gate that no word reads.
        const auto filler = row(std::string(120, 'z') + std::string(90, 'y'), 0, 80, 2);
        // The 210 letters go in as characters only: they count for the script gate but give no row
        // to either column.
        p.page.chars.insert(p.page.chars.end(), filler.begin(), filler.end());
    };
    // Each copy puts 20 characters into the file with no recognised word over them. The page has
    // 506 of its own, so six copies leave 506 of 626 carried, 81 %, which is rejected; one copy
    // leaves 506 of 526, 96 %, which passes.
    auto repeatedRows = [](std::size_t n) {
        return Change([n](SyntheticPage& p) {
            for (std::size_t i = 0; i < n; ++i) {
                const auto copy = row("northriverbankholdss", 60, 200 - 12.0 * static_cast<double>(i));
                p.page.chars.insert(p.page.chars.end(), copy.begin(), copy.end());
            }
        });
    };
    struct Case {
        const char* name;
        std::size_t rows;
        Change change;
        // The last diagnostic line, without its prefix; empty: the page
        // passes; absent: the outcome is left to later gates.
        std::optional<std::string> rejection;
        std::string written = "";  // a line written on the way
    };
    // Neighbouring cases sit on either side of a limit. The page has 109 words, so 6 straddlers
    // are 6 of 115, 5.2 %, and 5 are 5 of 114, 4.4 %. Of 51 Arabic words 6 astray are 11.8 % and
    // fail, 5 are 9.8 % and pass. Changing the sample lines changes these totals and with them the
    // expected messages.
    const Case cases[] = {
        {"30 recognised words", 10, words(30), "vision gate"},
        {"a recognition that fails", 10, [](SyntheticPage& p) { p.words.clear(); }, "vision gate"},
        {"no channel", 10,
         [](SyntheticPage& p) {
             for (auto& w : p.words)
                 w.box.x = 300 - w.box.width / 2;
         },
         "no column boundary"},
        {"6 straddling words", 10, straddlers(6), "straddling words 6 of 115 \u2014 full-width lines, not columns"},
        {"5 pass", 10, straddlers(5), ""},
        {"words reading Latin, Arabic, Latin, Arabic in 2 of 10 rows", 10, woven(2),
         "woven lines 2/10 \u2014 interleaved form, not columns"},
        {"in 1 of 10 rows", 10, woven(1), std::nullopt, "woven lines 1/10"},
        {"a median crossing gap of 14 points", 10, crossingGap(14),
         "median crossing gap 14pt \u2014 sentences flow through, not columns"},
        {"of 15 points (2.5 % of the width)", 10, crossingGap(15), std::nullopt, "median crossing gap 15pt over 10 lines"},
        {"6 of 51 Arabic words left of the channel", 10, arabicLeft(6), "arabic astray: 6 of 51 left of boundary"},
        {"5 of 51", 10, arabicLeft(5), std::nullopt, "arabic astray 0.10, latin right 0/58"},
        {"three rows a column", 3, fewRows, "line counts: 3/3"},
        {"file text no line carries", 10, repeatedRows(6), "carried 506 of 626"},
        {"little of it", 10, repeatedRows(1), ""},
        {"recognised Latin the file does not hold", 10, unmatchedLatin,
         "vision fallback 49% of characters \u2014 file unmatched"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticPage p = test::layout::sideBySidePage(c.rows);
        if (c.change)
            c.change(p);
        std::string out;
        const auto layout = decide(p, &out);
        if (c.rejection) {
            // With a rejection given, empty or not, the outcome is fixed; when it is absent only
            // the line written on the way is checked.
            EXPECT_EQ(layout.has_value(), c.rejection->empty()) << out;
        }
        if (c.rejection && !c.rejection->empty()) {
            EXPECT_EQ(lastLine(out), "  [bilingual] " + *c.rejection) << out;
        }
        if (!c.written.empty()) {
            EXPECT_NE(out.find("  [bilingual] " + c.written + "\n"), std::string::npos) << out;
        }
    }
}

// A heading in one script that happens to leave a wide space over the channel must not be split
// into a left and a right line.
TEST_F(BilingualLayoutTest, AOneScriptRowAcrossTheChannelStaysWhole)
{
    SyntheticPage p = test::layout::sideBySidePage(10);
    std::int64_t order = 900;
    // Halves 23 points apart around the channel, below the third row.
    add(p, test::layout::drawnLine("annual report", 216, 628, false, order));
    add(p, test::layout::drawnLine("summary", 317, 628, false, order));
    std::string out;
    const auto layout = decide(p, &out);
    ASSERT_TRUE(layout) << out;
    // No other line on this page spans the columns, so the first spanning band has to be the added
    // one.
    const auto spanning = std::find_if(layout->bands.begin(), layout->bands.end(), [](const Band& b) { return b.spansColumns; });
    ASSERT_NE(spanning, layout->bands.end()) << out;
    // The two halves come back as one line in the left cell, joined by a single space.
    EXPECT_EQ(spanning->left.lines, Texts{"annual report summary"});
}

TEST_F(BilingualLayoutTest, ArtworkAndTheAlignmentOfLeftLines)
{
    struct Case {
        const char* name;
        std::vector<Rect> images;
        std::optional<std::string> line;
    };
    // A picture counts as artwork from a width of 25 points. Once there is any, the count is
    // written even if it is 0, so a missing line means that no picture qualified. The word "logo"
    // is on the page in all four cases; its middle, at 35 and 30, lies only in the last picture.
    const Case cases[] = {
        {"no picture, no line", {}, std::nullopt},
        {"a picture 24 points wide is no artwork", {{400, 50, 24, 100}}, std::nullopt},
        {"artwork without words in it", {{400, 50, 25, 100}}, "  [bilingual] dropped 0 words inside artwork\n"},
        {"a word read inside artwork the file does not back", {{20, 20, 30, 30}}, "  [bilingual] dropped 1 words inside artwork\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticPage p = test::layout::sideBySidePage(10);
        p.page.images = c.images;
        p.words.push_back(recognisedWord("logo", {25, 25, 20, 10}, 999));
        std::string out;
        (void)decide(p, &out);
        if (c.line) {
            EXPECT_NE(out.find(*c.line), std::string::npos) << out;
        } else {
            EXPECT_EQ(out.find("inside artwork"), std::string::npos) << out;
        }
    }

    // Left lines starting beyond the middle of the left column (from x 60 to the channel at 294) are right-aligned.
    SyntheticPage p = test::layout::sideBySidePage(10);
    std::int64_t order = 2000;
    // Both notes lie below the last row and have no Arabic partner. The left column is 234 points
    // wide with its middle at 177: x 201 is past it, x 153 is not.
    for (const auto& [text, x, y] : {std::tuple("Short note", 201.0, 395.0), std::tuple("Other note", 153.0, 335.0)}) {
        const auto drawn = test::layout::drawnLine(text, x, y, false, order);
        add(p, drawn);
    }
    std::string out;
    const auto layout = decide(p, &out);
    ASSERT_TRUE(layout) << out;
    // The outer optional tells whether the line was found at all, the inner one holds its
    // alignment. With a single level, a lost line would look the same as one without alignment.
    std::optional<std::optional<std::string>> shortAlign, otherAlign;
    for (const auto& band : layout->bands)
        for (std::size_t i = 0; i < band.left.lines.size(); ++i) {
            if (band.left.lines[i] == "Short note")
                shortAlign = band.left.aligns[i];
            if (band.left.lines[i] == "Other note")
                otherAlign = band.left.aligns[i];
        }
    EXPECT_EQ(shortAlign, std::optional<std::optional<std::string>>("right"));  // 60 % of the way
    // In-place construction makes a filled outer optional around an empty inner one: found, and
    // not aligned.
    EXPECT_EQ(otherAlign, std::optional<std::optional<std::string>>(std::in_place, std::nullopt));  // 40 %
}

// A page of rows 40 points apart, each row a Latin line beside an Arabic one
// ('P'), a Latin line alone ('L') or an Arabic one alone ('R').
SyntheticPage patternPage(std::string_view pattern, double spacing = 40)
{
    // Rows start at y 740 and go down by the spacing; the sample lines repeat after twelve. At the
    // default spacing each row ends up in a band of its own, so the length of the pattern is the
    // number of bands.
    SyntheticPage p;
    p.page.size = {600, 800};
    std::int64_t order = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const double y = 740 - spacing * static_cast<double>(i);
        const std::string latin = test::layout::kLatinLines[i % 12];
        const std::string& arabic = test::layout::kArabicLines[i % 12];
        // The first letter is made a capital by ASCII arithmetic, which needs sample lines that
        // begin with a small Latin letter.
        if (pattern[i] != 'R')
            add(p, test::layout::drawnLine(std::string(1, static_cast<char>(latin[0] - 'a' + 'A')) + latin.substr(1), 60, y, false, order));
        // The advance is 220 divided by the number of graphemes, so every Arabic line is 220
        // points wide and ends at 560. All start near 340, which keeps the channel clear whatever
        // their length.
        if (pattern[i] != 'L')
            add(p, test::layout::drawnLine(arabic, 560, y, true, order,
                                           220.0 / static_cast<double>(foundation::unicode::graphemeCount(arabic))));
    }
    return p;
}

// These gates look at the finished bands, so the pages must get through all the earlier ones
// first.
TEST_F(BilingualLayoutTest, TheLateGatesCountBandsAndPairs)
{
    struct Case {
        const char* name;
        SyntheticPage page;
        std::string rejection;  // empty: the page passes
    };
    // Four Latin rows from y 740 to 710 stand directly above four Arabic ones from 700 to 670.
    // Both columns have enough lines, yet no line has a partner beside it.
    SyntheticPage stacked = patternPage("LLLLRRRR", 10);
    // Enough letters for the script gate that no word reads, above the Latin
    // stack, which carries them.
    const auto filler = row(std::string(60, 'z') + std::string(60, 'y'), 60, 780, 2);
    stacked.page.chars.insert(stacked.page.chars.end(), filler.begin(), filler.end());
    // At least about half of the bands must be pairs: 5 of 9 is 56 % and passes, 5 of 11 is 45 %
    // and does not.
    const Case cases[] = {
        {"9 bands of which 5 are paired", patternPage("PPPPPLRLR"), ""},
        {"11 bands of which 5 are paired", patternPage("PPPPPLRLRLR"), "paired bands 5 of 11 \u2014 not side-by-side"},
        // The Arabic stack stands within 3.2 line heights of the Latin one and joins its band.
        {"a stack of lines on each side makes one band", stacked, "bands: 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const auto layout = decide(c.page, &out);
        EXPECT_EQ(layout.has_value(), c.rejection.empty()) << out;
        if (!c.rejection.empty()) {
            EXPECT_EQ(lastLine(out), "  [bilingual] " + c.rejection) << out;
        }
    }
}

// Looks for the smallest columns that get through, counted in words on each side and then in
// lines.
TEST_F(BilingualLayoutTest, ColumnSizesAndRowCounts)
{
    // Each Arabic line read as one word across it: as many right words as rows.
    auto arabicAsOneWord = [](std::size_t rows) {
        SyntheticPage p = test::layout::sideBySidePage(rows);
        std::vector<Word> words;
        for (const Word& w : p.words) {
            if (!BilingualPage::containsArabicLetter(w.text)) {
                // Latin words are copied unchanged, so the left column keeps its size and only the
                // right one shrinks.
                words.push_back(w);
            } else if (!words.empty() && BilingualPage::containsArabicLetter(words.back().text)
                       && words.back().box.minY() == w.box.minY()) {
                // The merged box covers the whole line, so the right column keeps its extent and
                // the channel stays where it was.
                words.back().box = words.back().box.unionWith(w.box);
                words.back().text += w.text;
            } else {
                words.push_back(w);
            }
        }
        p.words = std::move(words);
        return p;
    };
    std::string out;
    // Nine rows leave nine words on the right, one too few; with ten the message must be gone.
    EXPECT_FALSE(decide(arabicAsOneWord(9), &out));
    EXPECT_EQ(lastLine(out).rfind("  [bilingual] column sizes: ", 0), 0u) << out;
    EXPECT_NE(lastLine(out).find("/9"), std::string::npos) << out;
    (void)decide(arabicAsOneWord(10), &out);
    EXPECT_EQ(out.find("column sizes"), std::string::npos) << out;

    // The extra 210 letters keep short pages above the script gate's total, so that the number of
    // rows is what decides.
    auto rows = [](std::size_t n) {
        SyntheticPage p = test::layout::sideBySidePage(n);
        const auto filler = row(std::string(120, 'z') + std::string(90, 'y'), 0, 80, 2);
        p.page.chars.insert(p.page.chars.end(), filler.begin(), filler.end());
        return p;
    };
    (void)decide(rows(3), &out);
    EXPECT_EQ(lastLine(out), "  [bilingual] line counts: 3/3");
    (void)decide(rows(4), &out);
    // Four lines a column are enough for this gate; whether a later one turns the page down is
    // left open.
    EXPECT_EQ(out.find("line counts"), std::string::npos) << out;
}

}  // namespace
}  // namespace quillo::convert
