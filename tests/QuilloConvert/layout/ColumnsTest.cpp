/*
 * Checks how a page's characters are divided into columns and then into lines in reading order.
 * The tests go from the plain split at empty vertical strips, through the division of one line by
 * script, to whole pages that use both position and text. Positions are chosen so that gaps fall
 * just under or over a limit, which makes the x values and character counts part of each case.
 * Results are compared as character counts or as text.
 */
#include "QuilloConvert/layout/Columns.h"

#include "tests/QuilloConvert/layout/Characters.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::layout::joined;
using test::layout::row;
using test::layout::textOf;
using test::layout::textsOf;

// `count` characters as lines of eight, 12 points apart, from (x, top) down.
std::vector<ExtractedChar> block(double x, double top, std::size_t count, char letter = 'a')
{
    std::vector<ExtractedChar> out;
    // A full line is 8 x 6 = 48 points wide, so a block at x = 72 ends at 120. The letters repeat
    // every eight characters, and another start letter tells two blocks apart.
    for (std::size_t i = 0; i < count; ++i)
        out.push_back({std::string(1, static_cast<char>(letter + i % 8)),
                       {x + 6.0 * static_cast<double>(i % 8), top - 12.0 * static_cast<double>(i / 8), 6, 10}});
    return out;
}

// Counts are enough for the split cases, as each block has a known number of characters: 49 can
// only be a block of 40 together with one of 9.
std::vector<std::size_t> sizes(const std::vector<std::vector<ExtractedChar>>& columns)
{
    std::vector<std::size_t> out;
    for (const auto& c : columns)
        out.push_back(c.size());
    return out;
}

TEST(ColumnsSplitTest, SplitsAtClearGutters)
{
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        double pageWidth;
        std::vector<std::size_t> want;  // characters per column
    };
    // The first two cases hold the boundary: 40 characters stay whole and 41 may split. Gaps
    // follow from the block width of 48: 138 - 120 = 18 is under the least gutter and 150 - 120 =
    // 30 is over it. In the case near the left edge the three characters end at 90, only 18 points
    // from the content's start at 72, so the strip after them does not count. Columns of 9 are too
    // small to stand alone and go to a neighbour, so that no characters are lost.
    const Case cases[] = {
        {"40 characters are never split", joined({block(72, 700, 20), block(400, 700, 20)}), 612, {40}},
        {"41 characters in two columns", joined({block(72, 700, 21), block(400, 700, 20)}), 612, {21, 20}},
        {"a page width of 0", joined({block(72, 700, 21), block(400, 700, 20)}), 0, {41}},
        {"a page 4 points wide has too few buckets", joined({block(0, 700, 21), block(3, 700, 20)}), 4, {41}},
        {"a page 150 points wide splits at a 13-point strip", joined({block(0, 700, 24), block(61, 700, 24)}), 150,
         {24, 24}},
        // 612 points: buckets of 3.06 points and a least gutter of 21.42.
        {"an 18-point strip is no gutter", joined({block(72, 700, 40), block(138, 700, 40)}), 612, {80}},
        {"a 30-point strip is", joined({block(72, 700, 40), block(150, 700, 40)}), 612, {40, 40}},
        {"a strip within g of the content's left edge is none",
         joined({block(72, 700, 3), block(130, 700, 40), block(300, 700, 40)}), 612, {43, 40}},
        {"two columns of which one has 9 characters: no split",
         joined({block(72, 700, 40), block(400, 700, 9)}), 612, {49}},
        {"three columns of which one has 9: two columns, the 9 in the column before",
         joined({block(40, 700, 40), block(250, 700, 9), block(450, 700, 40)}), 612, {49, 40}},
        {"a first column of 9 joins the one after it",
         joined({block(40, 700, 9), block(250, 700, 40), block(450, 700, 40)}), 612, {49, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sizes(Columns::split(c.chars, c.pageWidth)), c.want);
    }
}

TEST(ColumnsSplitTest, ColumnsKeepInputOrderAndGoLeftToRight)
{
    // The right-hand block comes first in the input, so the test fails if columns are returned in
    // the order they are met. Within a column the characters must keep their input order.
    const auto chars = joined({block(400, 700, 24, 'A'), block(72, 700, 24, 'a')});
    const auto columns = Columns::split(chars, 612);
    // The test has to stop here on a wrong count, as both columns are indexed below.
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(textOf(columns[0]), textOf(block(72, 700, 24, 'a')));
    EXPECT_EQ(textOf(columns[1]), textOf(block(400, 700, 24, 'A')));
}

TEST(ColumnsTextLinesTest, ScriptRunsBecomeLinesOnlyFarApart)
{
    const std::string ar = "\u0643\u062A\u0627\u0628";
    struct Case {
        const char* name;
        std::vector<ExtractedChar> line;
        std::vector<std::string> want;
    };
    // "latin" ends at x = 30. The Arabic row of four characters runs leftwards from its x, so from
    // 84 it covers 60 to 84, leaving 30 points, and from 74 it covers 50 to 74, leaving 20. In the
    // 20-point case the input has no space character, and the one expected comes from the gap.
    const Case cases[] = {
        {"no characters", {}, {}},
        {"runs 30 points apart", joined({row("latin", 0, 0), row(ar, 84, 0, -6)}), {"latin", ar}},
        {"runs 20 points apart", joined({row("latin", 0, 0), row(ar, 74, 0, -6)}), {"latin " + ar}},
        {"overlapping runs", joined({row("latin", 0, 0), row(" ", 30, 0), row(ar, 34, 0, -6)}), {"latin " + ar}},
        {"one script", row("one two", 0, 0), {"one two"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textsOf(Columns::textLines(c.line)), c.want);
    }
}

TEST(ColumnsLinesTest, LinesComeColumnByColumnWithArabicNormalised)
{
    ExtractedPage page;
    page.size = {612, 792};
    // The last part holds presentation forms in reading order, from x = 394 down to 386. They sit
    // just left of the right column's start at 400 and still belong to that column.
    page.chars = joined({row("Left top line", 72, 700), row("Right top line", 400, 700), row("Left second", 72, 688),
                         row("Right second", 400, 688),
                         {{"\uFEFB", {394, 676, 6, 10}}, {"\u0640", {392, 676, 2, 10}}, {"\uFEE3", {386, 676, 6, 10}}}});
    // Normalising turns the ligature into its two letters, drops the tatweel and replaces the
    // positional form with the plain letter. With the flag off, the check below expects the three
    // characters untouched.
    const auto lines = Columns::lines(page, true);
    EXPECT_EQ(textsOf(lines), (std::vector<std::string>{"Left top line", "Left second", "Right top line",
                                                        "Right second", "\u0644\u0627\u0645"}));
    EXPECT_EQ(textsOf(Columns::lines(page, false)).back(), "\uFEFB\u0640\uFEE3");
}

// Columns whose gutter is too narrow for the split are still found from
// their lines: a channel between lines of running text on both sides, which
// a heading across both columns does not close. Labels beside their values
// are no columns: their rows stay whole.
TEST(ColumnsLinesTest, ColumnsCloserThanAGutterAreReadOneAfterTheOther)
{
    // 38 characters, 228 points wide.
    auto text = [](const char* side, int n) {
        std::string s = std::string(side) + " column, line " + std::to_string(n);
        // Padding makes each line exactly 38 characters, so the left column ends at 72 + 228 = 300
        // for every n and the channel has straight sides.
        s.resize(38, '.');
        return s;
    };
    using Texts = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<ExtractedChar> chars;
        Texts want;
    };
    // The heading has 46 characters and reaches x = 348, across the channel from 300 to 314.
    const std::string heading = "A heading that runs across both of the columns";
    std::vector<ExtractedChar> columns = row(heading, 72, 720), labels;
    Texts columnsWant{heading}, labelsWant;
    for (int n = 1; n <= 4; ++n) {
        // The right column 14 points after the left one ends: under the
        // least gutter of 21.42 points of a page 612 wide.
        columns = joined({columns, row(text("left", n), 72, 712 - 12.0 * n), row(text("right", n), 314, 712 - 12.0 * n)});
        // The heading is at index 0, so left line n goes in at index n, ahead of the right lines
        // already there. After two rounds the order is heading, left 1, left 2, right 1, right 2.
        columnsWant.insert(columnsWant.begin() + n, text("left", n));
        columnsWant.push_back(text("right", n));
        const std::string value = "the value of field " + std::to_string(n) + " of the form";
        // "Name" ends at 72 + 24 = 96 and the value starts at 110, which is the same 14-point gap
        // as between the columns. The width of the gap therefore cannot be what separates the two
        // cases.
        labels = joined({labels, row("Name", 72, 712 - 12.0 * n), row(value, 110, 712 - 12.0 * n)});
        labelsWant.push_back("Name " + value);
    }
    // The right column ends after two lines, and the page's number stands
    // in the gutter: alone in its row, it bounds no column.
    std::vector<ExtractedChar> shortRight = row(heading, 72, 720);
    Texts shortRightWant{heading};
    for (int n = 1; n <= 6; ++n) {
        shortRight = joined({shortRight, row(text("left", n), 72, 712 - 12.0 * n)});
        shortRightWant.push_back(text("left", n));
    }
    // Right lines stand beside the first three of the six left lines only. They are added in a
    // loop of their own because the expected order has the whole left column first.
    for (int n = 1; n <= 3; ++n) {
        shortRight = joined({shortRight, row(text("right", n), 314, 712 - 12.0 * n)});
        shortRightWant.push_back(text("right", n));
    }
    // The digit covers 304 to 310, inside the channel, and lies 40 points below the last left line
    // at y = 640. It is expected last, as a line of its own.
    shortRight = joined({shortRight, row("7", 304, 600)});
    shortRightWant.push_back("7");
    const Case cases[] = {
        {"two columns under a heading", columns, columnsWant},
        {"labels beside their values", labels, labelsWant},
        {"a short right column, a page number in the gutter", shortRight, shortRightWant},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExtractedPage page;
        page.size = {612, 792};
        page.chars = c.chars;
        EXPECT_EQ(textsOf(Columns::lines(page, true)), c.want);
    }
}

}  // namespace
}  // namespace quillo::convert
