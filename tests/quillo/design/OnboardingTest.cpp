/*
 * Pins the fixed data and the small calculations behind the onboarding: the table of sheets, the
 * starting page, the layout scale, the lean of the cards and the geometry of the figures. These
 * are plain function calls without a model, a clock or a window, so the expected numbers can be
 * worked out by hand.
 */
#include "quillo/design/Onboarding.h"

#include <gtest/gtest.h>

namespace quillo::design::onboarding {
namespace {

TEST(OnboardingSheetsTest, TableHasFourSheetsAndOneStamp)
{
    const auto table = sheets();
    // Stops the test on a wrong size, because the lines below index the table directly.
    ASSERT_EQ(table.size(), 4u);
    const Figure figures[] = {Figure::scan, Figure::edit, Figure::convert, Figure::phone};
    for (std::size_t k = 0; k < table.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table[k].figure, figures[k]);
        // Keys count from one and the table from zero: index 0 has the key
        // "onboarding.sheet1.title", and points[2] ends in point3.
        EXPECT_EQ(table[k].title.key, "onboarding.sheet" + std::to_string(k + 1) + ".title");
        EXPECT_EQ(table[k].points[2].key, "onboarding.sheet" + std::to_string(k + 1) + ".point3");
        // The third sheet alone carries a stamp.
        EXPECT_EQ(table[k].stamp.has_value(), k == 2);
    }
    EXPECT_EQ(table[2].stamp->english, "NEW");
    EXPECT_EQ(table[0].title.english, "Scan like it's paper.");
    EXPECT_EQ(table[3].points[2].english, "Free to scan, forever");
}

TEST(OnboardingSheetsTest, StoredPageIsClamped)
{
    struct Case {
        const char* name;
        std::optional<long long> stored;
        int want;
    };
    // The huge value shows that the limit applies before any narrowing: 1LL << 40 cut to 32 bits
    // would be 0, giving the first page where the last is wanted.
    const Case cases[] = {
        {"absent", std::nullopt, 0}, {"2", 2, 2}, {"9", 9, 3}, {"-3", -3, 0}, {"huge", 1LL << 40, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(initialPage(c.stored), c.want);
    }
}

TEST(OnboardingSheetsTest, ScaleFollowsTheWidthWithinBounds)
{
    struct Case {
        double width;
        double want;
    };
    // The scale is width / 340, held within 0.85 and 1.4: 374 gives 1.1, while 200 would give
    // about 0.59 and is raised. 289 and 476 are the widths at which the two bounds are just met.
    const Case cases[] = {{200, 0.85}, {289, 0.85}, {340, 1}, {476, 1.4}, {600, 1.4}, {374, 1.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_NEAR(scale(c.width), c.want, 1e-12);
    }
}

TEST(OnboardingSheetsTest, CardsLeanInTurn)
{
    // Even indexes lean one way and odd ones the other, by slightly different angles.
    EXPECT_DOUBLE_EQ(cardRotation(0), -0.6);
    EXPECT_DOUBLE_EQ(cardRotation(1), 0.5);
    EXPECT_DOUBLE_EQ(cardRotation(2), -0.6);
    EXPECT_DOUBLE_EQ(cardRotation(3), 0.5);
}

TEST(OnboardingFiguresTest, ScanBarsAndTileColours)
{
    EXPECT_EQ(scanBarWidths(), (std::array<double, 6>{40, 56, 48, 64, 56, 48}));
    EXPECT_EQ(tileLetterColor("W"), (Rgba{43, 87, 154}));
    EXPECT_EQ(tileLetterColor("X"), (Rgba{33, 115, 70}));
    EXPECT_EQ(tileLetterColor("P"), (Rgba{210, 71, 38}));
}

TEST(OnboardingFiguresTest, BracketsReachSixBeyondTheSheet)
{
    const Brackets at1 = cornerBrackets({96, 124}, 1);
    // Six on either side: 96 + 12 = 108 wide and 124 + 12 = 136 high.
    EXPECT_DOUBLE_EQ(at1.box.width, 108);
    EXPECT_DOUBLE_EQ(at1.box.height, 136);
    const auto& e = at1.path.elements();
    // Four brackets of three points each, clockwise from the top leading one. The middle point of
    // each is its corner, at indexes 1, 4, 7 and 10.
    ASSERT_EQ(e.size(), 12u);
    // Top leading: down the leading arm, then along the top.
    EXPECT_EQ(e[0].to, (Point{0, 14}));
    EXPECT_EQ(e[1].to, (Point{0, 0}));
    EXPECT_EQ(e[2].to, (Point{14, 0}));
    // Top trailing: the corner point is the box's top trailing corner.
    EXPECT_EQ(e[4].to, (Point{108, 0}));
    EXPECT_EQ(e[5].to, (Point{108, 14}));
    // Bottom trailing and bottom leading corners.
    EXPECT_EQ(e[7].to, (Point{108, 136}));
    EXPECT_EQ(e[10].to, (Point{0, 136}));
    // The last arm ends 14 above the bottom edge, at 136 - 14 = 122.
    EXPECT_EQ(e[11].to, (Point{0, 136 - 14}));

    // At 1.4 every length grows by 40 %.
    const Brackets at14 = cornerBrackets({96 * 1.4, 124 * 1.4}, 1.4);
    EXPECT_NEAR(at14.box.width, 108 * 1.4, 1e-9);
    EXPECT_NEAR(at14.path.elements()[2].to.x, 14 * 1.4, 1e-9);
}

TEST(OnboardingFiguresTest, MarkSizesItselfFromTheSmallerSide)
{
    const MarkMetrics square = markMetrics({30, 30});
    EXPECT_DOUBLE_EQ(square.side, 30);
    // Both follow from the side: 30 * 0.53 = 15.9 for the font and 30 * 0.22 = 6.6 for the corner.
    EXPECT_NEAR(square.fontSize, 15.9, 1e-12);
    EXPECT_NEAR(square.cornerRadius, 6.6, 1e-12);
    EXPECT_DOUBLE_EQ(markMetrics({30, 44}).side, 30);
}

}  // namespace
}  // namespace quillo::design::onboarding
