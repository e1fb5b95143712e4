/*
 * Checks the arithmetic on a detected outline, whose corners are fractions of the picture with y
 * growing downwards. Observations from the vision layer are filtered by area, then outlines are
 * compared with an expected shape, measured against each other and blended. The frame's own aspect
 * enters wherever a shape is judged, because equal fractions of width and height are not equal
 * lengths unless the picture is square.
 */
#include "quillo/capture/DetectedQuad.h"

#include "platform/vision/RectangleDetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillo::capture {
namespace {

// Corners run clockwise from the top left, the order the aggregate expects.
DetectedQuad box(double x, double y, double w, double h, float confidence = 1)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, confidence};
}

vision::RectangleObservation observe(const DetectedQuad& q)
{
    return {{q.topLeft.x, q.topLeft.y}, {q.topRight.x, q.topRight.y}, {q.bottomRight.x, q.bottomRight.y},
            {q.bottomLeft.x, q.bottomLeft.y}, q.confidence};
}

TEST(DetectedQuad, ObservationsAreKeptOnlyInsideTheAreaWindow)
{
    struct Case {
        const char* name;
        DetectedQuad quad;
        bool kept;
    };
    // Both limits are exclusive: 0.25 × 0.24 = 0.06 is refused, while 0.25 × 0.2401 = 0.060025 is
    // kept.
    const Case cases[] = {
        {"a page", box(0.1, 0.1, 0.8, 0.8), true},
        {"6 % is too small", box(0, 0, 0.25, 0.24), false},
        {"just over 6 %", box(0, 0, 0.25, 0.2401), true},
        {"99.95 % fills the frame", box(0, 0, 1, 0.9995), false},
        {"99.9 % exactly is rejected", box(0, 0, 1, 0.999), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto obs = observe(c.quad);
        const auto quad = DetectedQuad::fromObservation(&obs);
        EXPECT_EQ(quad.has_value(), c.kept);
        if (quad) {
            EXPECT_EQ(*quad, c.quad);  // no flip: our vision layer is top-left already
        }
    }
    EXPECT_FALSE(DetectedQuad::fromObservation(nullptr));
}

TEST(DetectedQuad, AreaIsTheSpannedBox)
{
    // The box spans 0.1 to 0.9 both ways, so the area is 0.64, although the slanted outline itself
    // encloses only 0.5. Corners in swapped roles give 0 and not a negative or mirrored area.
    const DetectedQuad skewed{{0.2, 0.1}, {0.9, 0.2}, {0.8, 0.9}, {0.1, 0.8}, 1};
    EXPECT_NEAR(skewed.area(), 0.8 * 0.8, 1e-12);
    const DetectedQuad inverted{{0.9, 0.9}, {0.1, 0.9}, {0.1, 0.1}, {0.9, 0.1}, 1};
    EXPECT_EQ(inverted.area(), 0);
}

TEST(DetectedQuad, MatchesTheExpectedAspectUprightOrTurned)
{
    const double card = 85.6 / 54;
    struct Case {
        const char* name;
        DetectedQuad quad;
        std::optional<double> expected;
        double frameAspect;
        bool want;
    };
    // An outline's aspect is its width over its height times the frame aspect. The turned card has
    // 0.75, or 1.33 on its side, and 1.585 / 1.33 = 1.19 is close enough. Without an expected
    // aspect the minimum area of 0.06 is not applied either, so even an empty quad matches.
    const Case cases[] = {
        {"card upright: 0.75 × 0.5 ÷ 0.25 = 1.5", box(0.25, 0.3, 0.5, 0.25), card, 0.75, true},
        {"card turned: aspect 0.75, deviation 1.19", box(0.25, 0.25, 0.5, 0.5), card, 0.75, true},
        {"far too wide", box(0.05, 0.4, 0.9, 0.1), card, 0.75, false},
        {"no expected aspect accepts a degenerate quad", DetectedQuad{}, std::nullopt, 0.75, true},
        {"frame aspect 0", box(0.25, 0.3, 0.5, 0.25), card, 0, false},
        {"right shape but too small", box(0.45, 0.45, 0.2, 0.1), card, 0.75, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.quad.matches(c.expected, c.frameAspect, 0.06), c.want);
    }
}

TEST(DetectedQuad, CornerDistanceAndInterpolation)
{
    const DetectedQuad a = box(0.1, 0.1, 0.5, 0.5, 0.3f);
    DetectedQuad b = a;
    b.bottomRight = {0.63, 0.64};
    b.confidence = 0.9f;
    // Only one corner moved, by 0.03 and 0.04, which is a distance of 0.05.
    EXPECT_NEAR(a.maxCornerDistance(b), 0.05, 1e-12);
    const DetectedQuad half = a.interpolated(b, 0.5);
    EXPECT_NEAR(half.bottomRight.x, 0.615, 1e-12);
    EXPECT_NEAR(half.bottomRight.y, 0.62, 1e-12);
    // Confidence is taken whole from the target, not blended; halfway would be 0.6.
    EXPECT_EQ(half.confidence, 0.9f);
    EXPECT_EQ(half.topLeft, a.topLeft);
}

TEST(RectangleAspectRange, FollowsTheExamples)
{
    const auto [cardLow, cardHigh] = rectangleAspectRange(85.6 / 54, 0.75);
    // In the 0.75 frame an upright card measures 1.585 / 0.75 = 2.11, or 0.473 as short side over
    // long, and 0.7 of that is 0.331.
    EXPECT_NEAR(cardLow, 0.3312, 1e-3);
    EXPECT_FLOAT_EQ(cardHigh, 1.0f);
    const auto [low, high] = rectangleAspectRange(1, 1);
    EXPECT_FLOAT_EQ(low, 0.7f);
    EXPECT_FLOAT_EQ(high, 1.0f);
    // Extreme shapes must still leave a usable search range, at least 0.05 wide and starting no
    // lower than 0.1.
    for (double e : {0.05, 0.5, 1.0, 3.0, 40.0}) {
        SCOPED_TRACE(e);
        const auto [l, h] = rectangleAspectRange(e, 0.75);
        EXPECT_GE(h - l, 0.05f - 1e-6f);
        EXPECT_GE(l, 0.1f);
    }
}

}  // namespace
}  // namespace quillo::capture
