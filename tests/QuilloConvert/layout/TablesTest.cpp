/*
 * Checks that tables are found on a page and that text outside them is handed back as lines, using
 * small pages built in memory. Coordinates are in points with y growing upwards, so a page's first
 * row has the largest y. The earlier tests draw rules and follow them through clustering, edge
 * merging, cell filling and detection; the later ones supply no rules and rely on aligned text, or
 * on the ink of a painted scan under a text layer. Helpers place characters at exact positions, so
 * the expected limits follow from the numbers in each case. Many cases sit just on either side of
 * a limit, and moving a coordinate by a point can change what they prove.
 */
#include "QuilloConvert/layout/Tables.h"

#include "QuilloConvert/layout/Columns.h"

#include "tests/QuilloConvert/extraction/fixtures/CapturedStderr.h"
#include "tests/QuilloConvert/layout/Characters.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quillo::convert {
namespace {

using test::layout::joined;
using test::layout::row;
using test::layout::textsOf;
using test::layout::word;
using Rows = std::vector<std::vector<std::string>>;

// A rule one point thick whose mid-line is at y.
RuleSegment hrule(double x, double y, double length) { return {{x, y - 0.5, length, 1}}; }
// The mid-line is at x and the rule runs up from bottom to top, so bottom must be the smaller
// value: vrule(150, 60, 72) is 12 long.
RuleSegment vrule(double x, double bottom, double top) { return {{x - 0.5, bottom, 1, top - bottom}}; }

// Nothing here checks that the rules and characters lie inside the 612 by 792 page; a test that
// needs another size sets it on the returned page.
ExtractedPage pageWith(std::vector<RuleSegment> rules, std::vector<ExtractedChar> chars)
{
    ExtractedPage page;
    page.size = {612, 792};
    page.rules = std::move(rules);
    page.chars = std::move(chars);
    return page;
}

// Text 8 points tall with its bottom at y.
std::vector<ExtractedChar> text(std::string_view t, double x, double y) { return row(t, x, y, 6, 8); }

// Each case is one page that gives either a single table or none. The near misses come in pairs,
// such as a vertical rule 12 long against one 11.9 long, so that a changed limit shows up as one
// failing case.
TEST(RuledTablesTest, FindsTablesFromRulesAndFillsTheirCells)
{
    struct Case {
        const char* name;
        ExtractedPage page;
        Rows want;  // empty: no table
    };
    // The text is 8 tall, so "one" has its middle at 93, between rules at 100 and 85, and "two"
    // has its middle at 78, between 85 and 70.
    const auto rows2 = joined({text("one", 55, 89), text("two", 55, 74)});
    // In the case of the 20-point rule, that rule ends at x 70 and so adds an edge between 50 and
    // 150; both words start at 55 and stay in the first of the two columns. In the case of the
    // 12-point vertical rule, its ends at 72 and 60 act as row edges, giving bands 100–85, 85–72
    // and 72–60. The middle band holds no text and is dropped, and "three", with its middle at 66,
    // fills the last.
    const Case cases[] = {
        {"three rules 15 apart: a one-column table of two rows",
         pageWith({hrule(50, 100, 100), hrule(50, 85, 100), hrule(50, 70, 100)}, rows2), {{"one"}, {"two"}}},
        {"a single horizontal rule", pageWith({hrule(50, 100, 100)}, rows2), {}},
        {"only vertical rules", pageWith({vrule(50, 70, 100), vrule(150, 70, 100)}, rows2), {}},
        {"rules exactly 20 long make a box too narrow",
         pageWith({hrule(50, 100, 20), hrule(50, 85, 20), hrule(50, 70, 20)}, rows2), {}},
        {"a horizontal rule 19.9 long is ignored",
         pageWith({hrule(50, 100, 100), hrule(50, 85, 100), hrule(50, 70, 19.9)}, rows2), {}},
        {"one 20 long counts, and its end is a column edge",
         pageWith({hrule(50, 100, 100), hrule(50, 85, 100), hrule(50, 70, 20)}, rows2), {{"one", ""}, {"two", ""}}},
        {"a vertical rule 12 long closes rows; the empty row between is dropped",
         pageWith({hrule(50, 100, 100), hrule(50, 85, 100), vrule(150, 60, 72)},
                  joined({text("one", 55, 89), text("three", 55, 62)})),
         {{"one"}, {"three"}}},
        {"a vertical rule 11.9 long is ignored",
         pageWith({hrule(50, 100, 100), hrule(50, 85, 100), vrule(150, 60, 71.9)},
                  joined({text("one", 55, 89), text("three", 55, 62)})),
         {}},
        {"rules 30 apart are two clusters", pageWith({hrule(50, 100, 100), hrule(50, 70, 100)}, rows2), {}},
        {"a table whose rows hold no text", pageWith({hrule(50, 100, 100), hrule(50, 85, 100), hrule(50, 70, 100)},
                                                     text("elsewhere", 300, 400)),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tables = Tables::ruledTables(c.page);
        if (c.want.empty()) {
            EXPECT_TRUE(tables.empty());
            continue;
        }
        // Must stop the test on failure, since tables[0] is read straight after.
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows, c.want);
        // Rows and bands are parallel lists: when a row without text is dropped, its band has to
        // go with it, or later bands would describe the wrong rows.
        EXPECT_EQ(tables[0].rowBands.size(), tables[0].rows.size());
    }
}

// Edges and bands answer different questions. The edges keep the whole grid, including 85 and 72
// around the empty row, while the bands hold just the rows that survived, so a row's index can't
// be used to look up its edges.
TEST(RuledTablesTest, GridKeepsEveryEdgeAndTheBandsOfTheRowsWithText)
{
    const auto page = pageWith({hrule(50, 100, 100), hrule(50, 85, 100), vrule(150, 60, 72)},
                               joined({text("one", 55, 89), text("three", 55, 62)}));
    const auto tables = Tables::ruledTables(page);
    ASSERT_EQ(tables.size(), 1u);
    const DetectedTable& t = tables[0];
    EXPECT_EQ(t.columnEdges, (std::vector<double>{50, 150}));
    EXPECT_EQ(t.rowEdges, (std::vector<double>{100, 85, 72, 60}));
    // Bands are written top first, then bottom, and follow the rows downwards. The 13 points from
    // 85 to 72 belong to no band.
    EXPECT_EQ(t.rowBands, (std::vector<DetectedTable::Band>{{100, 85}, {72, 60}}));
    // The box is measured between edge positions, which are the mid-lines of the rules: x 50 to
    // 150 and y 60 to 100. The half point of ink outside each mid-line isn't counted.
    EXPECT_EQ(t.box, (Rect{50, 60, 100, 40}));
    EXPECT_EQ(t.columnCount(), 1u);
    EXPECT_FALSE(t.isGrid());
}

// Two layers with different rules: build accepts a single row if the box is tall enough, and
// ruledTables then leaves out a table with one row. Code that calls build directly must expect
// such tables.
TEST(RuledTablesTest, BuildGivesOneRowTablesThatDetectionLeavesOut)
{
    // The word's middle is at 104.5, inside both the 10-point and the 12-point box below, so the
    // height of the box is what makes the results differ.
    const std::vector<TextLine> lines{{{word("solo", 55, 100.5, 6, 8)}, std::nullopt}};
    const std::vector<RuleSegment> tenApart{hrule(50, 110, 100), hrule(50, 100, 100)};
    EXPECT_FALSE(Tables::build(tenApart, {}, lines));
    const std::vector<RuleSegment> twelveApart{hrule(50, 112, 100), hrule(50, 100, 100)};
    const auto table = Tables::build(twelveApart, {}, lines);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows, (Rows{{"solo"}}));
    EXPECT_TRUE(Tables::ruledTables(pageWith(twelveApart, text("solo", 55, 100.5))).empty());
}

// The second argument holds the vertical rules, empty throughout this test. A cluster with one
// lone rule isn't returned, which is why two rules 30 apart give a count of zero and not two.
TEST(RuledTablesTest, ClustersJoinRulesWithin18Points)
{
    const std::vector<RuleSegment> far{hrule(50, 100, 100), hrule(50, 70, 100)};
    EXPECT_EQ(Tables::clusters(far, {})->size(), 0u);  // two clusters of one rule each
    const std::vector<RuleSegment> near{hrule(50, 100, 100), hrule(50, 85, 100)};
    const auto one = Tables::clusters(near, {});
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ((*one)[0].horizontal.size(), 2u);
    // A rule joining two clusters merges them.
    const std::vector<RuleSegment> bridged{hrule(50, 100, 100), hrule(50, 70, 100), hrule(50, 85, 100)};
    // The order of the input matters here: the rules at 100 and 70 come first and start separate
    // clusters, and the one at 85, 15 from each, arrives last. Joining it to just the first
    // cluster it touches would leave the rule at 70 behind.
    EXPECT_EQ(Tables::clusters(bridged, {})->size(), 1u);
}

// The last argument limits how many comparisons clustering may spend. Running out gives no result
// at all, which callers must tell apart from a result holding no clusters.
TEST(RuledTablesTest, ClusteringStopsAtItsBudget)
{
    std::vector<RuleSegment> scattered;
    for (int i = 0; i < 5; ++i)
        scattered.push_back(hrule(0, 100.0 * i, 50));
    // The rules are 100 apart and never join, so each new one is tested against those already
    // placed: 0 + 1 + 2 + 3 + 4 = 10, over the budget of 5.
    EXPECT_FALSE(Tables::clusters(scattered, {}, 5));  // 10 tests are needed to place them
    // Succeeds although no two rules join: the value is present even when there is nothing to put
    // in it.
    EXPECT_TRUE(Tables::clusters(scattered, {}, 30));

    // A page of 3000 scattered rules beside a real table: placing them takes
    // 4.5 million tests, over the budget, so no table and every line kept.
    ExtractedPage page = pageWith({hrule(50, 100, 100), hrule(50, 85, 100), hrule(50, 70, 100)},
                                  joined({text("one", 55, 89), text("two", 55, 74)}));
    page.size = {800, 6000};
    // The added rules are 20 long on a 40-point pitch and their rows are 20 apart, so neighbours
    // stay beyond the 18-point joining distance and each starts its own cluster. That is the
    // costliest layout: 3000 × 2999 / 2 is about 4.5 million tests.
    for (int i = 0; i < 3000; ++i)
        page.rules.push_back(hrule(1000 + 40.0 * (i % 20), 200 + 20.0 * (i / 20), 20));
    const auto [tables, lines] = Tables::detect(page);
    EXPECT_TRUE(tables.empty());
    // Giving up must not lose text: the words inside the real table come back as ordinary lines.
    EXPECT_EQ(textsOf(lines), (std::vector<std::string>{"one", "two"}));
}

// Positions are sorted and each is compared with its neighbour, not with the start of the group. A
// group can therefore grow wider than 2.5 points as long as no single step is.
TEST(RuledTablesTest, EdgesAreChainedGroupsWithinTwoAndAHalfPoints)
{
    EXPECT_EQ(Tables::edges({}), std::vector<double>{});
    EXPECT_EQ(Tables::edges({102, 100}), std::vector<double>{101});  // a double rule is one edge
    EXPECT_EQ(Tables::edges({100, 103}), (std::vector<double>{100, 103}));
    // Sorted, the input is 0, 2, 4, 6, 20. The steps of 2 chain the first four together although 0
    // and 6 are 6 apart, and their centre is 3; 20 stands alone.
    EXPECT_EQ(Tables::edges({6, 0, 2, 4, 20}), (std::vector<double>{3, 20}));
}

// The anchor is a single point, so a word that straddles an edge goes to one cell and isn't split
// or repeated. It lies 2 points in from the end where reading starts, at mid-height.
TEST(RuledTablesTest, WordsBelongToTheCellTheirAnchorLiesIn)
{
    const Rect cell{100, 50, 100, 20};  // x 100–200, y 50–70
    const std::string ar = "\u0643\u062A\u0627\u0628";  // 24 points wide
    struct Case {
        const char* name;
        TextWord word;
        bool inside;
    };
    // Left and bottom edges belong to the cell, right and top edges to its neighbour, so touching
    // cells never both claim a word. "left" at 98 has its anchor at 100 and is in; "right" at 198
    // has it at 200 and is out. Arabic is measured from its right end: at 177 the word ends at 201
    // and its anchor is 199, inside, while at 178 the anchor is 200, outside. Words are 10 tall,
    // so "low" at y 45 has its middle on 50.
    const Case cases[] = {
        {"a Latin word starting 1 point left of the edge", word("left", 99, 55), true},
        {"anchor on the left edge", word("left", 98, 55), true},
        {"anchor on the right edge", word("right", 198, 55), false},
        {"anchor on the bottom edge", word("low", 120, 45), true},
        {"anchor on the top edge", word("high", 120, 65), false},
        {"an Arabic word by its right end, inside", word(ar, 177, 55), true},
        {"an Arabic word ending 2 points past the right edge", word(ar, 178, 55), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TextLine> lines{{{c.word}, std::nullopt}};
        EXPECT_EQ(Tables::cellText(lines, cell), c.inside ? c.word.text() : "");
    }
    // Text from several lines is joined by single spaces in line order. "out" lies beyond the cell
    // and is skipped without leaving a gap, and the last line, an ideographic space inside the
    // cell, adds neither text nor a trailing separator.
    const std::vector<TextLine> lines{{{word("a", 110, 60), word("out", 300, 60), word("b", 130, 60)}, std::nullopt},
                                      {{word("c", 110, 52)}, std::nullopt},
                                      {{word("\u3000", 150, 52)}, std::nullopt}};
    EXPECT_EQ(Tables::cellText(lines, cell), "a b c");
}

// Lines are returned by where their middle falls relative to a table's box, with a little slack
// below it, so text on the border isn't reported twice.
TEST(RuledTablesTest, DetectReturnsTheLinesOutsideEveryTable)
{
    const std::vector<RuleSegment> rules{hrule(50, 100, 100), hrule(50, 85, 100), hrule(50, 70, 100)};
    // Lines centred 1 and 3 points below the table box (y 70).
    for (const auto& [below, kept] : {std::pair{1.0, false}, std::pair{3.0, true}}) {
        SCOPED_TRACE(below);
        // Text is 8 tall, so taking off 4 more puts the middle of "under" exactly `below` points
        // under the box: its bottom is at 65 for 1 point and at 63 for 3.
        const auto page = pageWith(rules, joined({text("one", 55, 89), text("two", 55, 74),
                                                  text("under", 55, 70 - below - 4)}));
        auto [tables, lines] = Tables::detect(page);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(textsOf(lines), kept ? std::vector<std::string>{"under"} : std::vector<std::string>{});
    }
    // With no rules and a single line of text there is nothing to make a table of, and the line
    // comes back whole, space included.
    const auto plain = pageWith({}, text("no rules", 55, 89));
    EXPECT_EQ(textsOf(Tables::detect(plain).second), std::vector<std::string>{"no rules"});
}

// The base fixture supplies home(), the directory handed to the helper that runs code with the
// variable set.
class TableDiagnosticsTest : public test::HomeTest { };

// The page holds three clusters with three outcomes: a table that is kept, a one-row table that is
// built but not returned, and a pair of rules around no text, for which nothing is built. The
// output is compared as a whole, so its wording, order and spacing are fixed by this test.
TEST_F(TableDiagnosticsTest, PrintsEachClusterAndItsOutcome)
{
    const auto page = pageWith({hrule(50, 100, 100), hrule(50, 85, 100), hrule(50, 70, 100), hrule(50, 300, 100),
                                hrule(50, 288, 100), hrule(50, 400, 100), hrule(50, 415, 100)},
                               joined({text("one", 55, 89), text("two", 55, 74), text("solo", 55, 291)}));
    std::vector<DetectedTable> tables;
    const std::string out = test::convert::stdoutWithVariable("QUILLO_TABLE_DEBUG", home(),
                                                              [&] { tables = Tables::ruledTables(page); });
    // The two kinds of line measure differently. A cluster line gives the extent of the ink with
    // fractions cut off, so 69.5 to 100.5 prints as 69-100; the outcome line gives the grid's
    // edges at the rules' mid-lines, 70-100. Sizes are rows by columns, and h and v count
    // horizontal and vertical rules.
    EXPECT_EQ(out, "  [tables] cluster y 69-100 h3 v0\n"
                   "  [tables]   -> 2x1 y 70-100\n"
                   "  [tables] cluster y 287-300 h2 v0\n"
                   "  [tables]   -> 1x1 y 288-300\n"
                   "  [tables] cluster y 399-415 h2 v0\n"
                   "  [tables]   -> build nil\n");
    // The 1x1 table is reported in the output yet is missing from the result, because detection
    // drops single-row tables after building them.
    EXPECT_EQ(tables.size(), 1u);
    // Unset: nothing is printed.
    testing::internal::CaptureStdout();
    (void)Tables::ruledTables(page);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace quillo::convert

namespace quillo::convert {
namespace {

// A page of rows of text, 8 points tall: each row's pieces at their x, the
// rows from y downwards `step` apart.
ExtractedPage rowsPage(const std::vector<std::vector<std::pair<std::string, double>>>& rows, double y = 700,
                       double step = 20)
{
    // No rules are passed on, so any table found on this page comes from the alignment of the
    // text. With the default spacing the first three rows have their bottoms at 700, 680 and 660.
    std::vector<std::vector<ExtractedChar>> parts;
    for (const auto& r : rows) {
        for (const auto& [t, x] : r)
            parts.push_back(text(t, x, y));
        y -= step;
    }
    return pageWith({}, joined(std::move(parts)));
}

// Text set flush right against `right`, 6 points a character.
std::pair<std::string, double> flushRight(const std::string& t, double right)
{
    // "35.00" against 290 starts at 290 - 30 = 260. The length is counted in bytes, so the text
    // must be ASCII for the right end to be exact.
    return {t, right - 6 * static_cast<double>(t.size())};
}

// Alignment alone isn't enough for a table without rules. The cases that fail each lack something
// the invoice has: figures, a third column, short cells or rows close together.
TEST(AlignedTablesTest, RowsOfAlignedCellsWithAColumnOfFiguresMakeATable)
{
    struct Case {
        const char* name;
        ExtractedPage page;
        Rows want;  // empty: no table
    };
    // Headings are set flush left and figures flush right, so they may not overlap at all: "Qty"
    // covers 160 to 178 and the "4" below it 184 to 190. They still have to land in one column.
    const std::vector<std::pair<std::string, double>> header{{"Item", 60}, {"Qty", 160}, {"Price", 230}, {"Amount", 300}};
    auto item = [](const std::string& name, const std::string& qty, const std::string& price, const std::string& amount) {
        return std::vector<std::pair<std::string, double>>{
            {name, 60}, flushRight(qty, 190), flushRight(price, 290), flushRight(amount, 370)};
    };
    // In the "Delivery" row, the total ends at 370 like the other amounts. It must go to the
    // fourth column by position, leaving two cells empty between; filling cells from the left
    // would put it under "Qty". The last case uses the same kind of rows as the invoice but 60
    // points apart, where 20 is accepted.
    const Case cases[] = {
        {"an invoice: headings flush left over figures flush right",
         rowsPage({header, item("Chairs", "4", "35.00", "140.00"), item("Table", "1", "120.00", "120.00"),
                   item("Parasol", "2", "64.50", "129.00")}),
         {{"Item", "Qty", "Price", "Amount"},
          {"Chairs", "4", "35.00", "140.00"},
          {"Table", "1", "120.00", "120.00"},
          {"Parasol", "2", "64.50", "129.00"}}},
        {"a row with a cell left empty",
         rowsPage({header, item("Chairs", "4", "35.00", "140.00"), {{"Delivery", 60}, flushRight("25.00", 370)},
                   item("Table", "1", "120.00", "120.00")}),
         {{"Item", "Qty", "Price", "Amount"},
          {"Chairs", "4", "35.00", "140.00"},
          {"Delivery", "", "", "25.00"},
          {"Table", "1", "120.00", "120.00"}}},
        {"three columns of prose",
         rowsPage({{{"the river passes its", 60}, {"walked every stretch", 200}, {"counting the birds", 340}},
                   {{"fifth year with more", 60}, {"of the bank between", 200}, {"and clearing reeds", 340}},
                   {{"volunteers than ever", 60}, {"the mill and estuary", 200}, {"that choke channels", 340}}}),
         {}},
        {"labels and figures in two columns",
         rowsPage({{{"Depth", 60}, flushRight("2.4", 200)}, {{"Oxygen", 60}, flushRight("8.1", 200)},
                   {{"Flow", 60}, flushRight("3.9", 200)}}),
         {}},
        {"short cells without a figure",
         rowsPage({{{"Ann", 60}, {"Clerk", 160}, {"Leeds", 260}}, {{"Bob", 60}, {"Driver", 160}, {"York", 260}},
                   {{"Cy", 60}, {"Cook", 160}, {"Hull", 260}}}),
         {}},
        {"rows too far apart to be one table", rowsPage({header, item("Chairs", "4", "35.00", "140.00"),
                                                          item("Table", "1", "120.00", "120.00")},
                                                         700, 60),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [tables, lines] = Tables::detect(c.page);
        if (c.want.empty()) {
            EXPECT_TRUE(tables.empty());
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows, c.want);
        // The flag tells callers that the edges were inferred from text and not drawn on the page.
        EXPECT_FALSE(tables[0].ruled);
        EXPECT_TRUE(lines.empty()) << "every line is the table's";
    }
}

// A heading above two columns is written in the first of them, leaves the second cell empty and is
// recorded as a span, so that each row keeps five cells.
TEST(AlignedTablesTest, AHeadingOverTwoColumnsSpansThem)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> header;
        Rows want;  // the header row; empty: the header is left out
        // Each span reads row, first column, number of columns: {0, 3, 2} covers the fourth and
        // fifth columns of the header row.
        std::vector<DetectedTable::Span> spans;
    };
    // The figures end at 190, 250, 330 and 390 and are 18 wide, so the first pair of columns
    // covers 172 to 250 and the second 312 to 390.
    auto body = [](const std::string& name, const std::string& a, const std::string& b, const std::string& c,
                   const std::string& d) {
        return std::vector<std::pair<std::string, double>>{
            {name, 60}, flushRight(a, 190), flushRight(b, 250), flushRight(c, 330), flushRight(d, 390)};
    };
    // In the flush-left case "First half" runs from 140 to 197 and never reaches the second
    // column, whose figures start at 232; the span is found because that column has no heading of
    // its own. In the last case the long line runs from 150 to 291 across two columns and has too
    // many words for a heading, so the row is left out of the table.
    const Case cases[] = {
        {"centred over its two columns",
         {{"Station", 60}, {"First half", 180}, {"Second half", 310}},
         {{"Station", "First half", "", "Second half", ""}},
         {{0, 1, 2}, {0, 3, 2}}},
        {"flush left before figures, the next column without a heading",
         {{"Station", 60}, {"First half", 140}, {"Second half", 280}},
         {{"Station", "First half", "", "Second half", ""}},
         {{0, 1, 2}, {0, 3, 2}}},
        {"every column headed", {{"Station", 60}, flushRight("Spring", 190), flushRight("Summer", 250),
                                 flushRight("Autumn", 330), flushRight("Winter", 390)},
         {{"Station", "Spring", "Summer", "Autumn", "Winter"}},
         {}},
        {"a line of many words across the columns",
         {{"Station", 60}, {"depth of the water at noon", 150}, {"Winter", 354}},
         {},
         {}},
    };
    // A heading's words with spaces 3 points wide, as a font sets them.
    auto spaced = [](const std::vector<std::pair<std::string, double>>& pieces) {
        // "First half" from 180 becomes "First" at 180 and "half" at 180 + 30 + 3 = 213. The
        // 3-point gap has to be read as a space between words and not as a gap between columns.
        std::vector<std::pair<std::string, double>> out;
        for (const auto& [text, x] : pieces) {
            double at = x;
            std::istringstream in(text);
            for (std::string word; in >> word; at += 6 * static_cast<double>(word.size()) + 3)
                out.emplace_back(word, at);
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = rowsPage({spaced(c.header), body("Mill pool", "2.4", "8.1", "2.6", "7.9"),
                                    body("Tannery reach", "1.7", "6.9", "1.9", "7.2"),
                                    body("Estuary", "3.9", "7.6", "4.1", "7.4")});
        const auto tables = Tables::detect(page).first;
        ASSERT_EQ(tables.size(), 1u);
        const Rows bodyRows{{"Mill pool", "2.4", "8.1", "2.6", "7.9"},
                            {"Tannery reach", "1.7", "6.9", "1.9", "7.2"},
                            {"Estuary", "3.9", "7.6", "4.1", "7.4"}};
        // A case with no header row expects the table to start at its first body row, so the body
        // rows are appended to whatever the case lists.
        Rows want = c.want;
        want.insert(want.end(), bodyRows.begin(), bodyRows.end());
        EXPECT_EQ(tables[0].rows, want);
        EXPECT_EQ(tables[0].spans, c.spans);
    }
}

// Words 8 points tall, 6 points a character, a space 3 points, from x.
std::vector<ExtractedChar> phrase(const std::string& t, double x, double y)
{
    // No space characters are produced, so the words are told apart by the 3-point gap alone.
    std::vector<ExtractedChar> out;
    std::istringstream in(t);
    for (std::string word; in >> word; x += 6 * static_cast<double>(word.size()) + 3) {
        const auto chars = text(word, x, y);
        out.insert(out.end(), chars.begin(), chars.end());
    }
    return out;
}

// A line holding just label text continues the row above it, while a line with a figure starts a
// new row. Distance can't decide this by itself, because the second page sets its separate rows as
// close together as the first page's wrapped lines.
TEST(AlignedTablesTest, CellsWrappedOntoMoreLinesStayInTheirRow)
{
    // Each row: its y, its label's lines 10 points apart, its figures.
    struct Row {
        double y;
        std::vector<std::string> label;
        std::string paid, balance;
    };
    auto page = [](const std::vector<Row>& rows) {
        std::vector<std::vector<ExtractedChar>> parts;
        for (const Row& r : rows) {
            // The figures sit level with the first line of the label; later lines go down 10
            // points each with nothing beside them.
            for (std::size_t i = 0; i < r.label.size(); ++i)
                parts.push_back(phrase(r.label[i], 60, r.y - 10 * static_cast<double>(i)));
            if (!r.paid.empty())
                parts.push_back(phrase(r.paid, 220 - 6 * static_cast<double>(r.paid.size()), r.y));
            parts.push_back(phrase(r.balance, 300 - 6 * static_cast<double>(r.balance.size()), r.y));
        }
        return pageWith({}, joined(std::move(parts)));
    };
    // "the council" falls at 670 and "nesting" and "boxes" at 620 and 610, each alone on its line,
    // so they join the label above with spaces.
    const auto wrapped = page({{700, {"Description"}, "Paid", "Balance"},
                               {680, {"Grant from", "the council"}, "2,000.00", "3,590.00"},
                               {650, {"Opening balance"}, "0.00", "1,250.00"},
                               {630, {"Bird food and", "nesting", "boxes"}, "0.00", "3,412.75"}});
    auto tables = Tables::detect(wrapped).first;
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows, (Rows{{"Description", "Paid", "Balance"},
                                    {"Grant from the council", "2,000.00", "3,590.00"},
                                    {"Opening balance", "0.00", "1,250.00"},
                                    {"Bird food and nesting boxes", "0.00", "3,412.75"}}));
    // A row close below another, with a figure of its own, is a row.
    const auto tight = page({{700, {"Description"}, "Paid", "Balance"},
                             {690, {"Membership"}, "340.00", "1,590.00"},
                             {680, {"Transfer"}, "", "1,600.00"},
                             {670, {"Grant"}, "2,000.00", "3,600.00"}});
    // "Transfer" has no paid figure but does have a balance. That one figure is enough to keep it
    // from being merged into "Membership" 10 points above.
    tables = Tables::detect(tight).first;
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows.size(), 4u);
}

// A scan 612 by 792 points drawn at 1.5 pixels a point, white, with the
// ink of each word and rule painted black, and its recognised layer over it:
// each word's characters set on the middle three fifths of its ink, as a
// recogniser's layer sets words narrower than they are drawn.
struct ScannedPage {
    TableText::PageRaster raster;
    ExtractedPage page;

    ScannedPage()
    {
        // 612 × 1.5 = 918 and 792 × 1.5 = 1188. There is one byte per pixel and no padding at the
        // end of a row, so bytesPerRow equals the width.
        raster.scale = 1.5;
        raster.width = raster.bytesPerRow = 918;
        raster.height = 1188;
        raster.pixels.assign(raster.width * raster.height, 255);
        page.size = {612, 792};
        page.images = {{0, 0, 612, 792}};
    }
    void paint(const Rect& r)
    {
        // Pixel rows count down from the top while page y counts up, so y is flipped: a word from
        // 700 to 708 fills pixel rows 126 to 138. Both ends are painted, which makes a 1-point
        // rule two pixels or so thick and never invisible. The loops clamp the right and bottom
        // ends only, so a rectangle must not start left of the page or above its top.
        const auto x0 = static_cast<std::size_t>(r.minX() * 1.5), x1 = static_cast<std::size_t>(r.maxX() * 1.5);
        const auto y0 = static_cast<std::size_t>((792 - r.maxY()) * 1.5), y1 = static_cast<std::size_t>((792 - r.minY()) * 1.5);
        for (std::size_t y = y0; y <= y1 && y < raster.height; ++y)
            for (std::size_t x = x0; x <= x1 && x < raster.width; ++x)
                raster.pixels[y * raster.bytesPerRow + x] = 0;
    }
    // Words of 6 points a character, a space 3 points, 8 points tall from y.
    void text(const std::string& t, double x, double y)
    {
        // Ink and layer are deliberately out of step. A five-letter word at 170 is painted from
        // 170 to 200, but its characters are 3.6 wide instead of 6 and start a fifth of the way
        // in, covering 176 to 194.
        std::size_t start = 0;
        while (start < t.size()) {
            // The last word has no space after it; find then returns npos, and the minimum turns
            // that into the end of the text.
            const std::size_t end = std::min(t.find(' ', start), t.size());
            const double width = 6 * static_cast<double>(end - start);
            paint({x, y, width, 8});
            const auto chars = row(t.substr(start, end - start), x + 0.2 * width, y, 3.6, 8);
            page.chars.insert(page.chars.end(), chars.begin(), chars.end());
            x += width + 3;
            start = end + 1;
        }
    }
    // A rule read as a bar glyph, set on the rule's ink.
    void bar(double x, double y)
    {
        // The glyph is 2 wide and centred on x. It adds no ink, so the caller has to paint the
        // rule it stands on.
        const auto chars = row("|", x - 1, y, 2, 8);
        page.chars.insert(page.chars.end(), chars.begin(), chars.end());
    }
};

// Shrunken words leave gaps in the layer that mislead: in "Mill pool" the ink gap is 3 points but
// the layer's is 12.6. Given the page image, detection can measure the words where they are drawn
// and part the cells correctly.
TEST(AlignedTablesTest, RecognisedLayerIsPartedWhereItsInkIs)
{
    const Rows want{{"Station", "Depth", "Oxygen"},
                    {"Mill pool", "2.4", "8.1"},
                    {"Tannery reach", "1.7", "6.9"},
                    {"Estuary", "3.9", "7.6"}};
    for (const bool ruled : {false, true}) {
        SCOPED_TRACE(ruled ? "ruled" : "without rules");
        ScannedPage scan;
        double y = 700;
        for (const auto& r : want) {
            scan.text(r[0], 60, y);
            scan.text(r[1], 200 - 6 * static_cast<double>(r[1].size()), y);
            scan.text(r[2], 260 - 6 * static_cast<double>(r[2].size()), y);
            y -= 20;
        }
        // The rules exist as pixels alone and page.rules stays empty, so they have to be found in
        // the image. After four rows y is 620: the horizontal rules fall at 714, 694, 674, 654 and
        // 634, and the vertical ones run from 714 down to 632.
        if (ruled) {
            for (const double x : {52.0, 150.0, 206.0, 266.0})
                scan.paint({x, y + 12, 1, 700 + 14 - (y + 12)});
            for (double ry = 714; ry >= y + 12; ry -= 20)
                scan.paint({52, ry, 214, 1});
            // Stands in the middle of the rule painted from 206 to 207, between two cells of the
            // first row. The expected rows contain no bar, so the glyph must be recognised as the
            // rule and dropped.
            scan.bar(206.5, 700);
        }
        ASSERT_TRUE(Tables::overPicture(scan.page));
        const auto layerOnly = Tables::detect(scan.page).first;
        // Accepts either no table or a wrong one: the point is that the layer by itself doesn't
        // give the right rows, which shows that the next call needs the ink.
        EXPECT_TRUE(layerOnly.empty() || layerOnly[0].rows != want) << "the layer's own gaps part the cells";
        // The rectangle says which part of the page the raster shows, here the whole of it, and so
        // how pixels map to points.
        const auto [tables, lines] = Tables::detect(scan.page, Tables::PageInk{scan.raster, {0, 0, 612, 792}});
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_EQ(tables[0].rows, want);
        EXPECT_TRUE(lines.empty());
    }
}

// The counterpart of the bar glyph above: a thin letter whose ink is no taller than the glyph
// itself is text, and mustn't be taken for a rule.
TEST(AlignedTablesTest, BarGlyphsAreTextWhereNoRuleStands)
{
    ScannedPage scan;
    scan.text("Items", 60, 700);
    const auto bar = row("l", 100, 700, 4, 8);
    scan.paint({100, 700, 4, 8});
    scan.page.chars.insert(scan.page.chars.end(), bar.begin(), bar.end());
    // Called directly, without table detection, so the fitted word boxes and the rules found in
    // the ink can be checked by themselves.
    const auto fitted = Tables::fittedToInk(Columns::lines(scan.page, true), scan.raster, {0, 0, 612, 792});
    EXPECT_TRUE(fitted.rules.empty());
    ASSERT_EQ(fitted.lines.size(), 1u);
    EXPECT_EQ(fitted.lines[0].text(), "Items l");
    // The characters of "Items" cover 66 to 84 in the layer, and fitting widens the word to its
    // ink, 60 to 90. A pixel is two thirds of a point, hence the tolerance of 1.
    EXPECT_NEAR(fitted.lines[0].words[0].box().minX(), 60, 1);
    EXPECT_NEAR(fitted.lines[0].words[0].box().maxX(), 90, 1);
}

}  // namespace
}  // namespace quillo::convert
