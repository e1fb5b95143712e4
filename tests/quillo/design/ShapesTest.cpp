/*
 * Checks the geometry of the design shapes and two lookups beside them, comparing path elements
 * and SVG text with coordinates worked out by hand. The shape functions take a size and return a
 * ShapePath, which the tests read by element index, so the order of the elements is part of what
 * is pinned down. Trimming, scroll fades and the symbol table are tested as plain functions of
 * their arguments. The tests share no state, so they can run in any order.
 */
#include "quillo/design/CardShapes.h"
#include "quillo/design/PaperShapes.h"
#include "quillo/design/Symbols.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::design {
namespace {

using Verb = ShapePath::Verb;

// Compares within 1e-9, because scaled coordinates such as 388 * 100 / 512 go through floating
// point and need not match bit for bit.
void expectPoint(Point got, Point want)
{
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST(PaperShapesTest, DashedRuleRunsThroughTheMiddle)
{
    // The line sits at half the height, 1 / 2 = 0.5, and runs the full width of 200.
    const ShapePath rule = dashedRule({200, 1});
    EXPECT_EQ(rule.svg(), "M 0 0.5 L 200 0.5");
}

TEST(PaperShapesTest, FoldCutIsTheCornerTriangle)
{
    const ShapePath cut = foldCut({100, 100});
    ASSERT_EQ(cut.elements().size(), 4u);
    // 70.3125 is 360 / 512 of the width 100. The flap test below expects the same two fold ends,
    // so the cut and the flap have to change together.
    expectPoint(cut.elements()[0].to, {70.3125, 100});
    expectPoint(cut.elements()[1].to, {100, 100});
    expectPoint(cut.elements()[2].to, {100, 70.3125});
    EXPECT_EQ(cut.elements()[3].verb, Verb::close);
}

TEST(PaperShapesTest, FoldFlapStartsAndEndsOnTheFoldLine)
{
    const ShapePath flap = foldFlap({100, 100});
    ASSERT_EQ(flap.elements().size(), 5u);
    expectPoint(flap.elements()[0].to, {70.3125, 100});
    expectPoint(flap.elements()[1].to, {100, 70.3125});
    expectPoint(flap.elements()[2].to, {388 * 100.0 / 512, 384 * 100.0 / 512});  // rounded tip
    EXPECT_EQ(flap.elements()[3].verb, Verb::cubic);
    expectPoint(flap.elements()[3].to, {70.3125, 100});
}

TEST(PaperShapesTest, FoldShapesScaleByWidthOnly)
{
    // Taller than wide: the corner sits above the bottom edge.
    expectPoint(foldCut({100, 300}).elements()[1].to, {100, 100});
    // Wider than tall: it reaches below the bottom edge.
    expectPoint(foldCut({200, 100}).elements()[1].to, {200, 200});
}

TEST(PaperShapesTest, SignatureStretchesOnEachAxis)
{
    const ShapePath base = signatureStroke({120, 34});
    const ShapePath tall = signatureStroke({120, 68});
    // The loop indexes both paths with one counter, so unequal sizes must end the test here.
    ASSERT_EQ(base.elements().size(), tall.elements().size());
    expectPoint(base.elements()[0].to, {6, 26});
    expectPoint(base.elements().back().to, {114, 12});
    for (std::size_t i = 0; i < base.elements().size(); ++i) {
        EXPECT_DOUBLE_EQ(tall.elements()[i].to.x, base.elements()[i].to.x);
        // Going from height 34 to 68 doubles y in each end point and leaves x alone.
        EXPECT_DOUBLE_EQ(tall.elements()[i].to.y, 2 * base.elements()[i].to.y);
    }
}

TEST(ShapePathTest, TrimmingKeepsTheStartOfTheStroke)
{
    const ShapePath stroke = signatureStroke({120, 34});
    EXPECT_TRUE(stroke.trimmed(0).isEmpty());
    EXPECT_EQ(stroke.trimmed(1).svg(), stroke.svg());
    const ShapePath half = stroke.trimmed(0.5);
    // The half length is allowed to be off by one percent of the full stroke, so trimming need not
    // be exact along the curves.
    EXPECT_NEAR(half.length(), stroke.length() / 2, stroke.length() * 0.01);
    expectPoint(half.elements()[0].to, {6, 26});
    // A straight line trimmed to a quarter ends a quarter of the way along.
    ShapePath line;
    line.moveTo({0, 0});
    line.lineTo({100, 0});
    expectPoint(line.trimmed(0.25).elements().back().to, {25, 0});
}

TEST(CardShapesTest, FoldAndRadiusAreCappedAtHalfTheShorterSide)
{
    // 100 × 40 with fold 30 and radius 16: a 20-point cut, corners of 16.
    const ShapePath card = foldedCardShape({100, 40}, 30, 16);
    // Half the shorter side is 40 / 2 = 20, so fold 30 becomes 20 and radius 16 stays. The top
    // edge therefore ends at 100 - 20 = 80, the right edge resumes at y = 20, and the first arc
    // starts at 40 - 16 = 24.
    const auto& e = card.elements();
    ASSERT_EQ(e.size(), 10u);
    expectPoint(e[0].to, {16, 0});
    expectPoint(e[1].to, {80, 0});
    expectPoint(e[2].to, {100, 20});
    expectPoint(e[3].to, {100, 24});
    EXPECT_EQ(e[4].verb, Verb::arc);
    EXPECT_DOUBLE_EQ(e[4].radius, 16);
    expectPoint(e[4].center, {84, 24});
    expectPoint(e[4].to, {84, 40});
    expectPoint(e[6].to, {0, 24});  // second arc ends on the leading edge
    expectPoint(e[8].to, {16, 0});  // and the last arc back at the start
}

TEST(CardShapesTest, ZeroFoldKeepsASquareCorner)
{
    const ShapePath card = foldedCardShape({100, 60}, 0, 10);
    expectPoint(card.elements()[1].to, {100, 0});
    expectPoint(card.elements()[2].to, {100, 0});
    const ShapePath flap = foldFlapShape({100, 60}, 0);
    for (const auto& element : flap.elements())
        if (element.verb != Verb::close)
            expectPoint(element.to, {100, 0});  // every point collapses: nothing visible
}

TEST(CardShapesTest, FlapLiesOnTheCutDiagonal)
{
    const ShapePath flap = foldFlapShape({200, 100}, 30);
    expectPoint(flap.elements()[0].to, {170, 0});
    expectPoint(flap.elements()[1].to, {200, 30});
    // The fold of 30 is under the cap of 50 and is used as given, which puts the tip at (175.52,
    // 25.26), off the line between the two cut ends.
    expectPoint(flap.elements()[2].to, {170 + 0.184 * 30, 0.842 * 30});
    expectPoint(flap.elements()[3].to, {170, 0});
}

TEST(CardShapesTest, SvgWritesArcsClockwise)
{
    const std::string svg = foldedCardShape({100, 40}, 30, 16).svg();
    // A search with rfind limited to position 0 is a prefix test. "L 100 24" appears twice because
    // the arc element writes a line to its own start before the A command; the last flag, 1, is
    // the clockwise sweep.
    EXPECT_EQ(svg.rfind("M 16 0 L 80 0 L 100 20 L 100 24 L 100 24 A 16 16 0 0 1 84 40", 0), 0u) << svg;
}

TEST(ScrollEdgeFadeTest, EdgesFollowTheScrolledAndRemainingDistance)
{
    struct Case {
        const char* name;
        ScrollGeometry geometry;
        ScrollEdges want;
    };
    // Scrolled distance over fade width gives the leading edge, 10 / 28 in the second case, and is
    // capped at 1. The trailing edge uses what remains, 500 - 200 - 300 = 0 at the end. In the
    // last case 184 + 8 + 8 just fills 200, so neither edge fades.
    const Case cases[] = {
        {"at rest at the start", {0, 0, 0, 500, 200}, {0, 1}},
        {"scrolled 10 of a 28 fade", {10, 0, 0, 500, 200}, {10.0 / 28, 1}},
        {"scrolled past the fade", {40, 0, 0, 500, 200}, {1, 1}},
        {"at the end", {300, 0, 0, 500, 200}, {1, 0}},
        {"content narrower than the container", {0, 0, 0, 100, 200}, {0, 0}},
        {"insets count as content", {-8, 8, 8, 184, 200}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrollEdges got = scrollEdges(c.geometry, 28);
        EXPECT_NEAR(got.leading, c.want.leading, 1e-12);
        EXPECT_NEAR(got.trailing, c.want.trailing, 1e-12);
    }
    EXPECT_EQ(scrollEdges({10, 0, 0, 500, 200}, 0), ScrollEdges{}) << "a zero width fades nothing";
}

TEST(ScrollEdgeFadeTest, StopsAreCappedAtTheMiddle)
{
    EXPECT_DOUBLE_EQ(fadeStop(28, 280), 0.1);
    // 28 / 40 would be 0.7; the cap at 0.5 keeps the stops of the two edges from crossing.
    EXPECT_DOUBLE_EQ(fadeStop(28, 40), 0.5);
    EXPECT_DOUBLE_EQ(fadeStop(0.2, 1), 0.2) << "a frame of 1 point or less uses the width itself";
    EXPECT_DOUBLE_EQ(fadeStop(28, 1), 0.5);
}

TEST(SymbolsTest, TableIsSortedAndResolvesKnownNames)
{
    const auto glyphs = symbolGlyphs();
    // Starting at 1 makes an empty table pass without an access, and the strict comparison rejects
    // duplicate names as well as wrong order.
    for (std::size_t i = 1; i < glyphs.size(); ++i)
        EXPECT_LT(glyphs[i - 1].symbol, glyphs[i].symbol);
    EXPECT_EQ(symbolCodepoint("magnifyingglass"), U'\ue8b6');
    EXPECT_EQ(symbolCodepoint("xmark.circle.fill"), U'\ue5c9');
    EXPECT_FALSE(symbolCodepoint("no.such.symbol"));
    EXPECT_FALSE(symbolCodepoint(""));
}

}  // namespace
}  // namespace quillo::design
