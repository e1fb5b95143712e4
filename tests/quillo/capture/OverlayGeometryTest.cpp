/*
 * Checks the arithmetic that lays a detected page outline over a camera preview. Points in the
 * frame run from 0 to 1; they are scaled to video that fills the view and shifted by the part cut
 * off, and taps take the same path backwards.
 */
#include "quillo/capture/OverlayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::capture {
namespace {

TEST(AspectFill, FillsThePhoneViewFromThePortraitVideo)
{
    // Height decides: 844 × 0.75 = 633 is wider than the 390 view, so the surplus is split evenly,
    // (390 − 633) / 2 = −121.5 on the left.
    const auto fill = AspectFill::of(390, 844, 0.75);
    EXPECT_DOUBLE_EQ(fill.contentWidth, 633);
    EXPECT_DOUBLE_EQ(fill.contentHeight, 844);
    EXPECT_DOUBLE_EQ(fill.offsetX, -121.5);
    EXPECT_DOUBLE_EQ(fill.offsetY, 0);
    EXPECT_EQ(fill.toView({0.5, 0.5}), (ViewPoint{195, 422}));
}

TEST(AspectFill, WithoutAnAspectMapsStraightOntoTheView)
{
    const auto fill = AspectFill::of(390, 844, 0);
    EXPECT_EQ(fill.toView({1, 1}), (ViewPoint{390, 844}));
    const DetectedQuad quad{{0, 0}, {1, 0}, {1, 1}, {0, 1}, 1};
    const auto points = mapQuad(quad, fill);
    EXPECT_EQ(points[2], (ViewPoint{390, 844}));
}

TEST(AspectFill, TapsAndOverlayAgree)
{
    const auto fill = AspectFill::of(390, 844, 0.75);
    for (const QuadPoint p : {QuadPoint{0.3, 0.7}, QuadPoint{0.5, 0.5}, QuadPoint{0.9, 0.1}}) {
        const auto back = fill.toFrame(fill.toView(p));
        EXPECT_NEAR(back.x, p.x, 1e-12);
        EXPECT_NEAR(back.y, p.y, 1e-12);
    }
    // The sensor is landscape and turned right to show: the upright top-right
    // corner is the sensor's top-left.
    const auto corner = devicePointOfInterest(fill.toView({1, 0}), fill);
    EXPECT_NEAR(corner.x, 0, 1e-12);
    EXPECT_NEAR(corner.y, 0, 1e-12);
    const auto centre = devicePointOfInterest({195, 422}, fill);
    EXPECT_NEAR(centre.x, 0.5, 1e-12);
    EXPECT_NEAR(centre.y, 0.5, 1e-12);
}

TEST(CornerBrackets, CoverAtMostFortyFivePercentOfAnEdge)
{
    const std::vector<ViewPoint> tiny{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Arms want 16 but may take 45% of the edge: 10 × 0.45 = 4.5 here. On the 100 long edge below
    // the limit is 45, so the full 16 is used.
    const auto marks = cornerBrackets(tiny, 16);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(marks[0][1], (ViewPoint{0, 0}));
    EXPECT_NEAR(marks[0][0].x, 4.5, 1e-12);  // towards the next corner
    EXPECT_NEAR(marks[0][2].y, 4.5, 1e-12);  // towards the previous one
    const std::vector<ViewPoint> large{{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    EXPECT_NEAR(cornerBrackets(large, 16)[1][0].y, 16, 1e-12);
    // Two points make no outline, so there are no brackets.
    EXPECT_TRUE(cornerBrackets({{0, 0}, {1, 1}}, 16).empty());
}

TEST(BoundingRect, SpansThePoints)
{
    EXPECT_EQ(boundingRect({}), ViewRect{});
    // x spans −1 to 5 and y spans 2 to 9, hence a width of 6 and a height of 7.
    EXPECT_EQ(boundingRect({{3, 4}, {-1, 9}, {5, 2}}), (ViewRect{-1, 2, 6, 7}));
}

}  // namespace
}  // namespace quillo::capture
