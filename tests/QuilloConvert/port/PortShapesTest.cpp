/*
 * Runs page shapes through the steps that precede table building and compares the results with
 * hand-made boxes. Shapes are first cleaned, merged and typed against text lines, then sorted or
 * grouped into clusters, and the last test builds ruled tables from such shapes. Boxes are left,
 * top, right, bottom with y growing downwards, so a larger y lies lower on the page. Many inputs
 * sit exactly on a limit or just beside it, so changing a comparison from inclusive to exclusive
 * shows up here.
 */
#include "QuilloConvert/port/PortShape.h"
#include "QuilloConvert/port/PortTableStructure.h"

#include "tests/QuilloConvert/port/PortFixtures.h"

#include <gtest/gtest.h>

namespace quillo::convert {
namespace {

using test::port::fill;
using test::port::stroke;
using K = PortShape::Kind;
using T = PortRectType;

const PortBBox kPage{0, 0, 612, 792};

TEST(PortShapesTest, CleaningDropsSpecksClipsAndMergesFillsOfOneColour)
{
    struct Case {
        const char* name;
        std::vector<PortShape> shapes;
        std::vector<PortBBox> want;  // boxes of the result, in order
    };
    // One side of 2 is enough to keep the 2 × 0.5 stroke, while 1.9 × 1.9 falls short both ways. A
    // merged fill takes the bounding box of its parts, so 10…50 and 40…80 give 10…80, corners
    // included that neither part covered. Fills sharing just the edge x = 50 have no common area
    // and stay two. In the last case the third fill joins the first into 0…105, which now reaches
    // the one at 100…120.
    const Case cases[] = {
        {"2 × 0.5 stays", {stroke(10, 10, 12, 10.5)}, {{10, 10, 12, 10.5}}},
        {"1.9 × 1.9 is dropped", {fill(10, 10, 11.9, 11.9, 0xFF0000)}, {}},
        {"wholly outside the page is dropped", {fill(700, 10, 800, 100, 0xFF0000)}, {}},
        {"clipped to the page", {fill(-10, 700, 100, 900, 0xFF0000)}, {{0, 700, 100, 792}}},
        {"two overlapping red fills merge after the strokes",
         {fill(10, 10, 50, 50, 0xFF0000), stroke(0, 0, 100, 1), fill(40, 40, 80, 80, 0xFF0000)},
         {{0, 0, 100, 1}, {10, 10, 80, 80}}},
        {"red and blue stay apart", {fill(10, 10, 50, 50, 0xFF0000), fill(40, 40, 80, 80, 0x0000FF)},
         {{10, 10, 50, 50}, {40, 40, 80, 80}}},
        {"touching fills stay apart", {fill(10, 10, 50, 50, 0xFF0000), fill(50, 10, 80, 50, 0xFF0000)},
         {{10, 10, 50, 50}, {50, 10, 80, 50}}},
        {"A–C and C–B overlap: one fill after the restart",
         {fill(0, 0, 20, 20, 0xFF0000), fill(100, 0, 120, 20, 0xFF0000), fill(15, 5, 105, 15, 0xFF0000)},
         {{0, 0, 120, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PortBBox> got;
        // Only boxes are collected, so a wrong kind or type would not fail here; later tests look
        // at those.
        for (const PortShape& s : PortShape::classify(c.shapes, {}, kPage, 6, 2))
            got.push_back(s.bbox);
        EXPECT_EQ(got, c.want);
    }
}

TEST(PortShapesTest, MergingAfterARestartGrowsTheEarlierFill)
{
    // B meets neither A nor C at first; once C has grown over D it meets A,
    // which takes it in place: the literal restarting scan ends the same way.
    const std::vector<PortShape> fills{fill(0, 0, 10, 10, 1), fill(50, 0, 60, 10, 1), fill(20, 0, 30, 10, 1),
                                       fill(8, 0, 22, 5, 1)};
    // The last fill spans 8 to 22 and so overlaps the first by 2 and the third by 2. The three end
    // as 0…30 in the first one's place, ahead of the untouched fill at 50.
    const auto merged = PortShape::mergeFills(fills);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].bbox, (PortBBox{0, 0, 30, 10}));
    EXPECT_EQ(merged[1].bbox, (PortBBox{50, 0, 60, 10}));
}

TEST(PortShapesTest, ThinFillsBecomeStrokes)
{
    // The first fill is exactly 6 high and becomes a stroke that keeps 6 as its width; the second
    // is 6.01 high and remains a fill, so the limit is inclusive.
    const auto shapes = PortShape::classify(std::vector{fill(0, 0, 100, 6, 7), fill(0, 100, 100, 106.01, 7)}, {},
                                            kPage, 6, 2);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].kind, K::stroke);
    EXPECT_EQ(shapes[0].width, 6);
    EXPECT_EQ(shapes[1].kind, K::fill);
}

TEST(PortShapesTest, TypingAgainstTheFirstLineThatReachesTheShape)
{
    // The middle of this line is y = 106, which separates the stroke cases below.
    const std::vector<PortBBox> line{{100, 100, 300, 112}};
    struct Case {
        const char* name;
        PortShape shape;
        std::vector<PortBBox> lines;
        T want;
    };
    // For horizontal strokes across the text the top edge decides: 109 is below the middle and
    // underlines, 106 is on it and strikes, 101 is above it and is a border. Among fills, size
    // against the line matters: one that exceeds it by 2 sideways and 1 up and down is a
    // highlight, a 450 × 350 panel is shading.
    const Case cases[] = {
        {"no lines: undefined stays", fill(0, 0, 50, 50, 1), {}, T::undefined},
        {"a fill just covering the line", fill(98, 99, 302, 113, 0xFFFF00), line, T::highlight},
        {"a large panel behind a short line", fill(50, 50, 500, 400, 0xEEEEEE), line, T::shading},
        {"a stroke in the lower part", stroke(100, 109, 300, 110), line, T::underline},
        {"a stroke whose top is the line's middle", stroke(100, 106, 300, 107), line, T::strike},
        {"a stroke in the upper part", stroke(100, 101, 300, 102), line, T::border},
        {"a vertical stroke across the text", stroke(150, 95, 151, 120), line, T::border},
        {"a stroke beside the line", stroke(320, 106, 400, 107), line, T::border},
        {"a shape whose top is the line's bottom", fill(100, 112, 300, 300, 1), line, T::shading},
        {"a line starting at the shape's bottom", fill(100, 50, 300, 100, 1), line, T::shading},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shape.classified(c.lines).potentialType, c.want);
    }
}

TEST(PortShapesTest, ReadingOrderSortIsSafeOnChainedTops)
{
    // Tops 0.9 apart in a chain: "within a point, by x" is not a strict weak
    // ordering; the sort stays in bounds and each shape comes out once.
    std::vector<PortShape> shapes;
    // Tops rise while left edges fall, which makes the comparison circular. The first three have
    // tops 0, 0.9, 1.8 and lefts 1000, 997, 994: by x the second precedes the first and the third
    // the second, yet by y the first precedes the third.
    for (int i = 0; i < 200; ++i)
        shapes.push_back(stroke(1000 - i * 3, i * 0.9, 1010 - i * 3, i * 0.9 + 1));
    PortShape::sortReadingOrder(shapes);
    ASSERT_EQ(shapes.size(), 200u);
    // All left edges differ, so 200 distinct values prove that no shape was lost or doubled. The
    // order itself is left unchecked, as the chain has no single right one.
    std::set<double> lefts;
    for (const PortShape& s : shapes)
        lefts.insert(s.bbox.x0);
    EXPECT_EQ(lefts.size(), 200u);

    std::vector<PortShape> ordinary{stroke(50, 100.5, 60, 101), stroke(10, 100, 20, 101), stroke(0, 50, 5, 51)};
    PortShape::sortReadingOrder(ordinary);
    EXPECT_EQ(ordinary[0].bbox.y0, 50);
    EXPECT_EQ(ordinary[1].bbox.x0, 10) << "tops within a point go by x";
}

TEST(PortClustersTest, GrownBoxesMustOverlap)
{
    const auto frame = std::vector{stroke(0, 0, 100, 1), stroke(99, 0, 100, 50), stroke(0, 49, 100, 50),
                                   stroke(0, 0, 1, 50)};
    // Growing by 0.5 on both sides closes gaps below 1: at 0.9 the grown boxes overlap by 0.1, at
    // 1.0 they share just an edge, which does not join them.
    EXPECT_EQ(PortShape::clusters(frame, 0.5, 0.5).size(), 1u) << "a frame touching at its corners";
    EXPECT_EQ(PortShape::clusters(std::vector{stroke(0, 0, 100, 1), stroke(50, 1.9, 150, 2.9)}, 0.5, 0.5).size(), 1u)
        << "0.9 apart";
    EXPECT_EQ(PortShape::clusters(std::vector{stroke(0, 0, 100, 1), stroke(50, 2, 150, 3)}, 0.5, 0.5).size(), 2u)
        << "1.0 apart only touch";
    // The third stroke links the first two, which are 90 apart, so membership passes along a
    // chain.
    const auto clusters = PortShape::clusters(
        std::vector{stroke(0, 0, 10, 1), stroke(100, 0, 110, 1), stroke(5, 0.5, 105, 0.8), stroke(300, 0, 310, 1)},
        0.5, 0.5);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0].size(), 3u) << "clusters come in the order of their first member";
    EXPECT_EQ(clusters[0][1].bbox.x0, 100) << "each in input order";
}

TEST(PortClustersTest, NestedClustersAreDropped)
{
    using Clusters = std::vector<std::vector<PortShape>>;
    // The second box lies wholly in the first and goes. The third has 50 × 50 of its 100 × 100
    // inside and stays, moving up to index 1.
    const Clusters nested{{stroke(0, 0, 200, 200)}, {stroke(50, 50, 80, 80)}, {stroke(150, 150, 250, 250)}};
    const auto kept = PortShape::dropNestedClusters(nested);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].front().bbox.x0, 150) << "a cluster only half inside stays";
    EXPECT_EQ(PortShape::dropNestedClusters(Clusters{{stroke(0, 0, 10, 10)}, {stroke(0, 0, 10, 10)}}).size(), 2u)
        << "equal areas never drop each other";
    EXPECT_EQ(PortShape::dropNestedClusters(Clusters{{stroke(0, 0, 100, 100)}, {stroke(10, 10, 10, 10)}}).size(), 2u)
        << "zero area is never dropped";
    // Bounds of nothing are the default box, so callers get a value even for an empty list.
    EXPECT_EQ(PortShape::bounds({}), PortBBox{});
}

TEST(PortLatticeTest, RuledTablesFromBorderStrokes)
{
    // A 2 × 2 grid and a shading over its lower left cell.
    auto shapes = test::port::gridStrokes({100, 200, 300}, {100, 150, 200});
    // Cells are indexed row first, then column, so this fill belongs to cells[1][0].
    shapes.push_back(fill(101, 151, 200, 200, 0xCCCCCC, T::shading));
    auto tables = PortTableStructure::latticeTables(shapes, 0.5, 2, 6);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].cells.size(), 2u);
    EXPECT_EQ(tables[0].cells[0].size(), 2u);
    ASSERT_TRUE(tables[0].cells[1][0].shading);
    EXPECT_EQ(tables[0].cells[1][0].shading->color, 0xCCCCCC);

    auto underlines = test::port::gridStrokes({100, 200, 300}, {100, 150, 200});
    // The geometry is that of the table above; the changed type alone keeps these strokes from
    // making a table.
    for (PortShape& s : underlines)
        s.potentialType = T::underline;
    EXPECT_TRUE(PortTableStructure::latticeTables(underlines, 0.5, 2, 6).empty());

    // A fill exactly half inside the bounds is offered; a fill of no height never.
    auto half = test::port::gridStrokes({100, 200, 300}, {100, 150, 200});
    // It runs from 50 to 150 against a cell of 100 to 200, leaving the right half of the cell
    // uncovered.
    half.push_back(fill(50, 151, 150, 199, 0x00FF00));
    half.push_back(fill(110, 160, 190, 160, 0xFF0000));
    tables = PortTableStructure::latticeTables(half, 0.5, 2, 6);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_FALSE(tables[0].cells[1][0].shading) << "half a fill covers only half the cell";

    // A small table inside a big frame without touching it.
    auto inner = std::vector{stroke(0, 0, 500, 1), stroke(0, 499, 500, 500), stroke(0, 0, 1, 500),
                             stroke(499, 0, 500, 500)};
    // The grid is 99 or more away from the frame's strokes, so the two do not join into one
    // cluster. A single table must come out, not one for each.
    for (const PortShape& s : test::port::gridStrokes({100, 200, 300}, {100, 150, 200}))
        inner.push_back(s);
    EXPECT_EQ(PortTableStructure::latticeTables(inner, 0.5, 2, 6).size(), 1u);
}

}  // namespace
}  // namespace quillo::convert
