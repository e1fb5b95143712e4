/*
 * Checks how ink and paper colours are read from a rendered page, and when a line's ink counts as
 * dark. Small pictures are built from filled rectangles, and boxes are written in pixels but
 * handed over as fractions of the picture, the unit the sampler takes. Expected colours are exact
 * where one fill wins and a range where two shades are averaged.
 */
#include "quillo/pdf/text/ColourSampler.h"

#include "quillo/pdf/text/FoundTextLine.h"

#include <gtest/gtest.h>

namespace quillo::pdf {
namespace {

// A white picture of w × h pixels with rectangles filled in.
struct Fill {
    int x0, y0, x1, y1;  // inclusive
    std::uint32_t rgb;
};

imaging::Image picture(int w, int h, std::initializer_list<Fill> fills)
{
    imaging::Image image(w, h);
    for (auto& p : image.pixels)
        p = 0xFFFFFFFF;
    // Fills are painted in order and a later one covers an earlier one, so text has to be listed
    // after its paper.
    for (const Fill& f : fills)
        for (int y = f.y0; y <= f.y1; ++y)
            for (int x = f.x0; x <= f.x1; ++x)
                image.at(x, y) = 0xFF000000 | f.rgb;
    return image;
}

graphics::Rect box(int x0, int y0, int x1, int y1, int w = 200, int h = 100)
{
    // box(40, 40, 120, 50) on 200 × 100 becomes {0.2, 0.4, 0.4, 0.1}; w and h must match the
    // picture being sampled.
    return {double(x0) / w, double(y0) / h, double(x1 - x0) / w, double(y1 - y0) / h};
}

TEST(ColourSamplerTest, InkIsTheDarkestVisitedPixel)
{
    // Grey "text" with one black stroke on an even column and row.
    const ColourSampler sampler(picture(200, 100, {{40, 40, 120, 50, 0x777777}, {60, 42, 61, 43, 0x000000}}));
    EXPECT_EQ(sampler.textHex(box(40, 40, 120, 50)), 0x000000u);
    // Starts to the right of the stroke in columns 60 and 61, so grey is the darkest colour left.
    EXPECT_EQ(sampler.textHex(box(70, 40, 120, 50)), 0x777777u);
    EXPECT_EQ(sampler.textHex(box(130, 10, 150, 20)), 0xFFFFFFu) << "blank paper is its own darkest pixel";
}

TEST(ColourSamplerTest, ABoxWithinOnePixelColumnOrRowHasTheDefaultInk)
{
    const ColourSampler sampler(picture(200, 100, {{0, 0, 199, 99, 0x000000}}));
    // The picture is black all over, so 0x111111 can only be the default. The width is 0.001 × 200
    // = 0.2 of a column; the next box is 0.1 of a row high.
    EXPECT_EQ(sampler.textHex({0.5, 0.2, 0.001, 0.5}), 0x111111u);
    EXPECT_EQ(sampler.textHex({0.2, 0.5, 0.5, 0.001}), 0x111111u);
    EXPECT_EQ(sampler.textHex({2, 2, 0.1, 0.1}), 0x111111u) << "off the picture";
}

TEST(ColourSamplerTest, PaperIsTheMostCommonColourAroundTheBox)
{
    // Black text on a pale yellow band across white paper.
    const ColourSampler yellow(picture(200, 100, {{0, 30, 199, 70, 0xFFF4B0}, {50, 45, 150, 55, 0x101010}}));
    EXPECT_EQ(yellow.backgroundHex(box(50, 45, 150, 55)), 0xFFF4B0u);
    EXPECT_EQ(yellow.textHex(box(50, 45, 150, 55)), 0x101010u);

    // Colours of one bucket are averaged: 0xF0 and 0xF6 share the 5-bit bucket 0x1E.
    const ColourSampler mixed(picture(200, 100, {{0, 0, 199, 49, 0xF0F0F0}, {0, 50, 199, 99, 0xF6F6F6}, {50, 45, 150, 55, 0}}));
    // The shades meet at row 50, inside the box, so the paper is 0xF0 above it and 0xF6 below. The
    // mix depends on how many pixels of each are visited, hence a range.
    const std::uint32_t paper = mixed.backgroundHex(box(50, 45, 150, 55));
    EXPECT_GE(paper & 0xFF, 0xF0u);
    EXPECT_LE(paper & 0xFF, 0xF6u);
    EXPECT_EQ(paper >> 16, paper & 0xFF);
}

TEST(ColourSamplerTest, BandsAtThePageEdgesStayOnThePage)
{
    const ColourSampler sampler(picture(200, 100, {{0, 0, 199, 9, 0x2050A0}, {0, 90, 199, 99, 0x20A050}}));
    EXPECT_EQ(sampler.backgroundHex(box(10, 0, 190, 4)), 0x2050A0u) << "the upper band starts at 0";
    EXPECT_EQ(sampler.backgroundHex(box(10, 96, 190, 100)), 0x20A050u) << "the lower band ends at 1";
    EXPECT_EQ(sampler.backgroundHex({3, 3, 0.1, 0.1}), 0xFFFFFFu) << "no pixel visited";
}

TEST(ColourSamplerTest, OnlyPicturesDecode)
{
    EXPECT_FALSE(ColourSampler::fromPNG(std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}));
    const auto png = imaging::encodePNG(picture(8, 8, {{0, 0, 3, 3, 0x123456}}));
    const auto sampler = ColourSampler::fromPNG(*png);
    ASSERT_TRUE(sampler);
    EXPECT_EQ(sampler->textHex({0, 0, 1, 1}), 0x123456u);
}

TEST(FoundTextLineTest, DarkTextIsBelow400)
{
    struct Case {
        std::uint32_t ink;
        bool dark;
    };
    // The three channels are summed: 3 × 0x85 is 399 and dark, 3 × 0x86 is 402 and not. Red sums
    // to 255, yellow to 510.
    for (const Case c : {Case{0x808080, true}, Case{0x858585, true}, Case{0x868686, false}, Case{0x000000, true},
                         Case{0xFF0000, true}, Case{0xFFFF00, false}}) {
        SCOPED_TRACE(c.ink);
        FoundTextLine line;
        line.colorHex = c.ink;
        EXPECT_EQ(line.isDarkText(), c.dark);
    }
}

}  // namespace
}  // namespace quillo::pdf
