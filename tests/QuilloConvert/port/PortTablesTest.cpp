/*
 * Covers both ways a table comes about. Drawn strokes are snapped onto shared line positions, the
 * outer frame is closed, and finish then settles merged cells, borders and shading. Where text
 * lines are the source, borders start as ranges of possible positions, are narrowed to one value
 * by strokes, fills or alignment, and cut the area into rows and columns. Borders refer to one
 * another by index in a shared list, so the order in which the tests list them matters.
 */
#include "QuilloConvert/port/PortTableStructure.h"

#include "QuilloConvert/port/PortDocxRules.h"
#include "tests/QuilloConvert/port/PortFixtures.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::port::fill;
using test::port::gridStrokes;
using test::port::line;
using test::port::stroke;
using O = PortBorder::Orientation;
using P = PortBorder::Position;

// Lists the keys in the map's own order, so one comparison checks their number, values and order.
std::vector<double> keys(const PortStrokeMap& map)
{
    std::vector<double> out;
    for (const auto& l : map)
        out.push_back(l.key);
    return out;
}

TEST(PortTableStructureTest, StrokesSnapOntoMovingKeys)
{
    PortStrokeMap map;
    // Tops 100.04 and 100.06 fall on one key, which ends halfway between them at 100.05.
    PortTableStructure::addStroke(stroke(0, 100.04, 50, 100.5), map, 2);
    PortTableStructure::addStroke(stroke(0, 100.06, 50, 100.5), map, 2);
    EXPECT_EQ(keys(map), (std::vector<double>{100.05}));
    // The top 101.9 is 1.85 from the current key, inside the snap distance of 2. The key moves
    // halfway again, (100.05 + 101.9) / 2 = 100.975, which is not the mean of the three tops, so
    // the result depends on the order of adding.
    PortTableStructure::addStroke(stroke(0, 101.9, 50, 102.4), map, 2);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_DOUBLE_EQ(map[0].key, 100.975);
    EXPECT_EQ(map[0].strokes.size(), 3u);
}

TEST(PortTableStructureTest, GridFromLinesBothWays)
{
    EXPECT_TRUE(PortTableStructure(std::vector{stroke(0, 0, 100, 1), stroke(0, 50, 100, 51)}, 2, 6).cells.empty())
        << "horizontal strokes only";
    // Four vertical and three horizontal positions bound three columns and two rows. Edges number
    // one more than the cells between them.
    const PortTableStructure grid(gridStrokes({100, 200, 300, 400}, {100, 150, 200}), 2, 6);
    ASSERT_EQ(grid.cells.size(), 2u);
    ASSERT_EQ(grid.cells[0].size(), 3u);
    EXPECT_EQ(grid.cells[1][2].bbox, (PortBBox{300, 150, 400, 200}));
    EXPECT_EQ(grid.columnEdges(), (std::vector<double>{100, 200, 300, 400}));
    EXPECT_EQ(grid.rowEdges(), (std::vector<double>{100, 150, 200}));
    EXPECT_EQ(grid.bbox(), (PortBBox{100, 100, 400, 200}));
    // A default table has no lines to measure, and its box and edges must still be readable.
    EXPECT_EQ(PortTableStructure{}.bbox(), PortBBox{});
    EXPECT_TRUE(PortTableStructure{}.columnEdges().empty());
}

TEST(PortTableStructureTest, OuterFrameIsClosed)
{
    // The topmost drawn line 20 below the strokes' top bound.
    auto strokes = std::vector{stroke(100, 120, 300, 121), stroke(100, 200, 300, 201), stroke(100, 100, 101, 201),
                               stroke(299, 100, 300, 201)};
    // The vertical strokes start at 100 but the first horizontal one is at 120. Without an added
    // edge at 100 the strip between them would belong to no row.
    const PortTableStructure missingTop(strokes, 2, 6);
    EXPECT_EQ(missingTop.rowEdges().front(), 100) << "an invisible stroke at the bounds' top";

    // A top line in two pieces with a 10-point hole, ending 3 before the right bound.
    PortStrokeMap top{{100, {stroke(100, 100, 150, 101), stroke(160, 100, 297, 101)}}};
    // The hole from 150 to 160 and the end from 297 to 300 each get a filler, appended after the
    // drawn pieces rather than sorted between them. That is why the new ones are found at indices
    // 2 and 3.
    PortTableStructure::completeEdge(top, PortTableStructure::Side::top, {100, 100, 300, 200}, 6);
    ASSERT_EQ(top[0].strokes.size(), 4u);
    EXPECT_EQ(top[0].strokes[2].bbox, (PortBBox{150, 100, 160, 100.1}));
    EXPECT_EQ(top[0].strokes[3].bbox, (PortBBox{297, 100, 300, 100.1}));
    // Width 0 tells a filler from a drawn stroke, although its box is 0.1 high.
    EXPECT_EQ(top[0].strokes[3].width, 0);

    PortStrokeMap close{{100, {stroke(100, 100, 150, 101), stroke(151, 100, 300, 101)}}};
    PortTableStructure::completeEdge(close, PortTableStructure::Side::top, {100, 100, 300, 200}, 6);
    EXPECT_EQ(close[0].strokes.size(), 2u) << "pieces 1 point apart get no filler";

    // One column whose vertical strokes all snap together within the outer snap of both sides.
    const PortTableStructure narrow(std::vector{stroke(100, 100, 104, 101), stroke(100, 200, 104, 201),
                                                stroke(101, 100, 101.5, 201), stroke(102, 100, 102.5, 201)},
                                    2, 6);
    // Strokes at 101 and 102 share one key, and a single vertical position cannot bound a column
    // from both sides.
    EXPECT_TRUE(narrow.cells.empty());
}

TEST(PortCellSpansTest, MissingLinesMergeCells)
{
    struct Case {
        const char* name;
        std::vector<PortShape> strokes;
        // A span is rows, then columns. A zero marks the direction in which a cell is covered by a
        // neighbour: {1, 0} is covered from the left, {0, 2} from above, {0, 0} from both.
        std::vector<std::vector<PortCellSpan>> want;
    };
    // Closes the outside of a 100…300 by 100…200 area, so the strokes passed in alone decide which
    // inner lines exist.
    const auto frame = [](std::vector<PortShape> inner) {
        auto s = std::vector{stroke(100, 100, 300, 101), stroke(100, 200, 300, 201), stroke(100, 100, 101, 201),
                             stroke(300, 100, 301, 201)};
        s.insert(s.end(), inner.begin(), inner.end());
        return s;
    };
    // In the first case the upper row lacks its divider and becomes one cell two columns wide. The
    // stubs are 10 long and stop short of the cell middles at 150 and 125, so all four cells join.
    // In the last case the upper left cell is open to the right and downwards while the lower
    // right one is closed off; the open cells form no rectangle, so every cell stays single.
    const Case cases[] = {
        {"inner vertical only in the lower row",
         frame({stroke(100, 150, 300, 151), stroke(200, 150, 201, 201)}),
         {{{1, 2}, {1, 0}}, {{1, 1}, {1, 1}}}},
        {"stubs that reach no middle",
         frame({stroke(100, 150, 110, 151), stroke(200, 100, 201, 110)}),
         {{{2, 2}, {2, 0}}, {{0, 2}, {0, 0}}}},
        {"an L around the lower right cell dissolves the block",
         frame({stroke(200, 150, 300, 151), stroke(200, 150, 201, 201)}),
         {{{1, 1}, {1, 1}}, {{1, 1}, {1, 1}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PortTableStructure table(c.strokes, 2, 6);
        // Spans, borders and shading are read after finish; the empty argument means there are no
        // fills to shade with.
        table.finish({});
        ASSERT_EQ(table.cells.size(), 2u);
        std::vector<std::vector<PortCellSpan>> got;
        for (const auto& row : table.cells) {
            auto& r = got.emplace_back();
            for (const auto& cell : row)
                r.push_back(cell.mergedCells);
        }
        EXPECT_EQ(got, c.want);
    }
    PortTableStructure upper(frame({stroke(100, 150, 300, 151), stroke(200, 150, 201, 201)}), 2, 6);
    upper.finish({});
    // The box covers both upper cells, while the cell at index 1 keeps its place in the row so
    // that column indices stay valid.
    EXPECT_EQ(upper.cells[0][0].mergedBBox, (PortBBox{100, 100, 300, 150}));
    EXPECT_FALSE(upper.cells[0][1].borders) << "covered cells get no borders";
}

TEST(PortCellSpansTest, BordersAndShadingOfACell)
{
    struct Case {
        const char* name;
        std::vector<PortShape> middle;  // the strokes of the line between two 100-wide cells
        bool bordered;
    };
    // The line is 100 long, so drawn lengths read as percentages. In the third case 72 and 4.9 add
    // up to 76.9, but the short piece is left out and 72 is too little. Two colours fail even at
    // full length, whereas differing widths of one colour pass.
    const Case cases[] = {
        {"80 % drawn", {stroke(100, 200, 180, 201)}, true},
        {"70 % drawn", {stroke(100, 200, 170, 201)}, false},
        {"pieces under 5 points do not count", {stroke(100, 200, 172, 201), stroke(190, 200, 194.9, 201)}, false},
        {"two colours", {stroke(100, 200, 140, 201, 1, 0xFF0000), stroke(140, 200, 200, 201, 1, 0x00FF00)}, false},
        {"one colour", {stroke(100, 200, 140, 201, 1, 0xFF0000), stroke(140, 200, 200, 201, 2, 0xFF0000)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame makes two cells stacked at y = 200, so the line under test is the bottom
        // border of the upper one.
        auto strokes = std::vector{stroke(100, 100, 200, 101), stroke(100, 300, 200, 301), stroke(100, 100, 101, 301),
                                   stroke(200, 100, 201, 301)};
        strokes.insert(strokes.end(), c.middle.begin(), c.middle.end());
        PortTableStructure table(strokes, 2, 6);
        table.finish({});
        ASSERT_EQ(table.cells.size(), 2u);
        const PortShape& bottom = table.cells[0][0].borders->bottom;
        // The borders object exists in both outcomes; an undrawn side shows as zero width. A drawn
        // side is the first of its pieces, so with widths 1 and 2 the border gets 1.
        EXPECT_EQ(bottom.width > 0, c.bordered);
        if (c.bordered) {
            EXPECT_EQ(bottom, c.middle.front());
        }
    }

    const auto box = gridStrokes({100, 200}, {100, 200});
    struct Fill {
        const char* name;
        std::vector<PortShape> fills;
        std::optional<std::int64_t> want;
    };
    // The cell is 100 wide and its inside 99, half a border less on either side. The second fill
    // covers 84.5 of 99, about 85 %, and is not enough. When several qualify, list order wins over
    // the closer fit: colour 3 overhangs the cell by 10 and still beats the exact one.
    const Fill fills[] = {
        {"exactly the inside of 1-point borders", {fill(100.5, 100.5, 199.5, 199.5, 1)}, 1},
        {"85 % of the inside", {fill(100.5, 100.5, 185, 199.5, 2)}, std::nullopt},
        {"the first of two", {fill(90, 90, 210, 210, 3), fill(100, 100, 200, 200, 4)}, 3},
    };
    for (const auto& f : fills) {
        SCOPED_TRACE(f.name);
        PortTableStructure table(box, 2, 6);
        table.finish(f.fills);
        const auto& shading = table.cells[0][0].shading;
        // Turns a missing shading into an empty colour, so shaded and plain cells go through the
        // same comparison.
        EXPECT_EQ(shading ? std::optional(shading->color) : std::nullopt, f.want);
    }
}

// Fills the list directly, without the linking done by outerBorders or cutBorders. The position in
// the argument is the index other borders use as a link.
PortBorders bordersOf(std::vector<PortBorder> list)
{
    PortBorders b;
    b.borders = std::move(list);
    return b;
}

TEST(PortBorderFinalisationTest, StrokesSettleBorders)
{
    // A square stroke counts as horizontal; 1 point of slack around the band.
    {
        PortBorders b = bordersOf({PortBorder(O::horizontal, P::inner, false, 100, 110, {}, {})});
        b.apply(std::vector{stroke(0, 105, 10, 115)});
        EXPECT_TRUE(b.borders[0].finalized) << "10 × 10 is horizontal";
    }
    // The band ends at 110, so 111 is the last position the slack admits and 111.5 is outside. A
    // border that settles also takes over the stroke's width and colour.
    for (const auto& [y, settles] : {std::pair{111.0, true}, std::pair{111.5, false}}) {
        PortBorders b = bordersOf({PortBorder(O::horizontal, P::inner, false, 100, 110, {}, {})});
        b.apply(std::vector{stroke(0, y, 100, y + 0.5, 0.7, 0x123456)});
        EXPECT_EQ(b.borders[0].finalized, settles) << y;
        if (settles) {
            EXPECT_EQ(b.borders[0].width, 0.7);
            EXPECT_EQ(b.borders[0].color, 0x123456);
        }
    }
    // An inner border between crossing bands 50…60 and 200…210.
    auto linked = [] {
        // Entries 0 and 1 are the verticals that the horizontal entry 2 runs between. Reordering
        // them would break its links.
        return bordersOf({PortBorder(O::vertical, P::left, false, 50, 60, {}, {}),
                          PortBorder(O::vertical, P::right, false, 200, 210, {}, {}),
                          PortBorder(O::horizontal, P::inner, false, 100, 110, 0, 1)});
    };
    PortBorders skipped = linked();
    // The stroke runs from 80 to 150, beyond 60 and short of 200 even with 1 point of slack. Its
    // height fits the band, yet that alone does not settle a linked border.
    skipped.apply(std::vector{stroke(80, 105, 150, 105.5)});
    EXPECT_FALSE(skipped.borders[2].finalized) << "reaches neither crossing band";
    PortBorders settled = linked();
    // Starting at 55 it reaches the left band, and one end is enough. The same stroke settles two
    // borders: the horizontal at its top, 105, and the left one at its start, 55. It ends at 150,
    // so the right one stays open.
    settled.apply(std::vector{stroke(55, 105, 150, 105.5)});
    EXPECT_EQ(settled.borders[2].value(), 105);
    EXPECT_EQ(settled.borders[0].value(), 55);
    EXPECT_FALSE(settled.borders[1].finalized);
}

TEST(PortBorderFinalisationTest, FreeBordersShareWholePointPositions)
{
    PortBorders two = bordersOf({PortBorder(O::vertical, P::inner, false, 100, 110, {}, {}),
                                 PortBorder(O::vertical, P::inner, false, 104, 120, {}, {})});
    // The ranges share 104 to 110, and both borders settle at the middle of that part, 107, so
    // that they line up.
    two.alignFreeBorders(std::vector<std::size_t>{0, 1});
    EXPECT_EQ(two.borders[0].value(), 107);
    EXPECT_EQ(two.borders[1].value(), 107);

    PortBorders one = bordersOf({PortBorder(O::vertical, P::inner, false, 100, 110, {}, {}),
                                 PortBorder(O::vertical, P::inner, false, 100.2, 100.2, {}, {}),
                                 PortBorder(O::vertical, P::inner, false, 101, 102, {}, {})});
    // Only the listed index takes part. Alone, the range 100 to 110 settles at its own middle,
    // 105, though the other entries overlap it.
    one.alignFreeBorders(std::vector<std::size_t>{0});
    EXPECT_EQ(one.borders[0].value(), 105);
    one.alignFreeBorders(std::vector<std::size_t>{1});
    EXPECT_FALSE(one.borders[1].finalized) << "one distinct value gives no candidate";
    one.alignFreeBorders(std::vector<std::size_t>{2});
    EXPECT_EQ(one.borders[2].value(), 101) << "the candidate 101.5 settles at its floor";
}

TEST(PortBorderFinalisationTest, FillEdgesAndReferenceBorders)
{
    // A white fill gives no edges; any other colour four.
    for (const auto& [color, settles] : {std::pair{0xFFFFFF, false}, std::pair{0xEEEEEE, true}}) {
        // The fill's top edge at 100 lies inside the range 95 to 105, so the colour is all that
        // differs between the two runs.
        PortBorders b = bordersOf({PortBorder(O::horizontal, P::top, false, 95, 105, {}, {})});
        b.finalize({}, std::vector{fill(0, 100, 300, 200, color)});
        EXPECT_EQ(b.borders[0].finalized, settles) << std::hex << color;
    }
    // A row cut starting at the right column is carried across into the left one.
    PortBorders shared = bordersOf({PortBorder(O::horizontal, P::top, false, 0, 10, {}, {}),
                                    PortBorder(O::horizontal, P::bottom, false, 290, 300, {}, {}),
                                    PortBorder(O::vertical, P::inner, false, 100, 110, 0, 1),
                                    PortBorder(O::vertical, P::inner, false, 200, 210, 0, 1),
                                    PortBorder(O::horizontal, P::inner, false, 50, 60, 3, {})});
    // Both verticals link to entries 0 and 1, which makes them a pair. The three horizontal ranges
    // 0…10, 290…300 and 50…60 are each repeated between them, turning 5 entries into 8.
    shared.addReferenceBorders();
    ASSERT_EQ(shared.borders.size(), 8u);
    // The additions start at index 5, after the originals, so existing links remain valid. They
    // run from vertical 2 to vertical 3.
    for (std::size_t i = 5; i < 8; ++i) {
        EXPECT_TRUE(shared.borders[i].isReference);
        EXPECT_EQ(shared.borders[i].lBorder, 2u);
        EXPECT_EQ(shared.borders[i].uBorder, 3u);
    }
    EXPECT_EQ(shared.borders[7].lRange, 50) << "in the order the ranges first occur";
    // Two verticals sharing neither top nor bottom make no reference borders.
    PortBorders apart = bordersOf({PortBorder(O::horizontal, P::top, false, 0, 10, {}, {}),
                                   PortBorder(O::horizontal, P::top, false, 0, 12, {}, {}),
                                   PortBorder(O::horizontal, P::inner, false, 40, 50, {}, {}),
                                   PortBorder(O::vertical, P::inner, false, 100, 110, 0, {}),
                                   PortBorder(O::vertical, P::inner, false, 200, 210, 1, 2)});
    // The two verticals start at separate entries, 0 and 1, and the first has no lower link, so
    // nothing pairs them and the list keeps its length.
    apart.addReferenceBorders();
    EXPECT_EQ(apart.borders.size(), 5u);
}

TEST(PortStreamTableTest, ThreeColumnsMakeRealRowRules)
{
    // Three columns of three rows on a panel.
    std::vector<PortLine> lines;
    // Lines are 60 wide and 10 high, leaving gaps of 40 between columns and 10 between rows.
    for (double x : {100.0, 200.0, 300.0})
        for (double y : {100.0, 120.0, 140.0})
            lines.push_back(line(x, y, x + 60, y + 10));
    const auto table = PortTableStructure::streamTable(lines, {}, {}, {0, 0, 612, 792});
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cells.size(), 3u);
    EXPECT_EQ(table->cells[0].size(), 3u);
    EXPECT_EQ(table->columnEdges().size(), 4u);

    // Two columns: the row cuts are only references, so no row rule is drawn.
    std::vector<PortLine> two;
    for (double x : {100.0, 200.0})
        for (double y : {100.0, 120.0, 140.0})
            two.push_back(line(x, y, x + 60, y + 10));
    const auto twoColumns = PortTableStructure::streamTable(two, {}, {}, {0, 0, 612, 792});
    ASSERT_TRUE(twoColumns);
    // The same three rows of text end as a single table row, since with two columns the cuts
    // between them make no edges.
    EXPECT_EQ(twoColumns->cells.size(), 1u);
    EXPECT_EQ(twoColumns->cells[0].size(), 2u);

    const auto single = PortTableStructure::streamTable(std::vector{line(100, 100, 200, 110)}, {}, {}, {0, 0, 612, 792});
    ASSERT_TRUE(single) << "one column of one row: the outer borders alone";
    EXPECT_EQ(single->cells.size(), 1u);
    // Without lines the result is empty rather than a table without cells, so it has to be tested
    // before use.
    EXPECT_FALSE(PortTableStructure::streamTable({}, {}, {}, {0, 0, 612, 792}));

    // Every stroke made is 0.2 thick, carrying the border's width.
    PortBorders borders;
    // The four results are indices into borders, not borders themselves. The top one may lie
    // anywhere from the page edge at 0 to the content's top at 100, and left and right are tied to
    // top and bottom by index.
    const auto [top, bottom, left, right] = PortTableStructure::outerBorders(borders, {100, 100, 200, 200}, {0, 0, 612, 792});
    EXPECT_EQ(borders.borders[top].lRange, 0);
    EXPECT_EQ(borders.borders[top].uRange, 100);
    EXPECT_EQ(borders.borders[left].lBorder, top);
    EXPECT_EQ(borders.borders[right].uBorder, bottom);
}

TEST(PortStreamTableTest, RowsAreCutAgainUpToTheDepthLimit)
{
    // Column A: a wide line above two lines side by side; column B beside it.
    const std::vector<PortLine> lines{line(100, 100, 300, 110), line(100, 130, 190, 140), line(210, 131, 300, 141),
                                      line(400, 100, 500, 140)};
    // The depth counts upwards. Both runs make the vertical between 300 and 400 and the row cut
    // between 110 and 130. Starting at 0, the lower row is cut once more between 190 and 210,
    // giving 3; starting at the limit, that further cut is not made and 2 remain.
    for (const auto& [depth, want] : {std::pair{0, 3u}, std::pair{PortConstants::maxCutDepth, 2u}}) {
        PortBorders borders;
        const auto [top, bottom, left, right] =
            PortTableStructure::outerBorders(borders, {100, 100, 500, 141}, {0, 0, 612, 792});
        const auto made = PortTableStructure::cutBorders(borders, lines, top, bottom, left, right, depth);
        EXPECT_EQ(made.size(), want) << "depth " << depth;
        // The cuts are appended to the list that already holds the four outer borders, so both
        // counts must agree.
        EXPECT_EQ(made.size() + 4, borders.borders.size());
    }
}

}  // namespace
}  // namespace quillo::convert
