/*
 * Checks the port engine's layout values on lines and boxes laid out by hand, so no PDF is read
 * and no document written. The tests build up from small pieces: box overlap and border positions
 * first, then the grouping of lines into rows and columns, then text blocks with their reading
 * order, alignment and space above. Several cases come in pairs just on either side of a limit, so
 * a changed comparison or tolerance fails one narrow check.
 */
#include "QuilloConvert/port/PortLayout.h"

#include "tests/QuilloConvert/port/PortFixtures.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::port::line;

TEST(PortBBoxTest, InsideNeedsAPositiveOverlapOnBothAxes)
{
    struct Case {
        const char* name;
        PortBBox a, b;
        double fraction;
        bool want;
    };
    // With the second box starting at x 2.5, 7.5 of the first box's 10 points of width lie inside
    // it at full height: exactly 0.75, which must count. Starting at 2.6 leaves 7.4, or 0.74,
    // which must not. The first three rows ask for a fraction of 0, so only the need for a
    // positive overlap turns them down.
    const Case cases[] = {
        {"zero width is inside nothing", {10, 10, 10, 20}, {0, 0, 100, 100}, 0, false},
        {"zero height is inside nothing", {10, 10, 20, 10}, {0, 0, 100, 100}, 0, false},
        {"touching along an edge", {0, 0, 10, 10}, {10, 0, 20, 10}, 0, false},
        {"three quarters inside at 0.75", {0, 0, 10, 10}, {2.5, 0, 20, 10}, 0.75, true},
        {"just under three quarters", {0, 0, 10, 10}, {2.6, 0, 20, 10}, 0.75, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a.isInside(c.b, c.fraction), c.want);
    }
    // The larger low edges and the smaller high edges give (20, 30, 10, 10), with the right edge
    // left of the left one. The extra parentheses keep the commas inside the braces from splitting
    // the macro's arguments.
    EXPECT_EQ((PortBBox{0, 0, 10, 10}.intersection({20, 30, 40, 50})), (PortBBox{20, 30, 10, 10}))
        << "disjoint boxes intersect inverted";
    EXPECT_EQ(PortTextBlock{}.bbox(), PortBBox{});
}

TEST(PortBorderTest, ValueKeepsOuterRulesThreePointsFromTheContent)
{
    using P = PortBorder::Position;
    struct Case {
        P position;
        double l, u, want;
    };
    // Between 100 and 120 a top rule sits at 120 − 3 = 117, a bottom rule at 100 + 3 = 103 and an
    // inner one in the middle. Between 100 and 104 a bottom rule at 103 would be past the middle,
    // so 102 is expected. The second row gives its limits in reverse order and still gets the
    // middle.
    const Case cases[] = {
        {P::top, 100, 120, 117}, {P::top, 104, 100, 102}, {P::bottom, 100, 120, 103},
        {P::bottom, 100, 104, 102}, {P::inner, 100, 120, 110}, {P::inner, 100, 104, 102},
    };
    for (const auto& c : cases) {
        const PortBorder b(PortBorder::Orientation::horizontal, c.position, false, c.l, c.u, {}, {});
        EXPECT_EQ(b.value(), c.want) << static_cast<int>(c.position) << " " << c.l << "…" << c.u;
    }
    // Before settle the value comes from the range, (100 + 120) / 2 = 110, whatever storedValue
    // holds. After settle(101) the stored value counts and the border is no reference any more.
    PortBorder stored(PortBorder::Orientation::horizontal, P::inner, true, 100, 120, {}, {});
    stored.storedValue = 105;
    EXPECT_EQ(stored.value(), 110) << "a stored value counts only once finalized";
    stored.settle(101);
    EXPECT_EQ(stored.value(), 101);
    EXPECT_FALSE(stored.isReference);
}

// Reduces groups to their texts so that one comparison covers both membership and order. An empty
// group stays in the result as an empty list.
std::vector<std::vector<std::string>> texts(const std::vector<PortLine::Group>& groups)
{
    std::vector<std::vector<std::string>> out;
    for (const auto& g : groups) {
        auto& t = out.emplace_back();
        for (const PortLine& l : g)
            t.push_back(l.text);
    }
    return out;
}

TEST(PortLineGroupingTest, GroupsAreTransitiveAndKeepInputOrder)
{
    using Groups = std::vector<std::vector<std::string>>;
    // Two lines side by side and a line below spanning both: one column.
    const std::vector<PortLine> bridged{line(0, 0, 40, 10, 10, "a"), line(60, 0, 100, 10, 10, "b"),
                                        line(20, 20, 80, 30, 10, "c")};
    // "a" ends at 40 and "b" starts at 60, so they share no extent themselves; "c" runs from 20 to
    // 80 and overlaps each by 20, which links all three.
    EXPECT_EQ(texts(PortLine::groupColumns(bridged, 0)), (Groups{{"a", "b", "c"}}));
    EXPECT_EQ(texts(PortLine::groupColumns(std::vector{line(0, 0, 10, 10, 10, "a"), line(10, 0, 20, 10, 10, "b")}, 0)),
              (Groups{{"a"}, {"b"}}))
        << "extents that only touch";
    // The shared 1 point is 0.1 of the height and has to exceed the tolerance, not just reach it.
    // In the next check the second line starts at 8.5, and the overlap of 1.5, or 0.15, joins the
    // two.
    EXPECT_EQ(texts(PortLine::groupRows(std::vector{line(0, 0, 10, 10, 10, "a"), line(0, 9, 10, 19, 10, "b")}, 0.1)),
              (Groups{{"a"}, {"b"}}))
        << "rows overlapping by 1 of 10 at tolerance 0.1";
    EXPECT_EQ(texts(PortLine::groupRows(std::vector{line(0, 0, 10, 10, 10, "a"), line(0, 8.5, 10, 18.5, 10, "b")}, 0.1)),
              (Groups{{"a", "b"}}));
    EXPECT_EQ(texts(PortLine::groupTextRows(std::vector{line(0, 0, 10, 10, 10, "a"), line(20, 8, 30, 12, 4, "b")})),
              (Groups{{"a"}, {"b"}}))
        << "text rows: 2 is not above half of 4";
    EXPECT_EQ(texts(PortLine::groupTextRows(std::vector{line(0, 0, 10, 10, 10, "a"), line(20, 7.5, 30, 11.5, 4, "b")})),
              (Groups{{"a", "b"}}));
    const std::vector<PortLine> chain{line(0, 0, 10, 10, 10, "1"), line(0, 20, 10, 30, 10, "3"),
                                      line(0, 9, 10, 21, 10, "2")};
    // "2" covers 9 … 21 and overlaps both others by 1 point, so it joins two lines that do not
    // meet. The group keeps the input order 1, 3, 2 and is not sorted by top.
    EXPECT_EQ(texts(PortLine::groupRows(chain, 0)), (Groups{{"1", "3", "2"}}));
    EXPECT_EQ(texts(PortLine::groupRows(std::vector{line(0, 0, 1, 1, 1, "one")}, 0)), (Groups{{"one"}}));
    EXPECT_TRUE(PortLine::groupRows({}, 0).empty());

    std::vector<PortLine::Group> groups{{line(50, 0, 60, 1, 1, "right")}, {}, {line(5, 0, 6, 1, 1, "left")}};
    PortLine::sortGroupsByLeft(groups);
    EXPECT_EQ(texts(groups), (Groups{{}, {"left"}, {"right"}})) << "an empty group counts as 0";
}

TEST(PortTextBlocksTest, SpacingCutsBlocks)
{
    // Gaps 12 and 20 once each: the usual gap is the smaller.
    const std::vector<PortLine> lines{line(50, 100, 300, 110, 10, "one"), line(50, 122, 300, 132, 10, "two"),
                                      line(50, 152, 300, 162, 10, "three")};
    // The limit is 1.5 times the line height of 10, so 15. The usual gap of 12 is within it and
    // only the wider gap of 20 starts a new block.
    const auto blocks = PortTextBlock::blocks(lines, 1.5);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].lines.size(), 2u);
    EXPECT_EQ(blocks[1].lines.front().text, "three");

    const std::vector<PortLine> wide{line(50, 100, 300, 110), line(50, 130, 300, 140), line(50, 160, 300, 170)};
    EXPECT_EQ(PortTextBlock::blocks(wide, 1.5).size(), 3u) << "a usual gap of 20 is above 1.5 × 10";

    // The picture starts at 133, above the text line's foot at 140, so there is no gap between
    // them to measure.
    PortLine picture = line(50, 133, 300, 150);
    picture.isImage = true;
    EXPECT_EQ(PortTextBlock::blocks(std::vector{line(50, 130, 300, 140), picture}, 1.5).size(), 1u)
        << "overlap joins a picture line";
    EXPECT_TRUE(PortTextBlock::blocks({}, 1.5).empty());
}

TEST(PortTextBlocksTest, ReadingOrderIsRowsTopDownEachLeftToRight)
{
    // "b" has the higher top, 50 against 51, yet "a" must come first: the two overlap in height
    // and form one row, which is read from the left. A plain sort by top would fail here.
    const std::vector<PortLine> lines{line(200, 50, 250, 60, 10, "b"), line(10, 100, 50, 110, 10, "c"),
                                      line(10, 51, 50, 61, 10, "a")};
    std::vector<std::string> order;
    for (const PortLine& l : PortTextBlock::readingOrder(lines))
        order.push_back(l.text);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PortTextBlocksTest, ColumnsAreFoundBeforeLinesAreRead)
{
    // Rows of two columns of running text (72 … 290 and 310 … 530), every
    // row's lines side by side; the texts name the column and the row.
    auto columns = [](int rows, double top) {
        std::vector<PortLine> out;
        for (int r = 0; r < rows; ++r) {
            const double y = top + 15.0 * r;
            // The right ends alternate between 280 and 290, and between 520 and 530, as ragged
            // prose does. The gutter from 290 to 310 stays free in every row.
            out.push_back(line(72, y, 280 + (r % 2) * 10, y + 11, 11, "L" + std::to_string(r)));
            out.push_back(line(310, y, 520 + (r % 2) * 10, y + 11, 11, "R" + std::to_string(r)));
        }
        return out;
    };
    auto texts = [](const std::vector<std::vector<PortLine>>& pieces) {
        std::vector<std::string> out;
        for (const auto& piece : pieces) {
            std::string joined;
            for (const PortLine& l : piece)
                joined += (joined.empty() ? "" : " ") + l.text;
            out.push_back(joined);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<PortLine> lines;
        std::vector<std::string> pieces;
    };
    std::vector<PortLine> headed = columns(3, 100);
    // The title (72 … 400) and the line across (72 … 530) both cover the gutter. Each becomes a
    // piece of its own, and the columns above and below "across" are read as separate bands.
    headed.push_back(line(72, 60, 400, 74, 14, "title"));
    headed.push_back(line(72, 160, 530, 171, 11, "across"));
    for (PortLine l : columns(3, 190)) {
        l.text += "b";
        headed.push_back(std::move(l));
    }
    // The labels are 58 wide beside values 320 wide. Four rows would be enough for columns, so it
    // is the narrow left side that keeps these lines in row order.
    std::vector<PortLine> form;
    for (int r = 0; r < 4; ++r) {
        form.push_back(line(72, 100 + 15.0 * r, 130, 111 + 15.0 * r, 11, "label" + std::to_string(r)));
        form.push_back(line(200, 100 + 15.0 * r, 520, 111 + 15.0 * r, 11, "value" + std::to_string(r)));
    }
    std::vector<PortLine> two = columns(2, 100);
    const Case cases[] = {
        {"two columns: down the left, then down the right", columns(3, 100), {"L0 L1 L2", "R0 R1 R2"}},
        {"a title above and a line across cut the columns into bands", headed,
         {"title", "L0 L1 L2", "R0 R1 R2", "across", "L0b L1b L2b", "R0b R1b R2b"}},
        {"labels of a form beside their values are no column", form,
         {"label0 value0 label1 value1 label2 value2 label3 value3"}},
        {"two rows are too few for columns", two, {"L0 R0 L1 R1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(PortTextBlock::columnPieces(c.lines)), c.pieces);
    }
}

TEST(PortTextBlocksTest, AlignmentFromRowEdges)
{
    // Spaces are measured from the working box's left edge. In the first case 150.04 − 50 = 100.04
    // is expected as 100.0, rounded to a tenth. The indented block takes its left space from the
    // second row, 60 − 50 = 10, and its first line adds 80 − 60 = 20. In the justified block the
    // last row's short end, 180 against 300, is left out of the comparison.
    struct Case {
        const char* name;
        std::vector<PortLine> lines;
        PortAlignment want;
        double leftSpace, firstLineSpace;
    };
    // Working box 50 … 550 (quarter 125).
    const Case cases[] = {
        {"one row, sides 100.04 and 98.0: centred", {line(150.04, 10, 452, 20)}, PortAlignment::center, 100.0, 0},
        {"one row far right", {line(300, 10, 500, 20)}, PortAlignment::right, 250, 0},
        {"one row at the left", {line(60, 10, 300, 20)}, PortAlignment::left, 10, 0},
        {"two lines on a row 5 apart", {line(60, 10, 100, 20), line(105, 10, 200, 20)}, PortAlignment::none, 10, 0},
        {"two lines on a row 4.9 apart", {line(60, 10, 100, 20), line(104.9, 10, 200, 20)}, PortAlignment::left, 10, 0},
        {"three rows, last one short", {line(60, 10, 300, 20), line(60, 22, 300, 32), line(60, 34, 180, 44)},
         PortAlignment::justify, 10, 0},
        {"two rows, an indented first line", {line(80, 10, 300, 20), line(60, 22, 300, 32)}, PortAlignment::left, 10,
         20},
        {"ragged on both sides", {line(60, 10, 300, 20), line(90, 22, 200, 32), line(70, 34, 400, 44)},
         PortAlignment::none, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortTextBlock block;
        block.lines = c.lines;
        block.align(50, 550, 5, 1, 1, 2);
        EXPECT_EQ(block.alignment, c.want);
        EXPECT_DOUBLE_EQ(block.leftSpace, c.leftSpace);
        EXPECT_DOUBLE_EQ(block.firstLineSpace, c.firstLineSpace);
    }
}

TEST(PortTextBlocksTest, SpaceAboveLessOverflowBelowTheWorkingBox)
{
    std::vector<PortTextBlock> blocks(2);
    blocks[0].lines = {line(50, 100, 300, 110)};
    blocks[1].lines = {line(50, 140, 300, 700)};
    // The first block has nothing above it, so its space counts from the top of the working box:
    // 100 − 72 = 28.
    PortTextBlock::setBeforeSpaces(blocks, 72, 690);
    EXPECT_DOUBLE_EQ(blocks[0].beforeSpace, 28);
    EXPECT_DOUBLE_EQ(blocks[1].beforeSpace, 20) << "30 below the previous block, 10 below the working box";
}

}  // namespace
}  // namespace quillo::convert
