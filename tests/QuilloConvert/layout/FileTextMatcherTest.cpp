/*
 * Recognised words become lines of the file's own text, and these tests pin down how. A matcher is
 * built from rows of file characters; its piece lookups claim what they return by setting flags in
 * consumed(), and a claimed character is not given out again. resolveLine turns one recognised row
 * into a line, keeps claimed and fallback counts, and remembers what it produced in `emitted` to
 * stop duplicates. appendUnclaimed then offers leftover file text to lines that already exist.
 * Because this state builds up in the matcher, the table-driven tests make a new one for every
 * case.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/QuilloConvert/layout/SyntheticPages.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using BilingualPage::FileTextMatcher;
using BilingualPage::ResolvedLine;
using test::layout::ch;
using test::layout::joined;
using test::layout::row;
using Piece = FileTextMatcher::Piece;
using CharRows = std::vector<std::vector<ExtractedChar>>;
using test::layout::recognisedWord;
using test::layout::textsOf;
using Texts = std::vector<std::string>;
using Word = VisionWords::Word;

const std::string kKitab = "\u0643\u062A\u0627\u0628";  // four Arabic letters
const std::string kTatweel = "\u0640";
// The lookups take the indexes of the rows they may search, so this restricts them to the first
// row of a matcher.
const std::vector<std::size_t> kRow0{0};

TEST(FileTextMatcherTest, RowsKeepTheirCharactersWithoutSpacesAndTatweel)
{
    // The three rows cover a dropped space, a dropped tatweel and a row with no characters, which
    // still keeps its index so that the per-row lists stay in step.
    FileTextMatcher m({row("a b", 0, 0), row("\u0628" + kTatweel + "\u062A", 0, 40), {}});
    EXPECT_EQ(m.rowChars()[0], (Texts{"a", "b"}));
    // Positions in rowChars() skip the space, and sourceIndex() leads back to the raw row: "b" is
    // character 1 here but stands at 2 in "a b". That gap lets the matcher tell later that
    // something stood between the two.
    EXPECT_EQ(m.sourceIndex()[0], (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(m.rowRaw()[0], (Texts{"a", " ", "b"}));
    EXPECT_TRUE(m.spaceBefore(0, 1));
    EXPECT_FALSE(m.adjacentInSource(0, 0, 1));
    // The tatweel is dropped but still stands between its neighbours, so it
    // is no space and they are not adjacent.
    EXPECT_EQ(m.rowChars()[1].size(), 2u);
    // The raw positions are 0 and 2 here as well, so a gap in the source alone does not prove a
    // space; what fills the gap decides.
    EXPECT_FALSE(m.spaceBefore(1, 1));
    EXPECT_FALSE(m.adjacentInSource(1, 1, 0));
    EXPECT_EQ(m.rowY()[0], (FileTextMatcher::Span{5, 5}));
    EXPECT_EQ(m.rowY()[2], (FileTextMatcher::Span{0, 0}));
    EXPECT_EQ(m.consumed()[2].size(), 0u);

    // Rows whose middle lies within 0.6 box heights of a box 10 high: 6 either side.
    FileTextMatcher near({row("a", 0, 0), row("b", 0, 20), row("c", 0, 31), row("d", 0, -11)});
    // The band runs from 9 - 6 = 3 to 25. The row middles are 5, 25, 36 and -6, so the first two
    // rows qualify, and the one at exactly 25 shows that the limit is included.
    EXPECT_EQ(near.rows(Rect{0, 9, 10, 10}), (std::vector<std::size_t>{0, 1}));  // 25 is 9 + 10 + 6
    EXPECT_EQ(near.rows(Rect{0, 100, 10, 10}), (std::vector<std::size_t>{}));
}

TEST(FileTextMatcherTest, ExactPositionalAndLooseMatches)
{
    // A Piece holds the text, the row and the start, and the start counts characters without
    // spaces: "cat" in "the cat sat" starts at 3, not 4. An empty `want` means that the lookup
    // must find nothing.
    struct Case {
        const char* name;
        const char* kind;  // exact, positional or loose
        std::string rowText;
        std::string needle;
        std::optional<Piece> want;
    };
    // The returned text is the file's, never the needle's: "2O24" gives "2024", with 3 of 4 places
    // agreeing. In the loose cases "adress" agrees with the window "ddress" in 5 of 6 places, so
    // that window wins although the whole word "address" is there. "colege" agrees with "ollege"
    // in just 4 of 6, and the result is the longer "college".
    const Case cases[] = {
        {"letters on both sides without a space", "exact", "concatenate", "cat", std::nullopt},
        {"a word of its own", "exact", "the cat sat", "cat", Piece{"cat", 0, 3}},
        {"punctuation is a boundary", "exact", "(cat)", "cat", Piece{"cat", 0, 1}},
        {"white space in the needle is left out", "exact", "the cat sat", "c a t", Piece{"cat", 0, 3}},
        {"an empty needle", "exact", "cat", " ", std::nullopt},
        {"a digit-heavy needle that mostly agrees", "positional", "2024", "2O24", Piece{"2024", 0, 0}},
        {"letters must agree everywhere", "positional", "cat", "cot", std::nullopt},
        {"three characters must agree everywhere", "positional", "202", "2O2", std::nullopt},
        {"a Latin needle never takes Arabic digits loosely", "positional", "12\u0628" "4", "12x4", std::nullopt},
        {"positions, not word boundaries", "positional", "concatenate", "cat", Piece{"cat", 0, 3}},
        {"one swap of neighbours", "loose", "receive", "recieve", Piece{"receive", 0, 0}},
        {"one character inserted", "loose", "college", "colege", Piece{"college", 0, 0}},
        {"windows of the needle's length come first", "loose", "address", "adress", Piece{"ddress", 0, 1}},
        {"two characters are too short", "loose", "ab", "ab", std::nullopt},
        {"scripts must agree", "loose", "ab" + kKitab, "abxy", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileTextMatcher m({row(c.rowText, 0, 0)});
        const std::string kind = c.kind;
        // The search is wrapped so that it can be run twice on the same matcher: first to find the
        // piece, then to show that its claim blocks a second find.
        auto find = [&] {
            return kind == "exact" ? m.exactPiece(c.needle, kRow0)
                : kind == "positional" ? m.positionalPiece(c.needle, kRow0)
                                       : m.loosePiece(c.needle, kRow0);
        };
        EXPECT_EQ(find(), c.want);
        if (c.want) {
            // Claims are kept per character of the row, so the length is counted in graphemes; a
            // byte count would be too long for Arabic text. The loop checks both sides: the
            // characters of the piece are claimed and their neighbours are not.
            const std::size_t n = foundation::unicode::graphemeCount(c.want->text);
            for (std::size_t i = 0; i < m.consumed()[0].size(); ++i)
                EXPECT_EQ(m.consumed()[0][i], i >= c.want->start && i < c.want->start + n) << i;
            EXPECT_EQ(find(), std::nullopt) << "claimed characters are not given out twice";
        }
    }
}

TEST(FileTextMatcherTest, NearMatchesClaimNothing)
{
    // Row 0 spells the needle "ab" exactly, so the refusal below can come only from the needle's
    // length and not from a lack of matching text.
    FileTextMatcher m({row("ab", 0, 0), row("kitchen", 0, 20)});
    EXPECT_FALSE(m.hasNearMatch("ab", std::vector<std::size_t>{0}));  // two characters never match
    const std::vector<std::size_t> rows{1};
    EXPECT_TRUE(m.hasNearMatch("kitxhen", rows));   // 6 of 7 in order (need ⌈4.9⌉ = 5)
    EXPECT_TRUE(m.hasNearMatch("kitxhxn", rows));   // 5 of 7
    EXPECT_FALSE(m.hasNearMatch("kxtxhxn", rows));  // 4 of 7
    // The needle has 11 characters and would need ⌈7.7⌉ = 8 in order, more than the 7 the row can
    // offer.
    EXPECT_FALSE(m.hasNearMatch("kitchenette", rows));  // longer than the row
    // A near match is only a question. If it set flags, a later lookup could no longer take
    // "kitchen" from this row.
    EXPECT_EQ(m.consumed()[1], std::vector<bool>(7, false));
}

TEST(FileTextMatcherTest, ArabicExtensionStopsAtSpacesTatweelsAndClaims)
{
    const std::string b = "\u0628", t = "\u062A", th = "\u062B", j = "\u062C", h = "\u062D";
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        Piece given;
        Piece want;
    };
    // In the first case the given piece covers characters 2 and 3 of seven. Two more on each side
    // make it 0 to 5, and the last letter stays out. The space and tatweel cases have Arabic
    // letters just beyond the stop, so it is the separator that ends the extension there. A piece
    // at kBeforeRows belongs to no real row, so there are no neighbours to look at and it must
    // come back unchanged.
    const Case cases[] = {
        {"two letters each side at most", row(b + t + th + j + h + b + t, 0, 0), Piece{th + j, 0, 2},
         Piece{b + t + th + j + h + b, 0, 0}},
        {"a space stops it", row(b + " " + t + th + " " + j, 0, 0), Piece{t + th, 0, 1}, Piece{t + th, 0, 1}},
        {"a tatweel stops it", row(b + kTatweel + t + th, 0, 0), Piece{t + th, 0, 1}, Piece{t + th, 0, 1}},
        {"Latin letters are not taken", row("x" + t + th + "y", 0, 0), Piece{t + th, 0, 1}, Piece{t + th, 0, 1}},
        {"sentinel rows are left alone", row(b + t, 0, 0), Piece{"x", FileTextMatcher::kBeforeRows, 0},
         Piece{"x", FileTextMatcher::kBeforeRows, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileTextMatcher m({c.chars});
        EXPECT_EQ(m.extendArabic(c.given), c.want);
    }
    // A claimed neighbour is not taken again.
    FileTextMatcher m({row(b + t + th, 0, 0)});
    // This claims the first letter, which the extension would otherwise take. It has to succeed,
    // or the check after it would fail for a different reason.
    ASSERT_TRUE(m.positionalPiece(b, kRow0));
    EXPECT_EQ(m.extendArabic(Piece{t + th, 0, 1}), (Piece{t + th, 0, 1}));
}

TEST(FileTextMatcherTest, ArabicRunsAreClaimedInTheFileWordDivision)
{
    // "كتاب 5 كتاب 12." then a Latin word: digits inside the run stay, the
    // trailing digits and full stop are given back.
    const auto chars = joined({row(kKitab + " 5 " + kKitab + " 12.", 0, 0), row(" abc", 100, 0)});
    // Without spaces the row has 15 characters: 4 + 1 + 4 for the two words and the digit between
    // them, 3 for "12." and 3 for "abc".
    FileTextMatcher m({chars});
    const auto runs = m.claimArabicRuns(kRow0, "", std::nullopt);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, kKitab + " 5 " + kKitab);
    EXPECT_EQ(runs[0].start, 0u);
    // The first 9 flags are set and the other 6 are clear. Giving back the trailing "12." means
    // clearing its claims too, so that a later lookup can still use those characters.
    EXPECT_EQ(m.consumed()[0], (std::vector<bool>{true, true, true, true, true, true, true, true, true, false, false,
                                                  false, false, false, false}));

    // A run of one Arabic letter is released.
    FileTextMatcher single({row("\u0628 x", 0, 0)});
    EXPECT_TRUE(single.claimArabicRuns(kRow0, "", std::nullopt).empty());
    // The flags must be clear as well as the result empty; a claim left behind would hide the
    // letter from later lookups.
    EXPECT_EQ(single.consumed()[0], (std::vector<bool>{false, false}));

    // Claimed characters are not claimed again.
    EXPECT_TRUE(m.claimArabicRuns(kRow0, "", std::nullopt).empty());
}

TEST(FileTextMatcherTest, ArabicRunsHonourTheRegion)
{
    // Zero-height characters take the decision of the character before them.
    const std::string b = "\u0628", t = "\u062A";
    // A character of height 0 stands for one whose vertical place was not measured. The cases put
    // some of these at y = 300, far outside the region, to show that their own position is not
    // what decides.
    auto flat = [](std::string v, double x, double y) { return ch(std::move(v), x, y, 6, 0); };
    const Rect region{0, 0, 40, 10};
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        bool sideBound;
        Texts want;
    };
    // In the third case the second letter is outside, and the flat one after it follows that
    // decision although its y is 0. What is left is two single letters that do not join, and a run
    // of one letter is released, so nothing comes back. The last two cases differ only in the
    // flag: the row starts at x = 100, beyond the region's right edge at 40, but within its
    // height.
    const Case cases[] = {
        {"an unmeasured first character qualifies", {flat(b, 0, 300), ch(t, 6, 0, 6, 10)}, false, {b + t}},
        {"after a character inside the region", {ch(b, 0, 0, 6, 10), flat(t, 6, 300)}, false, {b + t}},
        {"after one outside it", {ch(b, 0, 0, 6, 10), ch(t, 6, 300, 6, 10), flat(b, 12, 0), ch(t, 18, 0, 6, 10)},
         false, {}},
        {"side-bound runs are bounded across too", row(b + t + b + t, 100, 0), true, {}},
        {"but not when the matcher is not side-bound", row(b + t + b + t, 100, 0), false, {b + t + b + t}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileTextMatcher m({c.chars});
        // The flag is read when runs are claimed, so it has to be set before the call.
        m.sideBound = c.sideBound;
        Texts got;
        for (const auto& p : m.claimArabicRuns(kRow0, "", region))
            got.push_back(p.text);
        EXPECT_EQ(got, c.want);
    }
}

using FileTextMatcherDebugTest = test::HomeTest;

TEST_F(FileTextMatcherDebugTest, LongRunWordsAreRespacedLikeTheGuide)
{
    // The guide holds ten letters in words of 3, 3 and 4. The ten-letter run has the same letters
    // in the same order, so the guide's spaces can be laid over it; the nine-letter run stays as
    // it was drawn.
    const std::string b = "\u0628", t = "\u062A", n = "\u0646";
    const std::string nine = b + t + n + b + t + n + b + t + n;  // 9 letters drawn as one word
    const std::string ten = nine + b;
    const std::string guide = b + t + n + " " + b + t + n + " " + b + t + n + b;
    for (const auto& [text, respaced] : {std::pair(nine, false), std::pair(ten, true)}) {
        SCOPED_TRACE(respaced ? "ten letters" : "nine letters");
        // The Latin "x" ends the Arabic run before the row does. That matters for the debug
        // output: the line is expected here, but not for the matcher below whose run goes to the
        // end of its row.
        FileTextMatcher m({joined({row(text, 0, 0), row("x", 200, 0)})});
        std::vector<Piece> runs;
        // The claim is made inside the callback so that its output is captured, while the runs are
        // kept outside for the checks that follow.
        const std::string out = test::convert::stdoutWithVariable("QUILLO_BILINGUAL_DEBUG", home(), [&] {
            runs = m.claimArabicRuns(kRow0, guide, std::nullopt);
        });
        ASSERT_EQ(runs.size(), 1u);
        if (respaced) {
            EXPECT_EQ(runs[0].text, guide);
            // The debug line shows the run as it was drawn first and then the guide, so the
            // comparison covers the text before respacing as well as the result.
            EXPECT_EQ(out, "  [bilingual] respace ok seg=\u27E6" + ten + "\u27E7 guide=\u27E6" + guide + "\u27E7\n");
        } else {
            EXPECT_EQ(runs[0].text, nine);
            EXPECT_EQ(out, "");
        }
    }
    // A run the row's end closes is respaced without a line.
    FileTextMatcher m({row(ten, 0, 0)});
    const std::string out = test::convert::stdoutWithVariable("QUILLO_BILINGUAL_DEBUG", home(), [&] {
        EXPECT_EQ(m.claimArabicRuns(kRow0, guide, std::nullopt).at(0).text, guide);
    });
    EXPECT_EQ(out, "");
}

TEST(FileTextMatcherTest, SourceTextAndEmittedBoxes)
{
    FileTextMatcher m({row("ab  cd", 0, 0)});
    // The arguments are the row, the first character and a count, both without spaces. Four
    // characters from 0 are a, b, c and d; two from 1 are b and c, and the space between them
    // comes back from the file.
    EXPECT_EQ(m.sourceText(0, 0, 4), "ab cd");  // the file's spaces make two words, one space between
    EXPECT_EQ(m.sourceText(0, 1, 2), "b c");

    m.emitted["amount"] = {Rect{0, 0, 10, 10}};
    EXPECT_FALSE(m.wasEmitted("other", {0, 0, 10, 10}));
    // Overlap is measured against the smaller box. A shift of 5 leaves 5 × 10 = 50 of 100, and
    // exactly half is enough; a shift of 6 leaves 40. The 4 × 4 box further down lies wholly
    // inside, so all 16 of its own area is covered although that is little of the larger one.
    EXPECT_TRUE(m.wasEmitted("amount", {5, 0, 10, 10}));   // half the smaller area
    EXPECT_FALSE(m.wasEmitted("amount", {6, 0, 10, 10}));  // less than half
    EXPECT_TRUE(m.wasEmitted("amount", {2, 2, 4, 4}));     // inside
    EXPECT_FALSE(m.wasEmitted("amount", {10, 0, 10, 10}));  // touching only
    m.emitted["flat"] = {Rect{0, 0, 10, 0}};
    EXPECT_FALSE(m.wasEmitted("flat", {0, 0, 10, 10}));  // no area to compare
}

// The words of one recognised row, each `advance` points per character.
std::vector<Word> recognisedRow(const Texts& texts, double y, double x = 0, std::int64_t firstOrder = 0,
                                float confidence = 0.9f)
{
    std::vector<Word> out;
    for (const auto& t : texts) {
        // Widths follow graphemes, so an Arabic word is as wide as a Latin one of the same length.
        // "Total" is 30 wide, and with the gap of 6 the next word starts at x + 36.
        const double w = 6.0 * static_cast<double>(foundation::unicode::graphemeCount(t));
        out.push_back(recognisedWord(t, {x, y, w, 10}, firstOrder++, confidence));
        x += w + 6;
    }
    return out;
}

// Reduces a line to its text, with nullopt when the words give no line. The call still changes the
// matcher: claims, counts and emitted boxes stay for whatever is resolved next.
std::optional<std::string> resolvedText(FileTextMatcher& m, const std::vector<Word>& words,
                                        const std::unordered_set<std::int64_t>& fullWidth = {})
{
    const auto line = m.resolveLine(words, fullWidth);
    return line ? std::optional(line->text) : std::nullopt;
}

TEST(LineResolutionTest, RowsOfRecognisedWordsTakeTheFileText)
{
    const std::string arabicWord = "\u0639\u0631\u0628\u064A";
    struct Case {
        const char* name;
        CharRows file;
        std::vector<Word> words;
        bool sideBound;
        std::optional<std::string> want;
        std::size_t claimed, fallback;
    };
    // The counts show at which step a repeat goes. "Statement" twice counts 9 fallback characters,
    // not 18, so the second one is dropped before it is resolved. "Amount" twice counts 12 claimed
    // characters for a text of 6, so both words take their file text and the repeat collapses
    // afterwards. "Total" has five characters and is kept twice.
    const Case cases[] = {
        {"file characters replace a misread word", {row("Total 2024", 0, 0)}, recognisedRow({"Total", "2O24"}, 0),
         false, "Total 2024", 9, 0},
        {"an unmatched word falls back to its recognised text", {row("Total", 0, 0)},
         recognisedRow({"Total", "due"}, 0), false, "Total due", 5, 3},
        {"a dash alone gives no line", {}, recognisedRow({"\u2014"}, 0), false, std::nullopt, 0, 0},
        {"a long text twice in a row is resolved once", {}, recognisedRow({"Statement", "Statement"}, 0), false,
         "Statement", 0, 9},
        {"short repeats stay", {row("Total Total", 0, 0)}, recognisedRow({"Total", "Total"}, 0), false,
         "Total Total", 10, 0},
        {"repeats of six characters collapse", {row("Amount Amount", 0, 0)}, recognisedRow({"Amount", "Amount"}, 0),
         false, "Amount", 12, 0},
        {"mixed scripts: the Latin piece by position, the Arabic one by runs",
         {joined({row("ABC", 0, 0), row(" " + arabicWord, 18, 0)})}, recognisedRow({"ABC" + arabicWord}, 0), false,
         "ABC " + arabicWord, 7, 0},
        {"an Arabic word without Arabic file text near it adds nothing", {row("ABC", 0, 0)},
         recognisedRow({"ABC", arabicWord}, 0), false, "ABC", 3, 0},
        {"and alone gives no line", {}, recognisedRow({arabicWord}, 0), false, std::nullopt, 0, 0},
        {"side-bound: an Arabic word falls back to its text", {}, recognisedRow({arabicWord}, 0), true, arabicWord, 0,
         4},
        {"side-bound: Latin words are also matched loosely", {row("receive", 0, 0)}, recognisedRow({"recieve"}, 0),
         true, "receive", 7, 0},
        {"not side-bound: only by position", {row("receive", 0, 0)}, recognisedRow({"recieve"}, 0), false,
         "recieve", 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileTextMatcher m(c.file);
        m.sideBound = c.sideBound;
        // The line is resolved first because the two counts below are its side effects.
        EXPECT_EQ(resolvedText(m, c.words), c.want);
        EXPECT_EQ(m.claimedCharacters, c.claimed);
        EXPECT_EQ(m.fallbackCharacters, c.fallback);
    }
}

TEST(LineResolutionTest, LowConfidenceWordsNeedTheFileInSideBoundMode)
{
    struct Case {
        const char* name;
        float confidence;
        std::string fileText;
        std::optional<std::string> want;
    };
    // The third case tells a near match from an exact one: "ledgar" shares 5 of 6 letters in
    // order, which is enough to keep the word, but the line has the recognised spelling and not
    // the file's. Between 0.3 and 0.4 the treatment changes: the same unmatched word is dropped at
    // the first and falls back at the second.
    const Case cases[] = {
        {"0.3 without any match is dropped", 0.3f, "zzzzzz", std::nullopt},
        {"0.3 with an exact match takes it", 0.3f, "ledger", "ledger"},
        {"0.3 with a near match keeps its text", 0.3f, "ledgar", "ledger"},
        {"0.4 goes the normal way and falls back", 0.4f, "zzzzzz", "ledger"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileTextMatcher m({row(c.fileText, 0, 0)});
        m.sideBound = true;
        EXPECT_EQ(resolvedText(m, recognisedRow({"ledger"}, 0, 0, 0, c.confidence)), c.want);
    }
}

TEST(LineResolutionTest, DuplicatesAcrossRowsAndFullWidthRows)
{
    FileTextMatcher m({row("Balance", 0, 0)});
    // This claims the only file text there is. The later readings of the word on this matcher
    // therefore use their recognised text, and what separates a duplicate from a new line is the
    // place alone.
    const auto first = m.resolveLine(recognisedRow({"Balance"}, 0), {});
    ASSERT_TRUE(first);
    // The boxes are filed under the text in lower case, so the same word in other capitals would
    // meet the same entry.
    EXPECT_EQ(m.emitted.at("balance").size(), 1u);
    // The same word read again over the same place is a duplicate; elsewhere it is new.
    EXPECT_EQ(resolvedText(m, recognisedRow({"Balance"}, 0)), std::nullopt);
    EXPECT_EQ(resolvedText(m, recognisedRow({"Balance"}, 300)), "Balance");
    // Full width is decided by the order number of a recognised word: 7 is in the first set and
    // missing from the second. The rows are placed at new heights so that neither is taken for a
    // duplicate.
    EXPECT_TRUE(m.resolveLine(recognisedRow({"Balance"}, 500, 0, 7), {7})->isFullWidth);
    EXPECT_FALSE(m.resolveLine(recognisedRow({"Balance"}, 600, 0, 7), {8})->isFullWidth);
    // Seven characters of 6 points give the width of 42.
    EXPECT_EQ(first->box, (Rect{0, 0, 42, 10}));
    EXPECT_EQ(first->glyphHeight, 10);
    EXPECT_FALSE(first->usedVisionText);
    const auto lines = m.resolveLines(std::vector{recognisedRow({"\u2014"}, 0), recognisedRow({"Next"}, 50)}, {});
    EXPECT_EQ(lines.size(), 1u) << "rows that give nothing are left out";
}

ResolvedLine line(std::string text, double y, double x = 0)
{
    return {std::move(text), {x, y, 100, 10}, false, std::nullopt, 10, false, std::nullopt};
}

// `leftCount` splits the lines: that many at the front belong to the left side and the rest to the
// right.
TEST(LineResolutionTest, UnclaimedFileTextJoinsTheNearestFittingLine)
{
    const std::string arabic = "\u0645\u062F\u064A\u0646\u0629";
    struct Case {
        const char* name;
        CharRows file;
        std::vector<ResolvedLine> lines;
        std::size_t leftCount;
        Texts want;
    };
    // "Extra" has its row at 40, nearer to the line at 38 than to the one at 0. "NOTE" is covered
    // by "one kite" although its letters come in another order there. The long text has 22
    // characters, over the limit of 20, so being found on the left sends it to the right line even
    // at a distance of 100; "Statement", with 9, is dropped in the same position.
    const Case cases[] = {
        {"two letters are never appended", {row("ab", 0, 0)}, {line("zz", 0)}, 1, {"zz"}},
        {"a two-digit number can be", {row("12", 0, 0)}, {line("zz", 0)}, 1, {"zz 12"}},
        {"to the nearest line", {row("Extra", 0, 40)}, {line("one", 0), line("two", 38)}, 2, {"one", "two Extra"}},
        {"text the nearby lines already hold is not appended", {row("Total", 0, 0)}, {line("Grand total", 0)}, 1,
         {"Grand total"}},
        {"nor capitals the lines can spell", {row("OK", 0, 0), row("NOTE", 0, 0)}, {line("one kite", 0)}, 1,
         {"one kite"}},
        {"a Latin run is not appended to an Arabic line", {row("Extra", 0, 0)}, {line(arabic + " 5", 0)}, 1,
         {arabic + " 5"}},
        {"an Arabic run not to a Latin line", {row(arabic, 0, 0)}, {line("Latin line", 0)}, 1, {"Latin line"}},
        {"a long text found on the left goes to the nearest right line", {row("Statementsofaccountsxx", 0, 0)},
         {line("Statementsofaccountsxx of", 0), line("zz", 100)}, 1,
         {"Statementsofaccountsxx of", "zz Statementsofaccountsxx"}},
        {"text of at most 20 characters the nearby lines hold is dropped", {row("Statement", 0, 0)},
         {line("Statement of account", 0), line("zz", 100)}, 1, {"Statement of account", "zz"}},
        {"found on both sides it is dropped", {row("Statement", 0, 0)},
         {line("Statement one", 0), line("Statement two", 0)}, 1, {"Statement one", "Statement two"}},
        {"found on the left with no right line it is dropped", {row("Statement", 0, 0)},
         {line("Statement one", 0)}, 1, {"Statement one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileTextMatcher m(c.file);
        // Appending edits the lines in place, so it works on a copy of the constant case.
        auto lines = c.lines;
        m.appendUnclaimed(lines, c.leftCount);
        EXPECT_EQ(textsOf(lines), c.want);
        // Appended text is left out of both counts, which cover recognised words only.
        EXPECT_EQ(m.claimedCharacters + m.fallbackCharacters, 0u);
    }
    FileTextMatcher m({row("Extra", 0, 0)});
    std::vector<ResolvedLine> none;
    // With no line to join, leftover text is not turned into a line of its own.
    m.appendUnclaimed(none, 0);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace quillo::convert
