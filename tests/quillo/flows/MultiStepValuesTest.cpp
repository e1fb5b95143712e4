// The rules of the multi-step flows that are plain functions: the ruling
// preview's marks, page selections and their texts, password strength and
// the permissions a reader is granted.

#include "quillo/flows/BlankDocumentFlow.h"
#include "quillo/flows/ExtractPagesFlow.h"
#include "quillo/flows/PasswordFlow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::flows {
namespace {

using pdf::PageRuling;

// 5 mm in points: 5 / 25.4 * 72 = 14.1732…, and the 7 mm below gives 19.8425… the same way. Both
// are page units, so a canvas drawn at another scale multiplies them by that scale.
constexpr double kFiveMm = 14.173228346456694;
constexpr double kSevenMm = 19.84251968503937;

TEST(RulingMarksTest, EachRulingDrawsItsMarksAtItsSpacing)
{
    // An A4 page drawn at its own size (scale 1), and at half size.
    struct Case {
        // Goes into SCOPED_TRACE, so a failure inside the loop names its row.
        const char* name;
        PageRuling ruling;
        graphics::Size canvas;
        double spacing;
        std::size_t lines;
        std::size_t dots;
        // Stroke width in canvas units. It does not follow the scale: the half-size grid still
        // expects 0.4.
        double width;
    };
    const Case cases[] = {
        {"plain draws nothing", PageRuling::plain, {595, 842}, 0, 0, 0, 0},
        // 2s … 42s below 842: the first line two spacings down.
        {"lined, 7 mm", PageRuling::lined, {595, 842}, kSevenMm, 41, 0, 0.5},
        // 59 rows below 842 and 41 columns before 595.
        {"grid, 5 mm both ways", PageRuling::grid, {595, 842}, kFiveMm, 59 + 41, 0, 0.4},
        {"dotted, one dot per grid crossing", PageRuling::dotted, {595, 842}, kFiveMm, 0, 59 * 41, 0},
        {"grid at half size keeps its count", PageRuling::grid, {297.5, 421}, kFiveMm / 2, 59 + 41, 0, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page stays 595 wide while the canvas varies, so the scale is canvas width / 595. For
        // the last row 297.5 / 595 = 0.5, which halves the 14.17 spacing to 7.09; the height
        // halves too, so the count of lines is unchanged.
        const RulingMarks marks = rulingMarks(c.ruling, c.canvas, 595);
        // The spacing is a product of floating-point numbers and gets a tolerance; the stroke
        // width below is compared exactly.
        EXPECT_NEAR(marks.spacing, c.spacing, 1e-9);
        EXPECT_EQ(marks.lines.size(), c.lines);
        EXPECT_EQ(marks.dots.size(), c.dots);
        EXPECT_EQ(marks.lineWidth, c.width);
    }
}

TEST(RulingMarksTest, LinedKeepsOneSpacingClearAtEachSideAndGridSpansThePage)
{
    const RulingMarks lined = rulingMarks(PageRuling::lined, {595, 842}, 595);
    // front() on an empty vector is undefined, so the test has to stop here when no line was made.
    ASSERT_FALSE(lined.lines.empty());
    EXPECT_NEAR(lined.lines.front().from.y, 2 * kSevenMm, 1e-9);
    EXPECT_NEAR(lined.lines.front().from.x, kSevenMm, 1e-9);
    EXPECT_NEAR(lined.lines.front().to.x, 595 - kSevenMm, 1e-9);
    // The last line is the 42nd multiple of the spacing, 42 * 19.84 = 833.4; a 43rd would fall at
    // 853.2, below the page.
    EXPECT_LT(lined.lines.back().from.y, 842);

    const RulingMarks grid = rulingMarks(PageRuling::grid, {595, 842}, 595);
    // The order of the lines matters to these two checks: rows come first, from the top, then
    // columns, from the left. The last column is at 41 * 14.17 = 581.1. Coordinates are compared
    // exactly, so a position summed up step by step, instead of multiplied, could differ in its
    // last bits and fail.
    EXPECT_EQ(grid.lines.front(), (RulingLine{{0, kFiveMm}, {595, kFiveMm}}));
    EXPECT_EQ(grid.lines.back(), (RulingLine{{41 * kFiveMm, 0}, {41 * kFiveMm, 842}}));

    const RulingMarks dotted = rulingMarks(PageRuling::dotted, {595, 842}, 595);
    EXPECT_EQ(dotted.dotDiameter, 1.2);
    EXPECT_EQ(dotted.dots.front(), (graphics::Point{kFiveMm, kFiveMm}));
    // The path starts each dot at its left edge, not its centre: 14.17 less the radius 0.6 is
    // 13.57. Half of the diameter 1.2 is the arc's radius, and numbers are cut to two decimals.
    EXPECT_EQ(rulingDotsPath(dotted).substr(0, 16), "M13.57 14.17a0.6");
}

TEST(RulingMarksTest, APatternTooFineOrAPageWithoutWidthShowsNothing)
{
    struct Case {
        const char* name;
        // The width sets the scale: 1.5 / 14.17 * 595 is about 62.97 units, where 5 mm comes to
        // 1.5. At a width of 40 it is only 0.95. The limit itself already counts as too fine.
        double canvasWidth;
        double pageWidth;
    };
    const Case cases[] = {
        {"5 mm is exactly 1.5 units", 1.5 / kFiveMm * 595, 595},
        {"5 mm is below 1.5 units", 40, 595},
        {"a page of no width", 200, 0},
        {"a page of negative width", 200, -10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PageRuling ruling : {PageRuling::grid, PageRuling::dotted}) {
            const RulingMarks marks = rulingMarks(ruling, {c.canvasWidth, 300}, c.pageWidth);
            EXPECT_TRUE(marks.lines.empty() && marks.dots.empty());
            // Marks without lines must give an empty path, not a stray move command.
            EXPECT_EQ(rulingLinesPath(marks), "");
        }
    }
    // Just above the limit the grid shows.
    EXPECT_FALSE(rulingMarks(PageRuling::grid, {1.51 / kFiveMm * 595, 300}, 595).lines.empty());
}

TEST(PageSelectionTest, ChipsSelectAsTheUserCountsPages)
{
    struct Case {
        const char* name;
        // Chips are named by page numbers from 1 while the selection holds indices from 0, so
        // "odd" gives the even indices 0, 2, 4.
        PageChip chip;
        int pages;
        // The halves split at pages / 2 rounded down: 5 pages split after 2, so the second half
        // takes the odd page out.
        std::set<int> want;  // 0-based
    };
    const Case cases[] = {
        {"all of 5", PageChip::all, 5, {0, 1, 2, 3, 4}},
        {"none", PageChip::none, 5, {}},
        {"odd: pages 1, 3, 5", PageChip::odd, 5, {0, 2, 4}},
        {"even: pages 2, 4", PageChip::even, 5, {1, 3}},
        {"first half of 5: pages 1-2", PageChip::firstHalf, 5, {0, 1}},
        {"second half of 5 holds the middle page", PageChip::secondHalf, 5, {2, 3, 4}},
        {"first half of 3: page 1", PageChip::firstHalf, 3, {0}},
        {"second half of 3: pages 2-3", PageChip::secondHalf, 3, {1, 2}},
        {"a document that does not open selects nothing", PageChip::all, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chipSelection(c.chip, c.pages), c.want);
    }
    // Two pages offer all, none, odd and even. From three pages the two halves join them, the
    // second half last.
    EXPECT_EQ(pageChips(2).size(), 4u) << "no halves below three pages";
    EXPECT_EQ(pageChips(3).size(), 6u);
    EXPECT_EQ(pageChips(3).back(), PageChip::secondHalf);
}

TEST(PageSelectionTest, ListAndOutcomeSayWhatExtractWillMake)
{
    struct Case {
        const char* name;
        std::set<int> selected;  // 0-based
        bool splitsApart;
        // The list turns indices into page numbers and joins neighbours: {0, 1, 2, 4, 6, 7}
        // becomes 1–3, 5, 7–8. Up to six runs are shown in full; with seven only the first five
        // remain, followed by an ellipsis. The limit counts runs, not pages.
        const char* list;
        const char* outcome;
    };
    const Case cases[] = {
        {"nothing selected", {}, false, "", "Tap the pages you want."},
        {"runs join with dashes", {0, 1, 2, 4, 6, 7}, false, "1\u20133, 5, 7\u20138",
         "Makes 1 document containing 6 pages: 1\u20133, 5, 7\u20138."},
        {"six separate pages show in full", {0, 2, 4, 6, 8, 10}, false, "1, 3, 5, 7, 9, 11",
         "Makes 1 document containing 6 pages: 1, 3, 5, 7, 9, 11."},
        {"seven runs show five and an ellipsis", {0, 2, 4, 6, 8, 10, 12}, true, "1, 3, 5, 7, 9\u2026",
         "Makes 7 documents, one for each of pages 1, 3, 5, 7, 9\u2026."},
        {"one page into one document", {3}, false, "4", "Makes 1 document containing page 4."},
        {"one page, one file per page", {3}, true, "4", "Makes 1 document, from page 4."},
        {"two pages apart", {1, 5}, true, "2, 6", "Makes 2 documents, one for each of pages 2, 6."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pageListText(c.selected), c.list);
        // splitsApart changes only this sentence, never the list above. It also picks the wording
        // for a single page: "containing page 4" for one document, "from page 4" for one file per
        // page.
        EXPECT_EQ(outcomeText(c.selected, c.splitsApart), c.outcome);
    }
}

TEST(PasswordStrengthTest, LengthInCharactersThenDigitsThenSymbols)
{
    struct Case {
        const char* name;
        const char* password;
        // Fewer than eight characters is 1, eight or more is 2, with a digit 3, with a digit and a
        // symbol 4. A symbol without a digit adds nothing, so "abcdefg!" stays at 2. Characters
        // are what a reader sees as one: the family emoji plus six letters make seven and stay at
        // 1, though they are eleven code points. A space counts as a symbol.
        int level;
    };
    const Case cases[] = {
        {"four letters lock but read short", "abcd", 1},
        {"seven letters", "abcdefg", 1},
        {"eight letters", "abcdefgh", 2},
        {"seven letters and a digit", "abcdefg1", 3},
        {"letters, a digit and punctuation", "abcdef1!", 4},
        {"letters, a digit and a space", "abcdef 1", 4},
        {"eight letters and punctuation, no digit", "abcdefg!", 2},
        {"eight emoji are eight characters, no digit", "\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604"
                                                        "\U0001F605\U0001F606\U0001F607", 2},
        {"a family emoji is one character", "\U0001F468\u200D\U0001F469\u200D\U0001F467abcdef", 1},
        {"Arabic-Indic digits count as digits", "\u0627\u0628\u062A\u062B\u062C\u062D\u062E\u0661", 3},
        {"a superscript two is a number, not a digit or symbol", "abcdefg\u00B2", 2},
        {"a letter with its combining accent is one character", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u03011", 3},
        {"leading and trailing spaces count", "  abc1  ", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PasswordStrength strength = passwordStrength(c.password);
        EXPECT_EQ(strength.level, c.level);
    }
    EXPECT_EQ(passwordStrength("abcd").text, "Short \u2014 eight characters or more is the useful minimum");
    // The tone follows the level: danger at 1, warning at 2, success at 4.
    EXPECT_EQ(passwordStrength("abcd").tone, StrengthTone::danger);
    EXPECT_EQ(passwordStrength("abcdefgh").tone, StrengthTone::warning);
    EXPECT_EQ(passwordStrength("abcdef1!").text, "Strong");
    EXPECT_EQ(passwordStrength("abcdef1!").tone, StrengthTone::success);
}

TEST(PasswordPermissionsTest, SwitchesGiveTheirBitsAndAccessibilityAlways)
{
    struct Case {
        const char* name;
        bool printing, copying, changes;
        // The switches add up over a base of 0x80, which is set even with all of them off:
        // printing adds 0x03, copying 0x04 and changes 0x18, together 0x9F.
        std::int64_t raw;
        // The same grants in a second bit layout, so the two values can't be swapped. The base is
        // 0x20 here, printing adds 0x03 and copying 0x10: 0x20 + 0x10 = 0x30.
        std::uint32_t access;
    };
    const Case cases[] = {
        {"the defaults: printing only", true, false, false, 0x83, 0x23},
        {"all off: accessibility alone", false, false, false, 0x80, 0x20},
        {"all on: every reader permission", true, true, true, 0x9F, 0xFF},
        {"copying brings accessibility along", false, true, false, 0x84, 0x30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto permissions = readerPermissions(c.printing, c.copying, c.changes);
        EXPECT_EQ(permissions.rawValue, c.raw);
        EXPECT_EQ(permissions.accessPermissions(), c.access);
    }
}

}  // namespace
}  // namespace quillo::flows
