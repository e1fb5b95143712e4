/*
 * Draws translated blocks onto a PDF page and checks the result both as pixels and as text. The
 * fixture's render() paints a grey page, draws the blocks and turns the file into a picture with
 * pdftoppm; lines() then reads the text layer of the file rendered last, so it has to follow a
 * render. The pixels show where boxes were painted and in which colours, and the text layer shows
 * what was written and where. Fitting and the layout names are tested without a file.
 */
#include "quillo/pdf/text/TranslationRenderer.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <limits>

namespace quillo::pdf {
namespace {

namespace R = TranslationRenderer;

TranslationBlock block(graphics::Rect frame, std::string translation, std::int64_t lines = 1,
                       double size = 0.02, std::uint32_t background = 0xFFFFFF)
{
    TranslationBlock b;
    b.frame = frame;
    b.translatedText = std::move(translation);
    b.lineCount = lines;
    b.relativeSize = size;
    b.backgroundHex = background;
    b.colorHex = 0x111111;
    return b;
}

class TranslationRendererTest : public test::HomeTest {
protected:
    // Gives whole points for the usual frame: {0.1, 0.1, 0.5, 0.02} is (60, 80, 300, 16).
    static constexpr graphics::Size kPage{600, 800};

    // Draws the blocks on a mid-grey page and returns pdftoppm's picture at
    // 72 dpi (one pixel per point), with the PDF kept for its text.
    imaging::Image render(const std::vector<TranslationBlock>& blocks, R::Layout layout, bool rtl = false)
    {
        // A new name for each call keeps several renderings in one test apart.
        pdf = home() / ("page-" + std::to_string(++m_count) + ".pdf");
        {
            graphics::PDFContext context(pdf, kPage);
            auto& canvas = context.beginPage(kPage);
            // Grey differs from both white and black boxes, so unpainted places can be told from
            // painted ones.
            canvas.setFillColor(graphics::Color::rgb(0x808080));
            canvas.fillRect({0, 0, kPage.width, kPage.height});
            R::draw(blocks, layout, rtl, canvas, kPage.width, kPage.height);
            EXPECT_TRUE(context.finish());
        }
        const auto prefix = home() / ("render-" + std::to_string(m_count));
        // With -singlefile the tool adds just ".png" to the prefix and no page number.
        const auto result = test::runTool({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf.string(), prefix.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        auto image = imaging::decode(*imaging::readFile(prefix.string() + ".png"));
        return image ? *image : imaging::Image{};
    }
    std::vector<pdfdoc::TextSelection> lines() const { return pdfdoc::Document::open(pdf)->page(0)->lines(); }

    std::filesystem::path pdf;

private:
    int m_count = 0;
};

std::uint32_t rgb(const imaging::Image& image, int x, int y) { return image.at(x, y) & 0xFFFFFF; }

// Teal ink, blended into white by antialiasing: green and blue well above red.
bool isTealInk(std::uint32_t p)
{
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    // Grey, black and white have equal channels and can never pass, so neither the page nor a
    // neutral box counts as ink.
    return g > r + 60 && b > r + 50;
}

TEST_F(TranslationRendererTest, paintedBoxAndSnappedBackgroundInPixels)
{
    // Box (60, 80, 300, 16), pad 1.92: painted (59.04, 78.08, 301.92, 19.84).
    EXPECT_EQ(R::pageBox(block({0.1, 0.1, 0.5, 0.02}, "x"), 600, 800), (graphics::Rect{60, 80, 300, 16}));
    // The pad is 0.12 × 16 = 1.92. It is added in full above and below but only by half, 0.96, at
    // the left and right.
    const auto painted = R::paintedBox({60, 80, 300, 16});
    EXPECT_NEAR(painted.x, 59.04, 1e-9);
    EXPECT_NEAR(painted.y, 78.08, 1e-9);
    EXPECT_NEAR(painted.width, 301.92, 1e-9);
    EXPECT_NEAR(painted.height, 19.84, 1e-9);
    EXPECT_EQ(R::paintedBox({0, 0, 10, 5}), (graphics::Rect{-0.5, -1, 11, 7}));  // pad raised to one point

    struct Snap {
        std::uint32_t background, painted;
    };
    // Near-white and near-black snap to the pure colour. One channel just outside is enough to
    // keep the colour as sampled: 0x0D0C0C stays while 0x0C0C0C turns black.
    const Snap snaps[] = {{0xF5F5F5, 0xFFFFFF}, {0xF3F5F5, 0xF3F5F5}, {0x0C0C0C, 0x000000}, {0x0D0C0C, 0x0D0C0C}};
    for (const auto& s : snaps) {
        SCOPED_TRACE(s.background);
        EXPECT_EQ(R::snappedBackground(s.background), s.painted);
        // Spaces only: the box is painted, no text written.
        const auto image = render({block({0.1, 0.1, 0.5, 0.02}, " \n ", 1, 0.02, s.background)}, R::Layout::replace);
        // These pixels lie wholly inside the painted area, which runs from 59.04 to 360.96 across
        // and from 78.08 to 97.92 down. Pixels on its border, such as column 59, are partly
        // covered and would show a blend; the second list stays clear of them on the outside.
        for (const auto& [x, y] : {std::pair{60, 79}, {359, 96}, {200, 88}})
            EXPECT_EQ(rgb(image, x, y), s.painted) << x << "," << y;
        for (const auto& [x, y] : {std::pair{57, 88}, {362, 88}, {200, 76}, {200, 99}})
            EXPECT_EQ(rgb(image, x, y), 0x808080u) << x << "," << y;
        EXPECT_TRUE(lines().empty());
    }
}

TEST_F(TranslationRendererTest, bilingualBandBelowTheParagraphInTeal)
{
    // Box (60, 80, 300, 16); the band starts 0.96 pt below it: (60, 96.96, 300, 16).
    const auto image = render({block({0.1, 0.1, 0.5, 0.02}, "Hola", 1, 0.02, 0xF5F5F5)}, R::Layout::bilingual);
    EXPECT_EQ(rgb(image, 200, 90), 0x808080u);  // the source stays visible
    // Far to the right of the short word, so this is the band itself, with 0xF5F5F5 snapped to
    // white.
    EXPECT_EQ(rgb(image, 340, 100), 0xFFFFFFu);
    bool teal = false;
    // Scans the left end of the band, where the text begins. One clear ink pixel is enough, since
    // the exact shapes depend on the font.
    for (int y = 97; y < 113; ++y)
        for (int x = 60; x < 120; ++x)
            teal = teal || isTealInk(rgb(image, x, y));
    EXPECT_TRUE(teal);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_GT(kPage.height - lines()[0].bounds.maxY(), 96);  // text-layer boxes grow upward

    // A band ending at the page's bottom edge or below it draws nothing.
    const auto low = render({block({0.1, 0.97, 0.5, 0.0285}, "Hola")}, R::Layout::bilingual);
    // The source box ends at 776 + 22.8 = 798.8 and the band would start 1.37 points lower, at
    // about 800.17, already off the page.
    EXPECT_EQ(rgb(low, 200, 799), 0x808080u);
    EXPECT_TRUE(lines().empty());
}

TEST_F(TranslationRendererTest, skippedBlocksDrawNothing)
{
    // An empty translation leaves the source uncovered, unlike one made of spaces, whose box is
    // painted. The small boxes are 0.003 × 600 = 1.8 points wide and 0.002 × 800 = 1.6 points
    // high.
    const struct {
        const char* name;
        TranslationBlock block;
    } cases[] = {
        {"no translation", block({0.1, 0.1, 0.5, 0.02}, "")},
        {"under 2 points wide", block({0.1, 0.1, 0.003, 0.02}, "Hola")},
        {"under 2 points tall", block({0.1, 0.1, 0.5, 0.002}, "Hola")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = render({c.block}, R::Layout::replace);
        // This pixel touches even the two tiny boxes, so painting them would change its colour.
        EXPECT_EQ(rgb(image, 61, 81), 0x808080u);
        EXPECT_TRUE(lines().empty());
    }
}

// Whatever colours were sampled for a line, its translation is drawn in ink
// that stands out from the painted box: a text the layer holds is never drawn
// in the box's own colour.
TEST_F(TranslationRendererTest, theTranslationStandsOutFromItsBox)
{
    const struct {
        const char* name;
        std::uint32_t ink, background;
    } cases[] = {
        {"dark ink sampled on a dark band", 0x202020, 0x1C1C1C},
        {"light print read as dark ink on black", 0x111111, 0x050505},
        {"ink the colour of a coloured band", 0x33407A, 0x2E3B76},
        {"ink the colour of the paper", 0xEEEEEE, 0xF0F0F0},
        {"dark ink on white", 0x111111, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TranslationBlock b = block({0.1, 0.1, 0.5, 0.04}, "Hola mundo", 1, 0.03, c.background);
        b.colorHex = c.ink;
        const auto image = render({b}, R::Layout::replace);
        // Brightness weighted by channel, so that a difference in hue alone does not count as
        // readable.
        const auto luma = [](std::uint32_t p) {
            return 0.299 * (p >> 16 & 0xFF) + 0.587 * (p >> 8 & 0xFF) + 0.114 * (p & 0xFF);
        };
        // Measured from the colour really painted, after snapping, not from the sampled one.
        const double painted = luma(R::snappedBackground(c.background));
        double farthest = 0;
        // The scan must stay inside the painted box. The grey page has a brightness of 128 and
        // next to a black box would pass as readable ink.
        for (int y = 80; y < 112; ++y)
            for (int x = 60; x < 360; ++x)
                farthest = std::max(farthest, std::abs(luma(rgb(image, x, y)) - painted));
        // Ink used as sampled would fail: 0x33407A on 0x2E3B76 differs by about 5, and 0xEEEEEE on
        // 0xF0F0F0 by 2.
        EXPECT_GT(farthest, 100) << "the translation is drawn in ink the box hides";
        ASSERT_EQ(lines().size(), 1u);
    }
}

TEST_F(TranslationRendererTest, placementAndDirection)
{
    // A one-line block is centred in its box; a three-line block starts at its top.
    render({block({0.1, 0.125, 0.5, 0.05}, "Hola", 1), block({0.1, 0.5, 0.5, 0.1}, "Uno dos", 3)}, R::Layout::replace);
    auto found = lines();
    ASSERT_EQ(found.size(), 2u);
    // Text-layer boxes are in page space, y growing upward.
    EXPECT_NEAR(kPage.height - found[0].bounds.midY(), 120, 2);
    // The three-line box starts at 0.5 × 800 = 400 points from the top.
    EXPECT_NEAR(kPage.height - found[1].bounds.maxY(), 400, 3);
    EXPECT_NEAR(found[0].bounds.minX(), 60, 2);  // left-aligned

    render({block({0.1, 0.125, 0.5, 0.05}, "مرحبا بالعالم", 1)}, R::Layout::replace, true);
    found = lines();
    ASSERT_EQ(found.size(), 1u);
    // With right-to-left set, the text ends at the right edge of the box, 60 + 300 = 360.
    EXPECT_NEAR(found[0].bounds.maxX(), 360, 2);  // right-aligned
}

TEST_F(TranslationRendererTest, fittingShrinksStepByStep)
{
    // The canvas is there for measuring text and nothing is drawn on it, so 10 × 10 pixels will
    // do.
    graphics::BitmapContext bitmap(10, 10);
    const auto& canvas = bitmap.canvas();
    struct Case {
        const char* name;
        double relativeSize;
        graphics::Rect box;
        std::int64_t lines;
        std::string text;
        double size;       // expected font size; < 0: below the start size, at least the minimum
        int measurements;  // 0: more than one
    };
    const std::string longText = "una frase bastante larga que no cabe en una sola línea del cuadro";
    // The start size is the relative size times the shorter side: 0.02 × 600 = 12. For 0.004 that
    // gives 2.4, which is raised to 5; start and minimum are then equal, so one measurement is
    // made even though the long text does not fit.
    const Case cases[] = {
        {"fits at the start size", 0.02, {0, 0, 300, 16}, 1, "Hola", 12, 1},
        {"tiny size raised to 5 points, minimum 5: one try", 0.004, {0, 0, 20, 3}, 1, longText, 5, 1},
        {"shrinks until the minimum", 0.02, {0, 0, 60, 10}, 1, longText, -1, 0},
        {"non-finite size ends at 5 points", std::numeric_limits<double>::quiet_NaN(), {0, 0, 20, 3}, 1, longText,
         5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box to fit is passed separately in points, so the full-page frame does not set the
        // room for the text.
        auto b = block({0, 0, 1, 1}, c.text, c.lines, c.relativeSize);
        const auto fitted = R::fit(c.text, b, false, canvas, c.box, 600, 800);
        if (c.size > 0)
            EXPECT_DOUBLE_EQ(fitted.size, c.size);
        else {
            EXPECT_LT(fitted.size, 12);
            // The minimum is 0.55 × 12 = 6.6. Going down from 12 in steps of 0.72, the seventh
            // step gives 6.96, and the next would be 6.24, under the minimum. The small margin
            // allows for rounding over the repeated steps.
            EXPECT_GE(fitted.size, 0.55 * 12 - 1e-9);
            EXPECT_LT(fitted.size - 0.72, 0.55 * 12);  // one more step would pass the minimum
        }
        if (c.measurements > 0)
            EXPECT_EQ(fitted.measurements, c.measurements);
        else
            EXPECT_GT(fitted.measurements, 1);
    }
}

TEST(TranslationRendererLayout, rawValuesAndTitles)
{
    EXPECT_EQ(R::layoutFromRawValue("bilingual"), R::Layout::bilingual);
    EXPECT_EQ(R::layoutFromRawValue("replace"), R::Layout::replace);
    // "Both" is the title of the bilingual layout, not its raw value. An unknown value gives no
    // layout rather than a default.
    EXPECT_EQ(R::layoutFromRawValue("Both"), std::nullopt);
    EXPECT_EQ(R::title(R::Layout::replace), "Translated");
    EXPECT_EQ(R::title(R::Layout::bilingual), "Both");
}

}  // namespace
}  // namespace quillo::pdf
