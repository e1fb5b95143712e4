/*
 * Feeds hand-made quads to a QuadStabilityTracker frame by frame and checks when it calls the
 * document steady. The patience setting fixes how many steady frames are needed; update() smooths
 * the quad and counts, a missing quad clears everything, and reset() also reads the setting again.
 * Expected positions are worked out from the smoothing factor, so changing that factor or the
 * drift tolerance breaks these numbers.
 */
#include "quillo/capture/QuadStabilityTracker.h"

#include <gtest/gtest.h>

namespace quillo::capture {
namespace {

DetectedQuad page(double dx = 0)
{
    return {{0.2 + dx, 0.2}, {0.8 + dx, 0.2}, {0.8 + dx, 0.8}, {0.2 + dx, 0.8}, 0.9f};
}

QuadStabilityTracker tracker(const char* patience)
{
    // The closure holds its own string, so the tracker does not depend on the pointer passed in.
    return QuadStabilityTracker([p = std::string(patience)] { return p; });
}

TEST(Patience, ReadsTheThreeSettingsExactly)
{
    struct Case {
        const char* text;
        int required;
        int arming;
    };
    // Matching is exact: an empty text and "Snappy" with a capital both fall back to the balanced
    // counts.
    const Case cases[] = {{"snappy", 5, 3}, {"balanced", 7, 6}, {"relaxed", 10, 9}, {"", 7, 6}, {"Snappy", 7, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = tracker(c.text);
        EXPECT_EQ(t.framesRequired(), c.required);
        EXPECT_EQ(t.armingFrames(), c.arming);
    }
}

TEST(QuadStabilityTracker, TheFirstQuadIsTakenAsItIs)
{
    auto t = tracker("balanced");
    t.update(page());
    EXPECT_EQ(t.smoothed(), page());
    EXPECT_EQ(t.steadyFrames(), 1);
    EXPECT_EQ(t.framesSeen(), 1);
    // Progress is steady frames over required frames, here 1 of 7.
    EXPECT_NEAR(t.progress(), 1.0 / 7, 1e-12);
    EXPECT_FALSE(t.isReady());
}

TEST(QuadStabilityTracker, BecomesReadyAfterThePatienceCounts)
{
    for (const auto& [name, count] : {std::pair{"snappy", 5}, std::pair{"balanced", 7}, std::pair{"relaxed", 10}}) {
        SCOPED_TRACE(name);
        auto t = tracker(name);
        for (int i = 1; i < count; ++i) {
            t.update(page());
            EXPECT_FALSE(t.isReady());
        }
        t.update(page());
        EXPECT_TRUE(t.isReady());
    }
}

TEST(QuadStabilityTracker, SnappyIsArmedBeforeItIsSteady)
{
    auto t = tracker("snappy");
    for (int i = 0; i < 3; ++i)
        t.update(page());
    EXPECT_NEAR(t.progress(), 0.6, 1e-12);
    // Still the factor of an unready tracker: halfway towards the new quad.
    t.update(page(0.01));
    // The corner moves from 0.2 towards 0.21 by a factor of 0.5, giving 0.205.
    EXPECT_NEAR(t.smoothed()->topLeft.x, 0.205, 1e-12);
}

TEST(QuadStabilityTracker, DriftAtTheToleranceKeepsTheRunAndBeyondRestartsIt)
{
    auto t = tracker("balanced");
    DetectedQuad base = page();
    base.topLeft.x = 0;  // so that a move of 0.02 is exactly 0.02
    t.update(base);
    DetectedQuad moved = base;
    moved.topLeft.x = 0.02;
    t.update(moved);
    EXPECT_EQ(t.steadyFrames(), 2);
    // Drift is measured from the smoothed quad, not the last one fed in. The smoothed corner is
    // halfway at 0.01, so this one lies at 0.0301: 0.0201 from the smoothed corner, but only
    // 0.0101 from the previous input, which would have passed.
    DetectedQuad far = *t.smoothed();
    far.topLeft.x += 0.0201;
    t.update(far);
    EXPECT_EQ(t.steadyFrames(), 1);
    // A restart sets the steady count back to 1 but goes on counting the frames seen.
    EXPECT_EQ(t.framesSeen(), 3);
    EXPECT_NEAR(t.progress(), 1.0 / 7, 1e-12);
}

TEST(QuadStabilityTracker, NoDocumentEmptiesIt)
{
    auto t = tracker("balanced");
    for (int i = 0; i < 4; ++i)
        t.update(page());
    t.update(std::nullopt);
    EXPECT_FALSE(t.smoothed());
    EXPECT_EQ(t.steadyFrames(), 0);
    EXPECT_EQ(t.framesSeen(), 0);
    EXPECT_EQ(t.progress(), 0);
}

TEST(QuadStabilityTracker, OnceReadyItFollowsMoreSlowly)
{
    auto t = tracker("snappy");
    for (int i = 0; i < 5; ++i)
        t.update(page());
    ASSERT_TRUE(t.isReady());
    t.update(page(0.01));
    // Once ready the factor drops to 0.2: 0.2 + 0.2 × 0.01 = 0.202.
    EXPECT_NEAR(t.smoothed()->topLeft.x, 0.202, 1e-12);
}

TEST(QuadStabilityTracker, ResetRereadsTheSetting)
{
    std::string setting = "relaxed";
    // Captured by reference, so the later assignment is visible to the tracker as soon as it asks
    // again.
    QuadStabilityTracker t([&] { return setting; });
    EXPECT_EQ(t.framesRequired(), 10);
    setting = "snappy";
    t.update(page());
    EXPECT_EQ(t.framesRequired(), 10);  // only a reset reads it
    t.reset();
    EXPECT_EQ(t.framesRequired(), 5);
    EXPECT_EQ(t.armingFrames(), 3);
    EXPECT_FALSE(t.smoothed());
    EXPECT_EQ(t.driftTolerance(), 0.02);
}

}  // namespace
}  // namespace quillo::capture
