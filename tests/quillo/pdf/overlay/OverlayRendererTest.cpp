/*
 * Renders overlay items and judges the result by its pixels. Most checks build an item with a
 * small helper, pass it through render to get a bitmap, then read single pixels or the bounding
 * box of everything not white. Tolerances leave room for anti-aliased edges and differences
 * between fonts. The last test draws into a PDF instead and reads the words back with pdftotext.
 */
#include "quillo/pdf/overlay/OverlayRenderer.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quillo::pdf {
namespace {

using foundation::Uuid;
using graphics::Size;

// The bitmap has the size of the page, so one point is one pixel. Fractions are therefore written
// as points / 600 across and points / 800 down, and line widths as points / 600, the shorter side.
constexpr Size kPage{600, 800};

struct RGB {
    int r, g, b;
};

// Unpacks red, green and blue from the packed value and drops the top byte.
RGB pixel(const imaging::Image& image, int x, int y)
{
    const std::uint32_t p = image.at(x, y);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

void expectNear(RGB got, RGB want, int tolerance = 3)
{
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

// The limit of 250 lets a very faint anti-aliased fringe count as paper, so it does not widen the
// measured box.
bool isWhite(RGB p) { return p.r > 250 && p.g > 250 && p.b > 250; }

// The box of the pixels that are not white, or nothing on a blank picture.
struct Ink {
    // The box starts inside out, so the first inked pixel sets all four sides. If none is found
    // maxX stays −1, which any() tests; the midpoints mean nothing in that case.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool any() const { return maxX >= 0; }
    double midX() const { return (minX + maxX) / 2.0; }
    double midY() const { return (minY + maxY) / 2.0; }
};

// Both ends of the window are inclusive, and a negative x1 or y1 stands for the last column or
// row.
Ink inkOf(const imaging::Image& image, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    if (x1 < 0) x1 = image.width - 1;
    if (y1 < 0) y1 = image.height - 1;
    Ink ink;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (!isWhite(pixel(image, x, y))) {
                ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
            }
    return ink;
}

imaging::Image render(const std::vector<OverlayItem>& items, Size page = kPage)
{
    graphics::BitmapContext context(int(page.width), int(page.height));
    OverlayRenderer::draw(items, context.canvas(), page);
    // Since the check sits in the helper, every test that renders through it also proves that the
    // canvas transform is the identity again after drawing.
    EXPECT_EQ(context.canvas().currentTransform(), graphics::AffineTransform{}) << "the state leaked";
    return context.image();
}

// Both flags are off and the role is absent, so a test that needs an annotation has to set these
// afterwards.
OverlayItem item(OverlayItem::Kind kind, graphics::Point center, Size size, double rotation = 0)
{
    return {Uuid::random(), std::move(kind), center, size, rotation, false, false, std::nullopt};
}

// The default place is 200 × 100 points around (300, 400), that is x from 200 to 400 and y from
// 350 to 450. The pixel positions in the tests below rest on these numbers.
OverlayItem shape(OverlayItem::ShapeStyle::Form form, std::uint32_t colour, bool filled, double lineWidth,
                  graphics::Point center = {0.5, 0.5}, Size size = {1.0 / 3, 0.125}, double opacity = 1)
{
    return item(OverlayItem::Shape{{form, colour, opacity, lineWidth, filled}}, center, size);
}

// Also shows that a fresh bitmap counts as blank, which the ink measurements rely on.
TEST(OverlayRendererTest, EmptyListDrawsNothing)
{
    EXPECT_FALSE(inkOf(render({})).any());
}

TEST(OverlayRendererTest, FilledRectangleIsInsetByHalfItsLineWidth)
{
    // 200 × 100 points around (300, 400), line width 4: filled over 202…398 × 352…448.
    const auto image = render({shape(OverlayItem::ShapeStyle::Form::rectangle, 0xFF0000, true, 4.0 / 600)});
    expectNear(pixel(image, 300, 400), {255, 0, 0});
    expectNear(pixel(image, 203, 353), {255, 0, 0});
    // x = 200 is inside the item's frame but outside the fill, which starts 4 / 2 = 2 points
    // further in.
    EXPECT_TRUE(isWhite(pixel(image, 200, 400)));
    EXPECT_TRUE(isWhite(pixel(image, 300, 350)));
    const Ink ink = inkOf(image);
    EXPECT_EQ(ink.minX, 202);
    // Pixel n covers n to n + 1, so a fill that ends at 398 has 397 as its last column; 447
    // follows from 448 in the same way.
    EXPECT_EQ(ink.maxX, 397);
    EXPECT_EQ(ink.minY, 352);
    EXPECT_EQ(ink.maxY, 447);
}

TEST(OverlayRendererTest, OutlinedShapesStayInsideTheirRectangle)
{
    using Form = OverlayItem::ShapeStyle::Form;
    for (const Form form : {Form::rectangle, Form::ellipse}) {
        SCOPED_TRACE(std::string(OverlayItem::ShapeStyle::rawValue(form)));
        const auto image = render({shape(form, 0x0000FF, false, 10.0 / 600)});
        EXPECT_TRUE(isWhite(pixel(image, 300, 400))) << "an outline is not filled";
        const Ink ink = inkOf(image);
        // A stroke spreads half its width to each side of its path, so a 10-point outline stays in
        // the frame only if the path lies 5 points inside it. The top band then covers y from 350
        // to 360.
        EXPECT_GE(ink.minX, 200);
        EXPECT_LE(ink.maxX, 400);
        EXPECT_GE(ink.minY, 350);
        EXPECT_LE(ink.maxY, 450);
        expectNear(pixel(image, 300, 355), {0, 0, 255});  // on the top edge
        if (form == Form::ellipse)
            EXPECT_TRUE(isWhite(pixel(image, 203, 353))) << "the ellipse leaves the corners";
        else
            expectNear(pixel(image, 203, 353), {0, 0, 255});
    }
}

TEST(OverlayRendererTest, ZeroLineWidthStrokesHalfAPoint)
{
    const auto image = render({shape(OverlayItem::ShapeStyle::Form::line, 0x000000, false, 0)});
    const Ink ink = inkOf(image);
    ASSERT_TRUE(ink.any());
    // A thin line on a pixel boundary tints the rows on both sides of it, so two rows are allowed.
    EXPECT_LE(ink.maxY - ink.minY, 1);
    EXPECT_NEAR(ink.minX, 200, 1);
}

TEST(OverlayRendererTest, OpacityIsTheAlphaOfTheColour)
{
    const auto image = render({shape(OverlayItem::ShapeStyle::Form::rectangle, 0x0000FF, true, 0, {0.5, 0.5},
                                     {1.0 / 3, 0.125}, 0.5)});
    // Half of the blue over white paper leaves 255 × 0.5, about 128, in red and green, while blue
    // stays at 255.
    expectNear(pixel(image, 300, 400), {128, 128, 255}, 2);
}

TEST(OverlayRendererTest, BitsAboveTheColourAreIgnored)
{
    // The top byte is 0xFF here. Only the low 24 bits, 0x00FF00, may count, so the result is plain
    // green.
    const auto image = render({shape(OverlayItem::ShapeStyle::Form::rectangle, 0xFF00FF00u, true, 0)});
    expectNear(pixel(image, 300, 400), {0, 255, 0});
}

TEST(OverlayRendererTest, HighlightMultipliesAtMostAt045)
{
    struct Case {
        const char* name;
        double opacity;
        double alpha;
    };
    // The alpha used is the smaller of the opacity and 0.45, so one row lies above the limit and
    // one below it.
    for (const Case c : {Case{"opacity 1 draws at 0.45", 1, 0.45}, Case{"opacity 0.3 draws at 0.3", 0.3, 0.3}}) {
        SCOPED_TRACE(c.name);
        // Yellow over a grey square: multiply darkens the blue channel only.
        const auto grey = shape(OverlayItem::ShapeStyle::Form::rectangle, 0x808080, true, 0);
        // The mark is given a line width of 60 points and no fill. Neither may matter: a highlight
        // covers its whole frame.
        const auto mark = shape(OverlayItem::ShapeStyle::Form::highlight, 0xFFFF00, false, 0.1, {0.5, 0.5},
                                {1.0 / 3, 0.125}, c.opacity);
        const auto image = render({grey, mark});
        const RGB over = pixel(image, 300, 400);
        EXPECT_NEAR(over.r, 128, 2);
        // Yellow has no blue, so multiplying removes the blue share covered by the alpha: 128 ×
        // 0.55 is about 70 at full opacity. Red is multiplied by one and stays at 128.
        EXPECT_NEAR(over.b, 128 * (1 - c.alpha), 2);
        // Over white paper the same mark is a pale yellow, not a stroke.
        const auto alone = render({mark});
        EXPECT_NEAR(pixel(alone, 300, 400).b, 255 * (1 - c.alpha), 2);
        // This pixel is one point from the corner, so even a small inset would leave it white.
        EXPECT_NEAR(pixel(alone, 201, 351).b, 255 * (1 - c.alpha), 2) << "filled to the edge, no inset";
    }
}

TEST(OverlayRendererTest, ArrowHeadIsFilledAndSizedByTheRules)
{
    // 100 points wide around (300, 400); line width 2: a head 18 long, 9.9 half high.
    const auto image = render({shape(OverlayItem::ShapeStyle::Form::arrow, 0x000000, false, 2.0 / 600, {0.5, 0.5},
                                     {100.0 / 600, 40.0 / 800})});
    // The arrow spans x from 250 to 350 with its tip on the right. Ten points behind the tip the
    // head is still 9.9 × 10 / 18 = 5.5 points high on each side of the centre.
    expectNear(pixel(image, 340, 400), {0, 0, 0}, 30);  // inside the head
    const Ink head = inkOf(image, 330, 380, 349, 420);
    EXPECT_NEAR(head.minY, 400 - 9.9, 1.5);
    EXPECT_NEAR(head.maxY, 400 + 9.9, 1.5);
    // The window ends at y = 397, above the 2-point shaft around 400, so only the head can leave
    // ink in it. Its back edge is at 350 − 18 = 332.
    EXPECT_NEAR(inkOf(image, 250, 385, 349, 397).minX, 332, 2) << "the head starts 18 points before the tip";
    EXPECT_TRUE(isWhite(pixel(image, 320, 392))) << "the shaft is thin";
    // Line width 10: the head is 30 long.
    const auto wide = render({shape(OverlayItem::ShapeStyle::Form::arrow, 0x000000, false, 10.0 / 600, {0.5, 0.5},
                                    {100.0 / 600, 80.0 / 800})});
    const Ink wideHead = inkOf(wide, 250, 380, 349, 386);  // above the 10-point shaft: only the head reaches
    // The back edge is now at 350 − 30 = 320. A line five times as wide does not give a head five
    // times as long.
    EXPECT_NEAR(wideHead.minX, 320, 2);
}

TEST(OverlayRendererTest, RotationTurnsTheItemAboutItsCentreAndDoesNotLeak)
{
    const auto turned = shape(OverlayItem::ShapeStyle::Form::rectangle, 0xFF0000, true, 0, {0.5, 0.5},
                              {200.0 / 600, 100.0 / 800});
    auto rotated = turned;
    rotated.rotation = 90;
    // This item is drawn after the rotated one, so a rotation left on the canvas would turn or
    // move it.
    const auto next = shape(OverlayItem::ShapeStyle::Form::rectangle, 0x0000FF, true, 0, {0.5, 0.1},
                            {200.0 / 600, 20.0 / 800});
    const auto image = render({rotated, next});
    // The red item covers y from 300 to 500 once turned and the blue one stays near y = 80, so a
    // split at 200 measures each alone. A quarter turn swaps 200 × 100 into 100 × 200 around the
    // same centre.
    const Ink red = inkOf(image, 0, 200, 599, 799);
    EXPECT_NEAR(red.maxX - red.minX + 1, 100, 1);
    EXPECT_NEAR(red.maxY - red.minY + 1, 200, 1);
    EXPECT_NEAR(red.midX(), 300, 1);
    EXPECT_NEAR(red.midY(), 400, 1);
    const Ink blue = inkOf(image, 0, 0, 599, 199);
    EXPECT_NEAR(blue.maxX - blue.minX + 1, 200, 1) << "the next item is drawn unrotated";
    EXPECT_NEAR(blue.maxY - blue.minY + 1, 20, 1);

    // A positive angle turns clockwise on the page: the right end goes down.
    auto small = shape(OverlayItem::ShapeStyle::Form::rectangle, 0xFF0000, true, 0, {0.5, 0.5}, {200.0 / 600, 10.0 / 800});
    small.rotation = 30;
    const auto tilted = render({small});
    const Ink right = inkOf(tilted, 350, 0, 599, 799);
    // y grows downwards. At x = 350 the middle of the bar has dropped by 50 × tan 30°, about 29
    // points, and it drops further to the right, so the ink there lies well below 420. Turning the
    // other way would put it above 400.
    EXPECT_GT(right.midY(), 400 + 20);
}

// Gives encoded bytes, not pixels, so the renderer has to decode them as it would any stored
// picture.
std::vector<std::uint8_t> redPNG(int w, int h)
{
    imaging::Image picture(w, h);
    for (auto& p : picture.pixels)
        p = 0xFFFF0000;
    return *imaging::encodePNG(picture);
}

TEST(OverlayRendererTest, PicturesFitOrStretch)
{
    const auto data = redPNG(200, 100);
    auto picture = [&](bool stretches) {
        return item(OverlayItem::Image{OverlayItem::ImagePayload(data, stretches)}, {0.5, 0.5}, {100.0 / 600, 100.0 / 800});
    };
    const Ink fitted = inkOf(render({picture(false)}));
    EXPECT_NEAR(fitted.maxX - fitted.minX + 1, 100, 1);
    // The 200 × 100 picture is scaled by 0.5 to fit the 100-point square, which leaves a band 50
    // points high from y = 375 to 425.
    EXPECT_NEAR(fitted.maxY - fitted.minY + 1, 50, 1);
    EXPECT_NEAR(fitted.midY(), 400, 1);
    const Ink stretched = inkOf(render({picture(true)}));
    EXPECT_NEAR(stretched.maxY - stretched.minY + 1, 100, 1);
    // y = 360 lies in the square but above the fitted band, so it is red only when the picture is
    // stretched.
    expectNear(pixel(render({picture(true)}), 300, 360), {255, 0, 0}, 4);
}

TEST(OverlayRendererTest, SkippedKindsDrawNothing)
{
    // Each item covers the middle half of the page, so anything drawn would show. Bytes that do
    // not decode as a picture must be passed over without ink, just like blur and field items.
    const std::vector<OverlayItem> items = {
        item(OverlayItem::Image{OverlayItem::ImagePayload({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, true)},
             {0.5, 0.5}, {0.5, 0.5}),
        item(OverlayItem::Blur{0.2}, {0.5, 0.5}, {0.5, 0.5}),
        item(OverlayItem::Field{FormFieldStyle(FormFieldStyle::Shape::text, 1, false)}, {0.5, 0.5}, {0.5, 0.5}),
    };
    EXPECT_FALSE(inkOf(render(items)).any());
}

OverlayItem textItem(std::string text, double relativeSize, std::uint32_t colour, graphics::Point center, Size size,
                     bool watermark = false)
{
    auto t = item(OverlayItem::Text{{std::move(text), relativeSize, colour, 1, true}}, center, size);
    // The role and the annotation flag are set together, and nothing else differs from ordinary
    // text.
    if (watermark) {
        t.isAnnotation = true;
        t.annotationRole = OverlayItem::AnnotationRole::watermark;
    }
    return t;
}

TEST(OverlayRendererTest, TextIsCentredInItsBoxInLatinAndArabic)
{
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case c : {Case{"Latin", "Quarterly report"}, Case{"Arabic", "تقرير ربع سنوي"}}) {
        SCOPED_TRACE(c.name);
        const auto image = render({textItem(c.text, 0.05, 0x1020C0, {0.5, 0.25}, {0.8, 0.1})});
        const Ink ink = inkOf(image);
        ASSERT_TRUE(ink.any());
        // The box is centred on (300, 200). Glyphs do not fill their line evenly, as ascenders,
        // descenders and side gaps differ by font and script, so the ink may be several points off
        // centre.
        EXPECT_NEAR(ink.midX(), 300, 6);
        EXPECT_NEAR(ink.midY(), 200, 8);
        EXPECT_GT(ink.maxX - ink.minX, 150) << "30-point text";
        EXPECT_LT(ink.maxY - ink.minY, 45) << "one line";
        // The darkest ink is the text colour.
        RGB darkest{255, 255, 255};
        // Edge pixels mix the text colour with white, so only a pixel well inside a stroke shows
        // it in full. The lowest sum of the three channels finds that pixel.
        for (int y = ink.minY; y <= ink.maxY; ++y)
            for (int x = ink.minX; x <= ink.maxX; ++x)
                if (auto p = pixel(image, x, y); p.r + p.g + p.b < darkest.r + darkest.g + darkest.b)
                    darkest = p;
        expectNear(darkest, {0x10, 0x20, 0xC0}, 12);
    }
}

TEST(OverlayRendererTest, TextWrapsToItsWidthButAWatermarkLabelDoesNot)
{
    const std::string words = "draft copy not for distribution";
    const auto wrapped = inkOf(render({textItem(words, 0.04, 0, {0.5, 0.5}, {0.25, 0.05})}));
    // The box is 0.25 × 600 = 150 points wide, from 225 to 375, and the 24-point words do not fit
    // on one line. It is only 40 points high, so the wrapped lines must spill out above and below.
    EXPECT_GE(wrapped.minX, 225 - 2);
    EXPECT_LE(wrapped.maxX, 375 + 2);
    EXPECT_GT(wrapped.maxY - wrapped.minY, 50) << "several lines";
    EXPECT_NEAR(wrapped.midY(), 400, 8) << "the block is centred, overflowing both ways";

    // Same words, size and box; only the watermark marking changes, so it alone accounts for the
    // missing wrap.
    const auto label = inkOf(render({textItem(words, 0.04, 0, {0.5, 0.5}, {0.25, 0.05}, true)}));
    EXPECT_LT(label.minX, 225 - 20) << "one line running past the box";
    EXPECT_GT(label.maxX, 375 + 20);
    EXPECT_LT(label.maxY - label.minY, 40);
    EXPECT_NEAR(label.midX(), 300, 6);
}

TEST(OverlayRendererTest, TilesFormAStaggeredGrid)
{
    // "I" at 24 points is narrow, so both steps are the 204-point gap: rows at
    // y = -204, 0, 204, ... starting at x = -204 on even rows and -102 on odd ones.
    auto tiles = item(OverlayItem::TiledText{{"I", 0.04, 0x000000, 1, false}, 0.34}, {0.5, 0.5}, {1, 1});
    const auto image = render({tiles});
    // Looks for ink in a window 21 pixels wide and 31 high starting at the tile's corner, enough
    // for the narrow glyph but far less than the 204-point step.
    const auto inkNear = [&](int x, int y) { return inkOf(image, std::max(0, x), y, x + 20, y + 30).any(); };
    // Rows count from y = −204, so y = 0 is row 1 and its tiles start at −102 + 204 = 102. Row 2
    // at y = 204 is even and has tiles at 0 and 408; row 3 at y = 408 has one at −102 + 3 × 204 =
    // 510.
    EXPECT_TRUE(inkNear(102, 0)) << "odd row, shifted by half a step";
    EXPECT_FALSE(inkNear(0, 0));
    EXPECT_TRUE(inkNear(0, 204)) << "even row";
    EXPECT_FALSE(inkNear(102, 204));
    EXPECT_TRUE(inkNear(408, 204));
    EXPECT_TRUE(inkNear(510, 408));

    // A spacing of 0 or less uses the minimum gap of 0.08 × 600 = 48 points.
    tiles.kind = OverlayItem::TiledText{{"I", 0.04, 0x000000, 1, false}, 0};
    const auto dense = render({tiles});
    int columns = 0;
    for (int x = 0; x < 600; ++x)
        if (inkOf(dense, x, 300, x, 330).any() && !inkOf(dense, x - 1, 300, x - 1, 330).any())
            ++columns;
    // A 48-point step gives 600 / 48 = 12 columns, and one may be missing. The earlier 204-point
    // step would give about three.
    EXPECT_GE(columns, 600 / 48 - 1);
}

TEST(OverlayRendererTest, WhatIsDrawnIntoAPDFPageIsItsText)
{
    quillo::test::TestHome home;
    const auto file = home.path() / "stamped.pdf";
    {
        // The context has its own block, so it is finished and destroyed before the tool opens the
        // file.
        graphics::PDFContext pdf(file);
        auto& canvas = pdf.beginPage(kPage);
        const std::vector<OverlayItem> items = {
            textItem("Approved for payment", 0.04, 0x000000, {0.5, 0.3}, {0.8, 0.1}),
            shape(OverlayItem::ShapeStyle::Form::rectangle, 0xFF0000, false, 0.005),
        };
        OverlayRenderer::draw(items, canvas, kPage);
        ASSERT_TRUE(pdf.finish());
    }
    const auto text = quillo::test::runTool({"pdftotext", file.string(), "-"});
    EXPECT_EQ(text.exitCode, 0);
    // pdftotext reads text, not shapes, so finding the words shows that they were written as text
    // and not as outlines or a picture.
    EXPECT_NE(text.output.find("Approved for payment"), std::string::npos) << text.output;
}

}  // namespace
}  // namespace quillo::pdf
