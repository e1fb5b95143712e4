/*
 * Checks how ink strokes and the drawings that hold them behave, in geometry, in rendered pixels
 * and in ownership. Strokes are built by one small helper and appended to a Drawing, where the
 * order of appending is the order of painting: an eraser acts on earlier ink and leaves later ink
 * alone. The pixel tests render a rectangle of the drawing and read alpha back at chosen points,
 * so they depend on where each stroke's edges fall.
 */
#include "platform/ink/InkDrawing.h"

#include "platform/imaging/Image.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::ink {
namespace {

using graphics::Color;
using graphics::Point;
using graphics::Rect;

const Color kRed{1, 0, 0, 1};

Stroke stroke(InkType type, double width, std::vector<Point> points, Color color = kRed)
{
    return {{type, color, width}, std::move(points)};
}

// Alpha sits in the top eight bits of a pixel, so the shift leaves 0 for clear and 255 for opaque.
std::uint8_t alphaAt(const imaging::Image& image, int x, int y) { return image.at(x, y) >> 24; }

TEST(InkDrawingTest, RenderBoundsReachAsFarAsTheTip)
{
    struct Case {
        const char* name;
        Stroke stroke;
        // In the first case half of width 4 is 2, so the span 10..30 by 20..25 grows to x 8, y 18,
        // 24 wide and 9 high. The marker's half width of 1 becomes sqrt(2), the distance from a
        // square tip's centre to its corner.
        Rect want;
    } cases[] = {
        {"a pen reaches half its width", stroke(InkType::pen, 4, {{10, 20}, {30, 25}}), {8, 18, 24, 9}},
        {"a marker's square tip reaches its corners", stroke(InkType::marker, 2, {{0, 0}, {10, 0}}),
         {-std::sqrt(2.0), -std::sqrt(2.0), 10 + 2 * std::sqrt(2.0), 2 * std::sqrt(2.0)}},
        {"a single point is a dot", stroke(InkType::pen, 6, {{5, 5}}), {2, 2, 6, 6}},
        {"no points, no bounds", stroke(InkType::pen, 6, {}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = c.stroke.renderBounds();
        EXPECT_NEAR(r.x, c.want.x, 1e-9);
        EXPECT_NEAR(r.y, c.want.y, 1e-9);
        EXPECT_NEAR(r.width, c.want.width, 1e-9);
        EXPECT_NEAR(r.height, c.want.height, 1e-9);
    }
}

TEST(InkDrawingTest, ErasersAddNothingToTheDrawingsBounds)
{
    Drawing drawing;
    drawing.append(stroke(InkType::pen, 2, {{10, 10}, {20, 10}}));
    drawing.append(stroke(InkType::eraser, 40, {{100, 100}, {200, 200}}));
    // The pen's half width of 1 gives this box by itself; the eraser, had it counted, would have
    // stretched it past 200.
    EXPECT_EQ(drawing.bounds(), (Rect{9, 9, 12, 2}));

    Drawing erasersOnly;
    erasersOnly.append(stroke(InkType::eraser, 40, {{0, 0}}));
    EXPECT_TRUE(erasersOnly.bounds().isEmpty());
}

TEST(InkDrawingTest, TheEraserClearsPixelsAndKeepsTheStrokes)
{
    Drawing drawing;
    drawing.append(stroke(InkType::pen, 10, {{0, 50}, {100, 50}}));
    // The eraser covers x 40 to 60 and the pen y 45 to 55, so they overlap around (50, 50) but not
    // at (20, 50).
    drawing.append(stroke(InkType::eraser, 20, {{50, 0}, {50, 100}}));
    const auto image = drawing.image({0, 0, 100, 100}, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(alphaAt(*image, 50, 50), 0) << "ink under the eraser is gone";
    EXPECT_EQ(alphaAt(*image, 20, 50), 255) << "ink beside it stays";
    EXPECT_EQ(alphaAt(*image, 20, 20), 0) << "paper stays clear";
    EXPECT_EQ(drawing.size(), 2u);
    EXPECT_EQ(drawing.strokes()[0]->points.size(), 2u) << "the pen stroke itself is whole";

    // Ink drawn after the eraser passed is not erased.
    drawing.append(stroke(InkType::pen, 10, {{50, 0}, {50, 100}}));
    EXPECT_EQ(alphaAt(*drawing.image({0, 0, 100, 100}, 1), 50, 50), 255);
}

TEST(InkDrawingTest, AMarkerKeepsOneToneWhereItCrossesItself)
{
    Drawing drawing;
    // The path passes (50, 50) on its first and last segments but (20, 50) only once. Blending
    // each pass separately would give 1 - 0.6 * 0.6 = 0.64 at the crossing instead of 0.4.
    drawing.append(stroke(InkType::marker, 10, {{0, 50}, {100, 50}, {50, 0}, {50, 100}}, {1, 0, 0, 0.4}));
    const auto image = drawing.image({0, 0, 100, 100}, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(alphaAt(*image, 50, 50), alphaAt(*image, 20, 50));
    EXPECT_NEAR(alphaAt(*image, 20, 50), 0.4 * 255, 2);
}

TEST(InkDrawingTest, PicturesCoverTheRectangleAtTheScale)
{
    Drawing drawing;
    drawing.append(stroke(InkType::pen, 4, {{10, 10}, {40, 10}}));
    const auto image = drawing.image({5, 5, 40.5, 10}, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 81);
    EXPECT_EQ(image->height, 20);
    EXPECT_TRUE(image->hasAlpha);
    // Pixels map back by halving and adding the origin: (20 / 2 + 5, 10 / 2 + 5).
    EXPECT_EQ(alphaAt(*image, 20, 10), 255) << "(15, 10) in the drawing";
    EXPECT_EQ(alphaAt(*image, 20, 1), 0);

    const auto png = drawing.pngData({5, 5, 40.5, 10}, 2);
    ASSERT_TRUE(png);
    const auto decoded = imaging::decode(*png);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 81);
    EXPECT_FALSE(drawing.image({0, 0, 0, 10}, 2)) << "no area, no picture";
}

TEST(InkDrawingTest, CopiesShareStrokesAndChosenStrokesKeepTheirOrder)
{
    Drawing drawing;
    for (int i = 0; i < 4; ++i)
        drawing.append(stroke(InkType::pen, 1, {{double(i), 0}}));
    const Drawing copy = drawing;
    EXPECT_EQ(copy.strokes()[2].get(), drawing.strokes()[2].get());
    EXPECT_EQ(copy, drawing);

    // Indices come unsorted and with a repeat; the subset holds strokes 1 and 3, once each, in
    // drawing order.
    const std::size_t chosen[] = {3, 1, 1};
    const Drawing part = drawing.subset(chosen);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part.strokes()[0].get(), drawing.strokes()[1].get());
    EXPECT_EQ(part.strokes()[1].get(), drawing.strokes()[3].get());

    EXPECT_TRUE(drawing.removeLastStroke());
    EXPECT_EQ(drawing.size(), 3u);
    EXPECT_EQ(copy.size(), 4u) << "the copy is not touched";
    Drawing empty;
    EXPECT_FALSE(empty.removeLastStroke());
}

}  // namespace
}  // namespace quillo::ink
