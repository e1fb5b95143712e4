/*
 * Checks the steps that turn loose characters into text: grouping them into lines, cutting lines
 * into words, splitting words into runs by script, and moving word fragments back to the line they
 * broke from. Each step is tested by itself on hand-placed input, so a failure points at one step
 * and not at the ones before it. Most limits scale with character height, and y grows upwards, so
 * the top line has the largest y. The helpers default to characters 6 wide and 10 tall, and the
 * numbers in the cases depend on that.
 */
#include "QuilloConvert/layout/TextGrouping.h"

#include "tests/QuilloConvert/layout/Characters.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::layout::ch;
using test::layout::joined;
using test::layout::row;
using test::layout::textsOf;
using test::layout::word;
using Texts = std::vector<std::string>;

// Characters are sorted by height first: ordinary ones form the lines, very small ones are
// attached to a line afterwards, and outsized ones are grouped apart so that they can't tie
// several lines together.
TEST(TextGroupingLinesTest, GroupsCharactersIntoLinesTopFirst)
{
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        Texts want;
    };
    // For the 0.7 limit, "A" has its middle at 100 and "b" at 107, exactly 0.7 × 10 away; 0.01
    // more parts them. The dashes have their middle at 91, 9 from "Ab" and 11 from "Cd": both are
    // within 1.2 × 10, so the nearer wins, while at 113 they are 13 away and stay apart. The
    // dropped "V" reaches from 60 to 105 beside three lines; at 45 tall it is over 2.5 × 10, so it
    // joins just the top one, whose text starts 2 points to its right.
    const Case cases[] = {
        {"no characters", {}, {}},
        {"one character", {ch("a", 0, 0, 5, 10)}, {"a"}},
        {"lines come top first, each in input order",
         joined({row("low", 0, 50), row("high", 0, 100)}), {"high", "low"}},
        {"a line keeps extraction order when its boxes run right to left", row("abc", 100, 100, -6), {"abc"}},
        // A small character 0.7 × the larger height from a tall one is on its line; a hair more is not.
        {"mid-y 0.7 × H apart share a line", {ch("A", 0, 95, 6, 10), ch("b", 6, 105.75, 6, 2.5)}, {"Ab"}},
        {"mid-y a hair over 0.7 × H apart do not", {ch("A", 0, 95, 6, 10), ch("b", 6, 105.76, 6, 2.5)}, {"b", "A"}},
        {"zero heights: mid-y within 1 point share a line", {ch("a", 0, 100, 5, 0), ch("b", 5, 101, 5, 0)}, {"ab"}},
        {"zero heights: 1.5 points apart do not", {ch("a", 0, 100, 5, 0), ch("b", 5, 101.5, 5, 0)}, {"b", "a"}},
        {"tall characters overlapping by half their height share a line",
         {ch("a", 0, 100, 5, 10), ch("b", 5, 105, 5, 10)}, {"ab"}},
        {"overlapping by less than half do not", {ch("a", 0, 100, 5, 10), ch("b", 5, 105.1, 5, 10)}, {"b", "a"}},
        // Below the height threshold: placed on the nearest line within 0.75 × its height.
        {"a small mark joins the nearest line",
         joined({row("ab", 0, 100), row("cd", 0, 80), {ch(".", 12, 99, 1, 1)}}), {"ab.", "cd"}},
        {"a small mark far from every line stands alone",
         joined({row("ab", 0, 100), {ch(".", 12, 130, 1, 1)}}), {".", "ab"}},
        // A line without letters or numbers moves into the nearest line within 1.2 × its height.
        {"a rule of dashes merges into the nearer text line",
         joined({row("Ab", 0, 95), row("Cd", 0, 75), row("\u2014\u2014", 20, 89, 6, 4)}), {"Ab\u2014\u2014", "Cd"}},
        {"a symbol line too far from text stays",
         joined({row("Ab", 0, 95), row("\u2014\u2014", 20, 111, 6, 4)}), {"\u2014\u2014", "Ab"}},
        {"a lone symbol line stays", row("...", 0, 0), {"..."}},
        // Over 2.5 × the median height: grouped apart.
        {"a dropped capital begins the top line beside it and joins no lines",
         joined({{ch("V", 0, 60, 20, 45)}, row("olunteers", 22, 95), row("are needed", 22, 80), row("for all", 22, 65)}),
         {"Volunteers", "are needed", "for all"}},
        {"a title of outsized letters is a line of its own",
         joined({row("Title", 0, 100, 20, 40), row("body text here", 0, 60), row("more body", 0, 45)}),
         {"Title", "body text here", "more body"}},
        {"an outsized letter with no line just right of it stands alone",
         joined({{ch("A", 0, 100, 20, 45)}, row("far away", 200, 110), row("text", 200, 95)}), {"A", "far away", "text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(TextGrouping::lines(c.chars)), c.want);
    }
}

// Small characters normally wait for lines of tall ones to join. If none is tall there are no such
// lines, so the small ones must be grouped among themselves or they would have nowhere to go.
TEST(TextGroupingLinesTest, EveryCharacterBelowTheThresholdIsGroupedAsTall)
{
    // All heights are 0, below the 0.5-point threshold: step-by-step grouping applies to all.
    const auto lines = TextGrouping::lines(std::vector{ch("a", 0, 0, 5, 0), ch("b", 5, 0.5, 5, 0), ch("c", 0, 30, 5, 0)});
    // "a" and "b" are half a point apart, within the 1 point allowed for characters of no height;
    // "c" is 30 higher and comes first.
    EXPECT_EQ(textsOf(lines), (Texts{"c", "ab"}));
}

// Words are cut at spaces and at wide gaps, but a space isn't always a word break: when a line
// mixes narrow and wide spaces, the narrow ones can be mere letter spacing and are removed.
TEST(TextGroupingWordsTest, CutsLinesAtGapsAndSpaces)
{
    auto spaced = [](std::vector<std::pair<std::string, double>> pieces) {
        // Each piece is a character and its width, placed edge to edge.
        std::vector<ExtractedChar> out;
        // The pieces touch, so the gaps are zero and the spaces alone decide where words end.
        double x = 0;
        for (auto& [value, width] : pieces) {
            out.push_back(ch(value, x, 0, width, 10));
            x += width;
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<ExtractedChar> line;
        Texts want;
    };
    // "abc" ends at 18, so starting "def" at 20.5 leaves 2.5, over 0.22 × 10 = 2.2, and starting
    // it at 20 leaves 2, under it. Narrow spaces vanish only when both widths occur more than once
    // and the smaller is too thin for a word space: widths 1 and 4, twice each, qualify, but 3 and
    // 9 don't, nor does a single 4 among three 1s. The full stop has 30 points on either side and
    // still causes no break, because it is tiny.
    const Case cases[] = {
        {"no characters", {}, {}},
        {"one space is a word", {ch(" ", 0, 0, 3, 10)}, {" "}},
        {"a leading space stays in the first word", row(" ab", 0, 0), {" ab"}},
        {"two spaces in a row give no empty word", row("ab  cd", 0, 0), {"ab", "cd"}},
        {"a gap wider than 0.22 × M and 1.8 × the median gap splits",
         joined({row("abc", 0, 0), row("def", 20.5, 0)}), {"abc", "def"}},
        {"a gap under 0.22 × M does not", joined({row("abc", 0, 0), row("def", 20, 0)}), {"abcdef"}},
        {"narrow spaces vanish, wide ones split",
         spaced({{"a", 6}, {" ", 1}, {"b", 6}, {" ", 4}, {"c", 6}, {" ", 1}, {"d", 6}, {" ", 4}, {"e", 6}}),
         {"ab", "cd", "e"}},
        {"spaces of two widths, both as wide as word spaces, all split (a row across justified columns)",
         spaced({{"a", 6}, {" ", 3}, {"b", 6}, {" ", 3}, {"c", 6}, {" ", 9}, {"d", 6}, {" ", 9}, {"e", 6}}),
         {"a", "b", "c", "d", "e"}},
        {"three narrow and one wide space are not two groups",
         spaced({{"a", 6}, {" ", 1}, {"b", 6}, {" ", 1}, {"c", 6}, {" ", 1}, {"d", 6}, {" ", 4}, {"e", 6}}),
         {"a", "b", "c", "d", "e"}},
        {"no break next to a tiny character", joined({row("abcd", 0, 0), {ch(".", 54, 0, 1, 1)}, row("efgh", 85, 0)}),
         {"abcd.efgh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(TextGrouping::words(c.line)), c.want);
    }
}

TEST(TextGroupingWordsTest, ArabicGapsAreJudgedAgainstTheirOwnThreshold)
{
    // Arabic letters 1 point apart inside words and 5 apart between them: the
    // Arabic threshold moves to 3.75, so a 2.5-point gap between Arabic letters
    // keeps the word while the same gap between Latin letters splits.
    auto line = [](std::string_view letters, std::vector<double> gapsAfter) {
        std::vector<ExtractedChar> out;
        double x = 0;
        std::size_t i = 0;
        for (const auto c : foundation::unicode::graphemes(letters)) {
            out.push_back(ch(std::string(c), x, 0, 4, 10));
            // A letter beyond the end of the list gets no gap after it, so ten letters need just
            // nine gaps.
            x += 4 + (i < gapsAfter.size() ? gapsAfter[i] : 0);
            ++i;
        }
        return out;
    };
    // Sorted, the gaps are six of 1, then 2.5, 5 and 5. The widest jump is from 2.5 to 5, and its
    // midpoint is 3.75.
    const std::vector<double> gaps{1, 1, 5, 1, 1, 5, 1, 2.5, 1};
    const auto arabic = line("\u0628\u0628\u0628\u0628\u0628\u0628\u0628\u0628\u0628\u0628", gaps);
    EXPECT_DOUBLE_EQ(TextGrouping::wordGapThreshold(TextGrouping::gaps(arabic), arabic, true, 2.2, 10), 3.75);
    // Just the two 5-point gaps exceed 3.75, giving three words.
    EXPECT_EQ(TextGrouping::words(arabic).size(), 3u);
    const auto latin = line("bbbbbbbbbb", gaps);
    // The Latin threshold stays low enough for the 2.5-point gap to split as well, giving four
    // words from the same spacing.
    EXPECT_EQ(TextGrouping::words(latin).size(), 4u);
}

// The threshold leaves its base of 2.2 when the gaps fall clearly into two groups, those inside
// words and those between them. The cases step through what counts as clear and how far the
// threshold may move.
TEST(TextGroupingWordsTest, WordGapThresholdMovesOnlyOnAClearJump)
{
    // With the Arabic flag off and no characters given, the results depend on the gaps, the base
    // and the scale alone.
    const std::vector<ExtractedChar> none;
    struct Case {
        const char* name;
        std::vector<double> gaps;
        double scale;
        double want;
    };
    // {1, 1, 5, 5} jumps from 1 to 5 and gives 3. {0.5, 0.5, 3, 3} would give 1.75, but its wide
    // gaps already exceed 2.2, so the base is kept. {1, 1, 40, 40} would give 20.5 and is held at
    // 1.2 × 10 = 12. Going below the base takes more: in {0.3, 0.4, 0.5, 1.7, 2.4, 2.4} a word gap
    // of 1.7 would be missed at 2.2, so the threshold drops to 1.1, midway between 0.5 and 1.7.
    const Case cases[] = {
        {"no scale", {1, 1, 5, 5}, 0, 2.2},
        {"fewer than four gaps over 0.01", {1, 0.01, 5, 5}, 10, 2.2},
        {"a jump under 0.12 × scale is not clear", {1, 1, 2.1, 2.1}, 10, 2.2},
        {"a clear jump moves to its midpoint", {1, 1, 5, 5}, 10, 3},
        {"the midpoint never goes below base", {0.5, 0.5, 3, 3}, 10, 2.2},
        {"capped at 1.2 × scale", {1, 1, 40, 40}, 10, 12},
        {"word gaps under base far wider than those inside words", {0.3, 0.4, 0.5, 1.7, 2.4, 2.4}, 10, 1.1},
        {"a single wide gap is not a group", {0.3, 0.4, 0.5, 0.5, 1.7}, 10, 2.2},
        {"gaps under base not far enough apart", {0.8, 0.8, 0.9, 1.7, 1.9}, 10, 2.2},
        {"gaps under base too narrow against the scale", {0.05, 0.05, 0.05, 0.5, 0.5}, 10, 2.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(TextGrouping::wordGapThreshold(c.gaps, none, false, 2.2, c.scale), c.want);
    }
}

TEST(TextGroupingTest, MediansUnionsAndGaps)
{
    EXPECT_EQ(TextGrouping::median({}), std::nullopt);
    EXPECT_EQ(TextGrouping::median({3, 1, 2}), 2);
    // An even count gives the mean of the two middle values, here 2 and 3; the input needn't be
    // sorted.
    EXPECT_EQ(TextGrouping::median({4, 1, 3, 2}), 2.5);
    EXPECT_EQ(TextGrouping::unionBox({}), Rect{});
    // A negative width reaches back from x: the first box covers 5 to 10, so the union runs from 5
    // to 25 across and from 0 to 15 up.
    const std::vector<Rect> boxes{{10, 10, -5, 5}, {20, 0, 5, 5}};
    EXPECT_EQ(TextGrouping::unionBox(boxes), (Rect{5, 0, 20, 15}));
    // Distances never depend on the direction of writing.
    const std::vector<ExtractedChar> chars{ch("a", 0, 0, 5, 10), ch("b", 8, 0, 5, 10), ch("c", 1, 0, 5, 10),
                                           ch("d", 3, 0, 5, 10)};
    // From "b" at 8–13 to "c" at 1–6 the writing steps back, yet the distance is a positive 2. "c"
    // and "d" overlap, which counts as 0 and not as a negative gap.
    EXPECT_EQ(TextGrouping::gaps(chars), (std::vector<double>{3, 2, 0}));
    // An empty word is the zero rectangle and pulls a line's box to the origin.
    const TextLine line{{TextWord{}, word("ab", 100, 100)}, std::nullopt};
    EXPECT_EQ(line.box(), (Rect{0, 0, 112, 110}));
    // The empty word still gets its separator, which leaves a leading space in the text.
    EXPECT_EQ(line.text(), " ab");
    EXPECT_EQ((TextLine{{word("ab", 0, 0, 6, 0)}, std::nullopt}.medianCharHeight()), 0);
}

// A character may hold several scalars, such as a letter with a vowel mark, and the first one
// alone decides its class.
TEST(TextGroupingTest, CharacterClassesComeFromTheFirstScalar)
{
    EXPECT_TRUE(TextGrouping::isArabicLetter("\u0621"));
    EXPECT_TRUE(TextGrouping::isArabicLetter("\u064A\u064B"));
    // Arabic digits count as numbers and not as letters, so a number in Arabic text doesn't fix
    // the script of a word.
    EXPECT_FALSE(TextGrouping::isArabicLetter("\u0660"));  // Arabic-Indic zero
    EXPECT_TRUE(TextGrouping::isArabicLetter("\uFDFC"));
    EXPECT_FALSE(TextGrouping::isArabicLetter(""));
    EXPECT_TRUE(TextGrouping::isNumber("\u0663"));
    EXPECT_TRUE(TextGrouping::isLetter("\u00E9"));
    // The no-break space counts as whitespace like an ordinary one.
    EXPECT_TRUE(TextGrouping::isWhitespace("\u00A0"));
    EXPECT_FALSE(TextGrouping::isLetter("-"));
}

// A word's script is that of the majority of its letters, and words without letters take the run
// they stand in. Numbers and punctuation therefore never start a new run in the middle of a line.
TEST(TextGroupingScriptRunsTest, RunsChangeOnlyBetweenArabicAndLatin)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<Texts> want;
    };
    const std::string ar = "\u0643\u062A\u0627\u0628";
    const Case cases[] = {
        {"no words", {}, {}},
        {"Latin with digits and punctuation", {"page", "12", "--", "end"}, {{"page", "12", "--", "end"}}},
        {"Latin then Arabic", {"word", ar}, {{"word"}, {ar}}},
        {"a neutral word first joins the first run", {"12", ar, "word"}, {{"12", ar}, {"word"}}},
        {"as many Latin as Arabic letters counts as Latin", {"ab", "a\u0628", ar}, {{"ab", "a\u0628"}, {ar}}},
        {"Latin, Arabic, Latin", {"one", ar, "two"}, {{"one"}, {ar}, {"two"}}},
        {"a neutral word between Arabic words", {ar, "2023", ar}, {{ar, "2023", ar}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TextWord> words;
        // The words all lie at the same place, since runs depend on their text and order and not
        // on position.
        for (const auto& w : c.words)
            words.push_back(word(w, 0, 0));
        std::vector<Texts> got;
        for (const auto& run : TextGrouping::scriptRuns(words))
            got.push_back(textsOf(run));
        EXPECT_EQ(got, c.want);
    }
}

// When the end of a word has slipped to the start of the next line, its leading letters are moved
// back up. The conditions guard against taking text that belongs where it is: list labels, whole
// words, long prefixes and lines too far below.
TEST(TextGroupingRepairTest, MovesShortFragmentsUpToTheLineAbove)
{
    // Words start 60 apart whatever their length, and lines of the default height at 100 and 88
    // leave a 2-point gap, well within reach.
    auto line = [](std::vector<std::string> words, double y, double height = 10) {
        TextLine out;
        double x = 0;
        for (const auto& w : words) {
            out.words.push_back(word(w, x, y, 6, height));
            x += 60;
        }
        return out;
    };
    const std::string ar = "\u0643\u062A\u0627";
    struct Case {
        const char* name;
        std::vector<TextLine> lines;
        std::vector<Texts> want;
    };
    // "ated" moves and its full stop stays behind as a word. "ii." and "IV)" stay because they
    // read as Roman numerals, while "ment." contains letters that are no numerals and moves. Lines
    // are close when the gap is under 1.2 × the larger height: with heights 7 and 8 the limit is
    // 9.6, so a line at 9.6 above one whose top is 0 is too far and one at 9.5 is not. In the last
    // case "-efg" is what the first pair left behind, and it then receives "hi".
    const Case cases[] = {
        {"a fragment of four letters moves up", {line({"the", "hyphen"}, 100), line({"ated.", "word"}, 88)},
         {{"the", "hyphenated"}, {".", "word"}}},
        {"at most four letters", {line({"long"}, 100), line({"letters", "x"}, 88)}, {{"long"}, {"letters", "x"}}},
        {"a Roman list label stays", {line({"agreement"}, 100), line({"ii.", "The"}, 88)}, {{"agreement"}, {"ii.", "The"}}},
        {"in capitals too", {line({"agreement"}, 100), line({"IV)", "The"}, 88)}, {{"agreement"}, {"IV)", "The"}}},
        {"a letter label stays", {line({"agreement"}, 100), line({"b.", "The"}, 88)}, {{"agreement"}, {"b.", "The"}}},
        {"letters that are no numeral move", {line({"agree"}, 100), line({"ment.", "The"}, 88)}, {{"agreement"}, {".", "The"}}},
        {"never a whole word", {line({"ab"}, 100), line({"cd", "ef"}, 88)}, {{"ab"}, {"cd", "ef"}}},
        {"the prefix stops at a non-letter", {line({"ab"}, 100), line({"cd-efgh"}, 88)}, {{"abcd"}, {"-efgh"}}},
        {"an upper line ending in a digit", {line({"page", "12"}, 100), line({"ab", "cd"}, 88)},
         {{"page", "12"}, {"ab", "cd"}}},
        {"an upper line ending in punctuation", {line({"end."}, 100), line({"abcdef"}, 88)}, {{"end."}, {"abcdef"}}},
        {"after an Arabic letter only Arabic letters move", {line({ar}, 100), line({"ab" + ar}, 88)},
         {{ar}, {"ab" + ar}}},
        {"Arabic after Arabic", {line({ar}, 100), line({ar + "ab"}, 88)}, {{ar + ar}, {"ab"}}},
        {"lines 9.6 points apart are not close", {line({"ab"}, 9.6, 7), line({"cd-ef"}, -8, 8)}, {{"ab"}, {"cd-ef"}}},
        {"just under 9.6", {line({"ab"}, 9.5, 7), line({"cd-ef"}, -8, 8)}, {{"abcd"}, {"-ef"}}},
        {"taller lines: 1.2 × the height apart are not close", {line({"ab"}, 100, 20), line({"cd-ef"}, 56, 20)},
         {{"ab"}, {"cd-ef"}}},
        {"overlapping lines are close", {line({"ab"}, 100), line({"cd-ef"}, 95)}, {{"abcd"}, {"-ef"}}},
        {"each pair sees the changes of the pair before",
         {line({"ab"}, 100), line({"cd-efg"}, 88), line({"hi-jk"}, 76)}, {{"abcd"}, {"-efghi"}, {"-jk"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Texts> got;
        // Lines are compared word by word, which shows both that the fragment was joined to the
        // last word above and what remained of the word it came from.
        for (const auto& l : TextGrouping::repairLineBreaks(c.lines))
            got.push_back(textsOf(l.words));
        EXPECT_EQ(got, c.want);
    }
}

}  // namespace
}  // namespace quillo::convert
