/*
 * Pins the text and geometry rules behind a bilingual page: match keys, date reversal, respacing,
 * the mending of broken words and the merging of wrapped lines. The larger tests walk a table of
 * literal cases, each named after the rule it holds, and compare one function's result with the
 * expected value. Lines are built in code, so no input document is read. The y axis points up: a
 * line further down the page has a smaller y, and the merge cases depend on that. Arabic text is
 * written as escapes in reading order, not in the order seen on the page.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/QuilloConvert/layout/SyntheticPages.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using BilingualPage::ResolvedLine;
using test::layout::ch;
using test::layout::textsOf;
using Texts = std::vector<std::string>;

// The glyph height is set to the box height, so the merge cases below can give their line
// distances in heights. A test that needs the two to differ changes glyphHeight afterwards.
ResolvedLine resolved(std::string text, Rect box, bool fullWidth = false)
{
    ResolvedLine line;
    line.text = std::move(text);
    line.box = box;
    line.glyphHeight = box.height;
    line.isFullWidth = fullWidth;
    return line;
}

TEST(BilingualPageModelTest, CellHeightsAndTheLeftFraction)
{
    ResolvedLine line = resolved("x", {0, 0, 10, 14});
    // A glyph height of 0 makes cellHeight fall back to the box, here 14. Once the glyph height is
    // 9 it wins over the box.
    line.glyphHeight = 0;
    EXPECT_EQ(BilingualPage::cellHeight(line), 14);
    line.glyphHeight = 9;
    EXPECT_EQ(BilingualPage::cellHeight(line), 9);
    // The arguments are a position and the two ends of a span: (300 - 100) / (500 - 100) = 0.5.
    // The next call gives 20 / 400 = 0.05, which is raised to the lower bound of 0.3.
    EXPECT_DOUBLE_EQ(BilingualPage::leftFraction(300, 100, 500), 0.5);
    EXPECT_DOUBLE_EQ(BilingualPage::leftFraction(120, 100, 500), 0.3);
    EXPECT_DOUBLE_EQ(BilingualPage::leftFraction(0.5, 0, 1), 0.5);  // a width of at most 1 counts as 1
    // The span of 0.5 counts as 1, so the quotient is 2 / 1 = 2, which is cut to the upper bound
    // of 0.7.
    EXPECT_DOUBLE_EQ(BilingualPage::leftFraction(2, 0, 0.5), 0.7);
}

TEST(BilingualTextHelpersTest, MatchKeysAndArabicTests)
{
    struct Case {
        const char* name;
        std::string text;
        std::string key;
    };
    // Keys keep letters, digits and combining marks, and drop the rest. Text with nothing to keep
    // gives an empty key, so two blank lines have equal keys. Lowercasing can lengthen a text:
    // U+0130 becomes an i followed by the combining dot U+0307.
    const Case cases[] = {
        {"case, spaces and punctuation go", "Hello, World!", "helloworld"},
        {"spaces only", "  ", ""},
        {"Arabic-Indic digits stay", "\u0661\u0662-\u0663", "\u0661\u0662\u0663"},
        {"marks stay with their letter, tatweel is a letter", "\u0628\u064E\u0640 \u060C", "\u0628\u064E\u0640"},
        {"full lowercase mapping", "STRASSE \u0130", "strassei\u0307"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BilingualPage::matchKey(c.text), c.key);
    }
    // Arabic digits and Arabic punctuation do not count as letters, so a line made only of them is
    // not taken for Arabic. Tatweel and the ligature sign U+FDFC do count, and one such character
    // among Latin ones is enough.
    EXPECT_FALSE(BilingualPage::containsArabicLetter(""));
    EXPECT_FALSE(BilingualPage::containsArabicLetter("\u0661\u0662"));
    EXPECT_FALSE(BilingualPage::containsArabicLetter("\u060C\u06D4"));
    EXPECT_TRUE(BilingualPage::containsArabicLetter("\u0640"));
    EXPECT_TRUE(BilingualPage::containsArabicLetter("x\uFDFC"));
}

TEST(BilingualTextHelpersTest, NumericDatesAreReversedPartByPart)
{
    struct Case {
        std::string token;
        std::string want;
    };
    // Only a token of exactly three non-empty, numeric parts is reversed. The separators stay in
    // their places while the parts move: in "1-2/3" the parts 1, 2, 3 become 3, 2, 1 around the
    // same "-" and "/", giving "3-2/1". A separator at either end makes an empty part, so such a
    // token comes back unchanged.
    const Case cases[] = {
        {"12/05/2023", "2023/05/12"},
        {"1-2/3", "3-2/1"},
        {"\u0661\u0662/\u0660\u0665/\u0662\u0660\u0662\u0663", "\u0662\u0660\u0662\u0663/\u0660\u0665/\u0661\u0662"},
        {"2023-05", "2023-05"},
        {"12/May/2023", "12/May/2023"},
        {"/12/05/2023", "/12/05/2023"},
        {"12/05/2023/", "12/05/2023/"},
        {"12//05/2023", "12//05/2023"},  // an empty part: kept as it is
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_EQ(BilingualPage::reverseNumericDate(c.token), c.want);
    }
}

TEST(BilingualTextHelpersTest, StopWordsCountsAndFilters)
{
    const auto& stop = BilingualPage::arabicStopWords();
    // The exact size is pinned, so adding or removing a stop word means changing this number too.
    // The list matters to joinWrapped, which keeps a stop word apart from the line above.
    EXPECT_EQ(stop.size(), 22u);
    EXPECT_TRUE(stop.contains("\u0641\u064A"));
    EXPECT_TRUE(stop.contains("\u0639\u0644\u0649"));
    EXPECT_FALSE(stop.contains("\u0643\u062A\u0627\u0628"));

    // The count is 2 for "a b" and 1 for the second line, where the vowel mark belongs to its
    // letter and the blanks are left out. The left edges come back in input order, 10 before 3,
    // not sorted.
    const std::vector<ResolvedLine> lines{resolved("a b", {10, 0, 5, 5}), resolved(" \u0628\u064E ", {3, 0, 5, 5})};
    EXPECT_EQ(BilingualPage::visibleCharacterCount(lines), 3u);
    EXPECT_EQ(BilingualPage::leftEdges(lines), (std::vector<double>{10, 3}));

    // The three words tell the filters apart: "12" has no letter, "a1" has one that is not Arabic,
    // and the last is Arabic. Their right edges are 0 + 10, 20 + 10 and 40 + 10.
    const std::vector<VisionWords::Word> words{{{0, 0, 10, 5}, "12", 0.5f, 0},
                                               {{20, 0, 10, 5}, "a1", 0.5f, 1},
                                               {{40, 0, 10, 5}, "\u0628", 0.9f, 2}};
    EXPECT_EQ(BilingualPage::edges(words, [](const Rect& r) { return r.maxX(); }), (std::vector<double>{10, 30, 50}));
    // ASSERT stops the test here if the list is empty, since the next line indexes its first
    // element.
    ASSERT_EQ(BilingualPage::arabicWords(words).size(), 1u);
    EXPECT_EQ(BilingualPage::arabicWords(words)[0].order, 2);
    EXPECT_EQ(BilingualPage::wordsWithLetters(words).size(), 2u);
    // A no-break space counts as blank just as a plain space does, so only the first character is
    // left.
    const std::vector<ExtractedChar> chars{ch("a", 0, 0, 1, 1), ch(" ", 1, 0, 1, 1), ch("\u00A0", 2, 0, 1, 1)};
    EXPECT_EQ(BilingualPage::visibleChars(chars), std::vector<ExtractedChar>{chars[0]});

    // The spanning band has text on its left side only and comes first in the list, so the result
    // shows that it is filtered out rather than merely moved.
    BilingualPage::Band paired, spanning;
    paired.left.lines = {"left"};
    paired.right.lines = {"right"};
    spanning.left.lines = {"title"};
    spanning.spansColumns = true;
    const std::vector<BilingualPage::Band> bands{spanning, paired};
    EXPECT_EQ(BilingualPage::pairedBands(bands), std::vector<BilingualPage::Band>{paired});
}

TEST(BilingualLineRepairTest, WithinOneEdit)
{
    struct Case {
        const char* name;
        Texts a;
        Texts b;
        bool want;
    };
    // Only lists of equal length can match, with one differing place or one swap of neighbours
    // allowed. Swapping "a" and "c" around "b" also changes two places, but they are not adjacent.
    // The accented case spends its single edit on "x", so it passes only if both spellings of the
    // accented letter compare equal.
    const Case cases[] = {
        {"equal", {"a", "b", "c"}, {"a", "b", "c"}, true},
        {"one substitution", {"a", "b", "c"}, {"a", "x", "c"}, true},
        {"a swap of neighbours", {"a", "b", "c"}, {"b", "a", "c"}, true},
        {"a swap two places apart", {"a", "b", "c"}, {"c", "b", "a"}, false},
        {"two substitutions", {"a", "b", "c"}, {"x", "b", "y"}, false},
        {"different lengths", {"a", "b"}, {"a", "b", "c"}, false},
        {"canonically equal characters are equal", {"\u00E9", "b", "c"}, {"e\u0301", "x", "c"}, true},
        {"empty", {}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BilingualPage::withinOneEdit(c.a, c.b), c.want);
    }
}

TEST(BilingualLineRepairTest, RespaceTakesTheReferenceSpacing)
{
    struct Case {
        const char* name;
        std::string text;
        std::string reference;
        std::string want;
    };
    // The spaced copy has 2100 letters and 2099 blanks, 4199 characters in all. The letters match
    // perfectly, so only the limit on the size of the alignment table can leave the text unspaced.
    const std::string longRun(2100, 'a');
    std::string longSpaced;
    for (int i = 0; i < 2100; ++i)
        longSpaced += i ? " a" : "a";
    // Blanks are added where the reference has them, but the text's own blanks are not taken out:
    // "hel  lo" keeps one although the reference reads "hello". When the reference is empty, too
    // short or too unlike, the text comes back exactly as given, outer blanks and tatweel
    // included. The letters in the result are the text's own, as the accented case shows: the
    // composed form stays although the reference has the decomposed one.
    const Case cases[] = {
        {"an empty reference", "  ab\u0640c ", "", "  ab\u0640c "},
        {"spaces where the reference has them", "helloworld", "hello world", "hello world"},
        {"runs of white space become one space, the ends go", "  hel  lo\tworld ", "hello world",
         "hel lo world"},
        {"five matching characters are too few", "abcde", "a b c d e", "abcde"},
        {"under 85 % alike: unchanged, tatweel kept", "\u0643\u0640\u062A\u0627\u0628 abcdefgh", "xyz wvu",
         "\u0643\u0640\u062A\u0627\u0628 abcdefgh"},
        {"tatweel goes when the text is respaced", "\u0627\u0644\u0643\u0640\u062A\u0627\u0628\u0627\u0644\u062C\u062F\u064A\u062F",
         "\u0627\u0644\u0643\u062A\u0627\u0628 \u0627\u0644\u062C\u062F\u064A\u062F",
         "\u0627\u0644\u0643\u062A\u0627\u0628 \u0627\u0644\u062C\u062F\u064A\u062F"},
        {"canonically equal characters align", "caf\u00E9aulait", "cafe\u0301 au lait", "caf\u00E9 au lait"},
        {"two long rows of one line are past the table's budget", longRun, longSpaced, longRun},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BilingualPage::respace(c.text, c.reference), c.want);
    }
}

TEST(BilingualLineRepairTest, VocabularyHoldsLowercasedWordsOfThreeOrMore)
{
    // Words are split at spaces only, so the tab stays inside "an\tfox", and punctuation is
    // trimmed from the ends. The boxes are empty because the vocabulary depends on text alone.
    const std::vector<ResolvedLine> lines{resolved("The quick, (brown) an\tfox.", {}), resolved("\u0627\u0644\u0628\u064A\u062A!", {})};
    const auto words = BilingualPage::vocabulary(lines);
    EXPECT_EQ(words, (std::unordered_set<std::string>{"the", "quick", "brown", "an\tfox", "\u0627\u0644\u0628\u064A\u062A"}));
}

TEST(BilingualLineRepairTest, JoinWrappedMendsWordsTheVocabularyKnows)
{
    // The second entry is cut off on purpose: it is "inter" plus the first 12 characters of
    // "nationalization", which is all that joinWrapped tests.
    const std::unordered_set<std::string> vocabulary{"document", "internationalizat"};
    struct Case {
        const char* name;
        std::string upper;
        std::string lower;
        std::string want;
    };
    // The last word above and the first word below are joined when together they form a vocabulary
    // word; otherwise a space goes between the lines. Whatever follows the tested part is set off
    // by a space, hence "(document ), yes" and "internationalizat ion now". Arabic fragments of
    // one or two letters need no vocabulary entry unless they are stop words: the single letter
    // joins, while the two-letter stop word and the three-letter word stay apart.
    const Case cases[] = {
        {"a known word is joined", "the Docu", "ment is here", "the Document is here"},
        {"an empty rest adds no space", "docu", "ment", "document"},
        {"punctuation is trimmed for the test and stays apart", "(docu", "ment), yes", "(document ), yes"},
        {"an upper text ending in a hyphen", "docu-", "ment", "docu- ment"},
        {"an upper text ending in a digit", "page 4", "ment", "page 4 ment"},
        {"a lower word is tested on its first 12 characters only", "inter", "nationalization now",
         "internationalizat ion now"},
        {"an unknown word is joined plainly", "the cat", "sat down", "the cat sat down"},
        {"a key of one character", "a", "bc", "a bc"},
        {"an empty upper text", "", "ment", " ment"},
        {"a short Arabic fragment joins without the vocabulary", "\u0627\u0644\u0643\u062A\u0627",
         "\u0628 \u062C\u062F\u064A\u062F", "\u0627\u0644\u0643\u062A\u0627\u0628 \u062C\u062F\u064A\u062F"},
        {"an Arabic stop word does not", "\u0627\u0644\u0643\u062A\u0627", "\u0641\u064A \u0627\u0644\u0628\u064A\u062A",
         "\u0627\u0644\u0643\u062A\u0627 \u0641\u064A \u0627\u0644\u0628\u064A\u062A"},
        {"nor does an Arabic word of three letters", "\u0627\u0644\u0643\u062A\u0627", "\u0628\u0648\u0646",
         "\u0627\u0644\u0643\u062A\u0627 \u0628\u0648\u0646"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BilingualPage::joinWrapped(c.upper, c.lower, vocabulary), c.want);
    }
}

TEST(BilingualLineRepairTest, VocabularyWordsCompareCanonically)
{
    // The vocabulary gets the accent as a separate combining mark, while the broken word below has
    // the composed letter. A bytewise lookup would miss it and leave "caf" and its ending apart.
    const std::vector<ResolvedLine> lines{resolved("Les cafe\u0301s", {})};
    const auto words = BilingualPage::vocabulary(lines);
    EXPECT_EQ(BilingualPage::joinWrapped("les caf", "\u00E9s ferment", words), "les caf\u00E9s ferment");
}

TEST(BilingualLineRepairTest, MergeWrappedLinesJoinsParagraphLines)
{
    // With no known words nothing can be mended, so the merged texts below have a plain space at
    // the seam.
    const std::unordered_set<std::string> none;
    struct Case {
        const char* name;
        std::vector<ResolvedLine> lines;
        bool rightToLeft;
        Texts want;
    };
    // Distances run between the middles of the boxes. Lines at 700 and 688 with height 10 have
    // middles 705 and 693, 12 apart; the line at 677 has its middle at 682, and 23 is more than
    // 2.2 x 10 = 22. In the right-to-left cases both boxes end at x = 300, because there the start
    // edge is the right one. The indented line stands 34 points in from 50, but would stand only
    // 24 in from 60.
    const Case cases[] = {
        {"a single line", {resolved("Only line", {50, 700, 250, 10})}, false, {"Only line"}},
        {"a lower line starting in lowercase continues the paragraph",
         {resolved("This is a long line that", {50, 700, 250, 10}), resolved("wraps here", {50, 688, 100, 10})}, false,
         {"This is a long line that wraps here"}},
        {"a capitalised line of two words starts a paragraph",
         {resolved("This is a long line.", {50, 700, 250, 10}), resolved("New paragraph", {50, 688, 100, 10})}, false,
         {"This is a long line.", "New paragraph"}},
        {"a one-word line merges whatever its case",
         {resolved("This is a long line", {50, 700, 250, 10}), resolved("End.", {50, 688, 100, 10})}, false,
         {"This is a long line End."}},
        {"lines at equal mid-y never merge",
         {resolved("This is a long line", {50, 700, 250, 10}), resolved("beside", {50, 700, 100, 10})}, false,
         {"This is a long line", "beside"}},
        {"a line over 2.2 heights below never merges",
         {resolved("This is a long line", {50, 700, 250, 10}), resolved("far below", {50, 677, 100, 10})}, false,
         {"This is a long line", "far below"}},
        {"a full-width line never merges with a column line",
         {resolved("This is a long line", {50, 700, 250, 10}), resolved("wide one", {50, 688, 100, 10}, true)}, false,
         {"This is a long line", "wide one"}},
        // With three lines n ÷ 4 is 0: the start edge is the smallest minX (50, not 60).
        {"the start edge of three lines is the smallest minX",
         {resolved("first line of text", {60, 700, 240, 10}), resolved("second line of text", {50, 688, 250, 10}),
          resolved("indented line", {84, 676, 116, 10})},
         false, {"first line of text second line of text", "indented line"}},
        {"right to left: a line with Arabic letters continues",
         {resolved("\u0647\u0630\u0627 \u0633\u0637\u0631 \u0637\u0648\u064A\u0644", {50, 700, 250, 10}),
          resolved("\u0648\u0645\u0646 \u064A\u0646\u062A\u0647\u064A", {200, 688, 100, 10})},
         true, {"\u0647\u0630\u0627 \u0633\u0637\u0631 \u0637\u0648\u064A\u0644 \u0648\u0645\u0646 \u064A\u0646\u062A\u0647\u064A"}},
        {"right to left: a line of capitals and digits stands alone",
         {resolved("\u0647\u0630\u0627 \u0633\u0637\u0631 \u0637\u0648\u064A\u0644", {50, 700, 250, 10}),
          resolved("ISO 9001", {200, 688, 100, 10})},
         true, {"\u0647\u0630\u0627 \u0633\u0637\u0631 \u0637\u0648\u064A\u0644", "ISO 9001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(BilingualPage::mergeWrappedLines(c.lines, none, c.rightToLeft)), c.want);
    }
}

TEST(BilingualLineRepairTest, MergedLinesKeepTheFirstLinesLookAndGrowTheirBox)
{
    // The two lines differ in colour, height and source of text, so each expectation below shows
    // which of them a merged field comes from.
    ResolvedLine first = resolved("This is a long line that", {50, 700, 250, 10});
    first.colourHex = "FF0000";
    first.align = "right";
    ResolvedLine second = resolved("wraps here", {50, 688, 100, 12});
    second.usedVisionText = true;
    second.colourHex = "00FF00";
    const std::vector<ResolvedLine> lines{first, second};
    const auto merged = BilingualPage::mergeWrappedLines(lines, {}, false);
    ASSERT_EQ(merged.size(), 1u);
    // The boxes cover y from 700 to 710 and from 688 to 700; their union starts at 688 and is 22
    // tall. The width stays 250, since the second line is narrower.
    EXPECT_EQ(merged[0].box, (Rect{50, 688, 250, 22}));
    // One merged line with vision text is enough to set the flag, although the first line did not
    // have it.
    EXPECT_TRUE(merged[0].usedVisionText);
    EXPECT_EQ(merged[0].colourHex, "FF0000");
    EXPECT_EQ(merged[0].align, "right");
    // The glyph height stays that of the first line. Taking the merged box's 22 would make the
    // paragraph look like one line of large type.
    EXPECT_EQ(merged[0].glyphHeight, 10);
}

TEST(BilingualLineRepairTest, ArabicDatesAndColours)
{
    // Dates are reversed only in a line that has an Arabic letter, so the English line below is
    // left alone. The blanks around a date, doubled or trailing, are kept.
    EXPECT_EQ(BilingualPage::reorderArabicDates("\u062A\u0627\u0631\u064A\u062E 12/05/2023"),
              "\u062A\u0627\u0631\u064A\u062E 2023/05/12");
    EXPECT_EQ(BilingualPage::reorderArabicDates("\u0628  12/05/2023 "), "\u0628  2023/05/12 ");
    EXPECT_EQ(BilingualPage::reorderArabicDates("on 12/05/2023"), "on 12/05/2023");

    const Rect box{100, 100, 50, 10};
    // The box is grown by 3 points, to x from 97 to 153. The spot at 120 lies nearer the middle,
    // yet the one at 97 gives the colour, so closeness to the centre does not decide.
    const std::vector<ColourSpot> left{{{97, 105}, "111111"}, {{120, 105}, "222222"}};
    EXPECT_EQ(BilingualPage::colourHex(box, left), "111111");  // on the grown box's minimum edge
    // The minimum edge belongs to the grown box and the maximum edge does not: 97 is a hit and 153
    // = 150 + 3 is a miss. Without a hit there is no colour at all, rather than a default one.
    const std::vector<ColourSpot> right{{{153, 105}, "333333"}};
    EXPECT_EQ(BilingualPage::colourHex(box, right), std::nullopt);  // on its maximum edge
    EXPECT_EQ(BilingualPage::colourHex(box, {}), std::nullopt);
}

}  // namespace
}  // namespace quillo::convert
