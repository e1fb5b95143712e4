/*
 * Pins down, on small made-up inputs, how produced text is measured against expected text. The
 * tests go from the longest common subsequence to the scores and their examples, then to the
 * splitting of text into lines of words, and last to similarity, census and normalised forms. The
 * inputs are written out in the code, so no PDF or file is involved.
 */
#include "QuilloConvert/bench/Scoring.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using Scoring::Lines;

TEST(ScoringTest, LongestCommonSubsequence)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        V a, b;
        std::size_t want;
    };
    const Case cases[] = {
        {"interleaved", {"a", "b", "c", "d"}, {"b", "d", "x"}, 2},
        {"empty against any", {}, {"a", "b"}, 0},
        {"any against empty", {"a"}, {}, 0},
        {"itself", {"a", "b", "a", "c"}, {"a", "b", "a", "c"}, 4},
        {"longer second sequence", {"x", "a"}, {"a", "q", "r", "x", "a"}, 2},
        {"canonically equivalent texts are equal", {"caf\u00e9"}, {"cafe\u0301"}, 1},
        {"compatibility forms are not", {"\ufb01"}, {"fi"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Scoring::lcsLength(c.a, c.b), c.want);
        // The length must not depend on which sequence comes first.
        EXPECT_EQ(Scoring::lcsLength(c.b, c.a), c.want);
    }
    // 1, 3, 5 is the longest match; the 5 that opens y cannot join it, as nothing follows 5 in x.
    const std::vector<int> x{1, 2, 3, 4, 5}, y{5, 1, 3, 5};
    EXPECT_EQ(Scoring::lcsLength<int>(x, y), 3u);
}

TEST(ScoringTest, Score)
{
    struct Case {
        const char* name;
        Lines produced, expected;
        double word, line, character;
        std::vector<std::string> examples;
    };
    const Lines expected{{"Total", "amount", "due"}, {"Paid", "in", "full"}};
    // The fractions count what was found of what was expected. In "a missing line", 3 of 6 words
    // and 1 of 2 lines are there, and 5 + 6 + 3 = 14 of 24 letters. Spaces are not counted as
    // characters, so joined words keep a character score of 1, and with nothing expected the three
    // scores are 1.
    const Case cases[] = {
        {"identical", expected, expected, 1, 1, 1, {}},
        {"the same words broken differently", {{"Total", "amount"}, {"due", "Paid", "in", "full"}}, expected, 1, 0, 1,
         {"want: Total|amount|due", "got : Total|amount", "want: Paid|in|full", "got : due|Paid|in|full"}},
        {"joined words: no word, every character", {{"totaldue"}}, {{"total", "due"}}, 0, 0, 1,
         {"want: total|due", "got : totaldue"}},
        {"nothing expected", {{"anything"}}, {}, 1, 1, 1, {}},
        {"a missing line", {{"Total", "amount", "due"}}, expected, 0.5, 0.5, 14.0 / 24, {"want: Paid|in|full", "got : "}},
        {"extra lines are only counted as words", {{"Total", "amount", "due"}, {"Paid", "in", "full"}, {"extra"}},
         expected, 1, 1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Scoring::score(c.produced, c.expected, c.name);
        EXPECT_EQ(r.name, c.name);
        EXPECT_DOUBLE_EQ(r.wordAccuracy, c.word);
        EXPECT_DOUBLE_EQ(r.lineAccuracy, c.line);
        EXPECT_DOUBLE_EQ(r.charAccuracy, c.character);
        EXPECT_EQ(r.examples, c.examples);
    }
}

TEST(ScoringTest, WordCountsAndAtMostTwoExamples)
{
    const Lines expected{{"a"}, {"b"}, {"c"}};
    // The fourth line brings the produced words to 3 + 2 = 5. The third pair, c and z, differs too
    // but is left out of the examples.
    const auto r = Scoring::score({{"x"}, {"y"}, {"z"}, {"w", "v"}}, expected, "three differ");
    EXPECT_EQ(r.expectedWords, 3u);
    EXPECT_EQ(r.producedWords, 5u);
    EXPECT_EQ(r.examples, (std::vector<std::string>{"want: a", "got : x", "want: b", "got : y"}));
}

TEST(ScoringTest, LinesOfPrintedText)
{
    // Blank lines go, runs of spaces split words, direction marks are no text.
    EXPECT_EQ(Scoring::linesOfText("  Total   12\n\n\u200F\u0645\u0631\u062D\u0628\u0627\u200F x\n \t \n"),
              (Scoring::Lines{{"Total", "12"}, {"\u0645\u0631\u062D\u0628\u0627", "x"}}));
    EXPECT_TRUE(Scoring::linesOfText("").empty());
}

}  // namespace
}  // namespace quillo::convert

namespace quillo::convert {
namespace {

TEST(ScoringTest, SimilarityCountsWhatIsMissingAndWhatIsDoubled)
{
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        V produced, expected;
        double similarity;
        Scoring::CharacterCensus census;
    };
    // The similarities equal twice the longest common subsequence over the sum of both lengths:
    // "doubled" gives 2 * 2 / (4 + 2) = 2/3. Two empty sides count as equal. The census holds the
    // missing, then the surplus, and ignores order, so "reversed" loses similarity while its
    // census stays at 0, 0.
    const Case cases[] = {
        {"the same", {"a", "b"}, {"a", "b"}, 1.0, {0, 0}},
        {"both empty", {}, {}, 1.0, {0, 0}},
        {"half missing", {"a"}, {"a", "b"}, 2.0 / 3, {1, 0}},
        {"doubled", {"a", "b", "a", "b"}, {"a", "b"}, 2.0 / 3, {0, 2}},
        {"reversed: same letters, out of order", {"b", "a"}, {"a", "b"}, 0.5, {0, 0}},
        {"one for another", {"a", "c"}, {"a", "b"}, 0.5, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Scoring::similarity(c.produced, c.expected), c.similarity);
        EXPECT_EQ(Scoring::census(c.produced, c.expected), c.census);
    }
}

TEST(ScoringTest, NormalisedCharactersReadPresentationFormsAsLetters)
{
    // U+FEFB, the lam-alef ligature, is lam and alef; "ﬁ" is f and i.
    const Scoring::Lines lines{{"\uFEFB", "\uFB01x"}};
    // The characters run on across words as one list, while the words below keep their boundaries.
    EXPECT_EQ(Scoring::normalisedCharacters(lines),
              (std::vector<std::string>{"\u0644", "\u0627", "f", "i", "x"}));
    EXPECT_EQ(Scoring::normalisedWords(lines), (std::vector<std::string>{"\u0644\u0627", "fix"}));
}

}  // namespace
}  // namespace quillo::convert
