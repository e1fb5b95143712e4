/*
 * Checks how SignatureInk turns a picture of a signature into a cropped, transparent PNG in a
 * chosen colour. extractInk is tested on encoded pictures, from bytes to bytes, while trimToInk is
 * called directly on images whose ink pixels are placed by hand. The expected sizes are worked out
 * from the first and last ink pixel and the padding around them. A result without a value means
 * that no ink was found or the picture could not be read.
 */
#include "quillo/storage/SignatureInk.h"

#include "tests/platform/pdf/fixtures/PdfFixtures.h"

#include <gtest/gtest.h>

namespace quillo::storage {
namespace {

// Pixels are 32-bit values with alpha in the top byte, then red, green and blue.
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kNearBlack = 0xFF1A1A1A;

imaging::Image paper(int width, int height, std::uint32_t colour = kWhite)
{
    imaging::Image image(width, height);
    std::fill(image.pixels.begin(), image.pixels.end(), colour);
    return image;
}

// Dereferenced unchecked: encoding these small pictures is taken to succeed.
std::vector<std::uint8_t> png(const imaging::Image& image) { return *imaging::encodePNG(image); }

// A transparent picture with opaque ink at the given pixels.
imaging::Image inkAt(int width, int height, std::initializer_list<std::pair<int, int>> points)
{
    imaging::Image image(width, height, true);
    std::fill(image.pixels.begin(), image.pixels.end(), 0u);
    for (const auto& [x, y] : points)
        image.at(x, y) = 0xFF000000;
    return image;
}

TEST(SignatureInkTest, ABlankSheetHasNoInk)
{
    EXPECT_FALSE(SignatureInk::extractInk(png(paper(300, 200)), graphics::Color::black()));
    EXPECT_FALSE(SignatureInk::extractInk(png(paper(300, 200, 0xFFD8D8D8)), graphics::Color::black()))
        << "light grey paper counts as paper";
    const std::vector<std::uint8_t> garbage = {'n', 'o', 't'};
    EXPECT_FALSE(SignatureInk::extractInk(garbage, graphics::Color::black()));
}

TEST(SignatureInkTest, CropsTheInkWithItsPaddingAndTakesTheInkColour)
{
    // Ink reaching columns 50 to 149 and rows 20 to 59 of a 1000 × 800 photo.
    imaging::Image photo = paper(1000, 800);
    for (int y = 20; y <= 59; ++y)
        for (int x = 50; x <= 149; ++x)
            if (y == 20 || y == 59 || x == 50 || x == 149)
                photo.at(x, y) = kNearBlack;
    const graphics::Color blue = graphics::Color::rgb(0x1E40AF);
    const auto result = SignatureInk::extractInk(png(photo), blue);
    ASSERT_TRUE(result);
    const auto ink = imaging::decode(*result);
    ASSERT_TRUE(ink);
    // The ink spans 149 - 50 = 99 columns and 59 - 20 = 39 rows. With a padding of 4 on either
    // side that gives 99 + 8 = 107 by 39 + 8 = 47.
    EXPECT_EQ(ink->width, 107);
    EXPECT_EQ(ink->height, 47);
    EXPECT_TRUE(ink->hasAlpha);
    // The crop starts at (46, 16): the corner stroke lies 4 pixels in.
    const std::uint32_t corner = ink->at(4, 4);
    EXPECT_GE(corner >> 24, 250u) << "a dark stroke is opaque";
    EXPECT_EQ((corner >> 16) & 0xFF, 0x1Eu);
    EXPECT_EQ((corner >> 8) & 0xFF, 0x40u);
    EXPECT_EQ(corner & 0xFF, 0xAFu);
    // This is (66, 36) in the photo, inside the outline.
    EXPECT_EQ(ink->at(20, 20) >> 24, 0u) << "paper is transparent";
    EXPECT_EQ(ink->at(0, 0) >> 24, 0u);

    // Only the colour's red, green and blue count.
    graphics::Color halfBlue = blue;
    halfBlue.alpha = 0.5;
    // Byte for byte the same PNG, so a half transparent colour must not thin the ink.
    EXPECT_EQ(SignatureInk::extractInk(png(photo), halfBlue), result);
}

TEST(SignatureInkTest, ThePaddingGrowsWithTheInksExtentAndStaysInsideThePicture)
{
    struct Case {
        const char* name;
        int width, minX, maxX;
        int pad, wantX0, wantWidth;
    };
    // The pads fit 3 % of the extent, rounded down, with 4 as the least: 999 gives 29.97, so 29;
    // 167 gives 5.01, so 5; 99 gives 2.97, so 4. At the right edge the crop runs from 96 to the
    // picture's end at 200, so it is 104 wide and not 99 + 8 = 107.
    const Case cases[] = {
        {"dx 1000: pad 30", 1200, 100, 1100, 30, 70, 1060},
        {"dx 999: pad 29", 1200, 100, 1099, 29, 71, 1057},
        {"dx 166: pad 4", 400, 100, 266, 4, 96, 174},
        {"dx 167: pad 5", 400, 100, 267, 5, 95, 177},
        {"near the left edge: from 0, width still dx + 2 pad", 400, 2, 102, 4, 0, 108},
        {"at the right edge: cut at the picture", 200, 100, 199, 4, 96, 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto trimmed = SignatureInk::trimToInk(inkAt(c.width, 100, {{c.minX, 40}, {c.maxX, 50}}));
        ASSERT_TRUE(trimmed);
        EXPECT_EQ(trimmed->width, c.wantWidth);
        // The ink rows are 40 and 50, so the height is 10 + 2 pad unless the picture ends first. A
        // pad of 30 starts at row 10 and gives 70.
        EXPECT_EQ(trimmed->height, std::min(100 - std::max(0, 40 - c.pad), 10 + 2 * c.pad));
        EXPECT_EQ(trimmed->at(c.minX - c.wantX0, 40 - std::max(0, 40 - c.pad)) >> 24, 0xFFu)
            << "the first ink pixel sits at (minX - x0, minY - y0)";
    }
}

TEST(SignatureInkTest, InkInOneRowOrOneColumnOrUnderTheThresholdIsNoInk)
{
    // Two ink pixels are there, but an extent of 0 in one direction is enough to refuse them.
    EXPECT_FALSE(SignatureInk::trimToInk(inkAt(100, 100, {{10, 40}, {80, 40}}))) << "one row";
    EXPECT_FALSE(SignatureInk::trimToInk(inkAt(100, 100, {{10, 10}, {10, 80}}))) << "one column";
    EXPECT_FALSE(SignatureInk::trimToInk(inkAt(100, 100, {})));
    imaging::Image faint = inkAt(100, 100, {});
    faint.at(10, 10) = 0x18000000;  // alpha 24: not above the threshold
    faint.at(80, 80) = 0x18000000;
    EXPECT_FALSE(SignatureInk::trimToInk(faint));
    // The same pixels count once the threshold is 23, as alpha has to be strictly greater than it.
    EXPECT_TRUE(SignatureInk::trimToInk(faint, 23));
}

TEST(SignatureInkTest, APhotoIsTurnedUprightByItsOrientationFirst)
{
    // 240 × 120 as stored, shown 120 × 240 (orientation 6): everything but
    // the green band is ink, so the crop spans the upright picture.
    const auto photo = quillo::test::pdf::makeJPEG(240, 120, 6);
    const auto result = SignatureInk::extractInk(photo, graphics::Color::black());
    ASSERT_TRUE(result);
    const auto ink = imaging::decode(*result);
    ASSERT_TRUE(ink);
    // Together these two show the turn: without it the crop could be at most 120 high.
    EXPECT_LE(ink->width, 120);
    EXPECT_GT(ink->height, 120);
}

}  // namespace
}  // namespace quillo::storage
