/*
 * Covers joining the pages of a PDF into one tall JPEG, at two levels. Some tests run the whole
 * export and look at pixels, names and progress, while layoutOf asks only for the computed layout,
 * so that the limits on size can be checked without drawing huge pictures. Sizes and spacing are
 * in points and the layout's scale turns them into pixels.
 */
#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"

#include <cmath>

namespace quillo::pdf::test {
namespace {

using concurrency::syncWait;

class LongImageTest : public EngineTest {
protected:
    // Resolves the scope against the opened document first, because the layout takes page indexes
    // that exist. The result is empty when no page is left.
    std::optional<PDFEngine::LongImageLayout> layoutOf(const std::filesystem::path& pdf, double dpi, double spacing,
                                                       PageScope scope = PageScope::allPages())
    {
        const auto document = PDFEngine::openDocument(pdf, std::nullopt);
        return PDFEngine::longImageLayout(*document, scope.resolved(document->pageCount()), dpi, spacing);
    }
};

TEST_F(LongImageTest, pagesStackIntoOneJPEGOverTheBackground)
{
    const auto pdf = textPDF("Report.pdf", {{"One", {612, 792}}, {"Two", {306, 396}}, {"Three", {612, 792}}});
    std::vector<double> progress;
    const auto jpeg = syncWait(engine.makeLongImage(pdf, PageScope::allPages(), 36, 20, graphics::Color::rgb(0xFF0000),
                                                    std::nullopt, std::nullopt, [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(jpeg.filename(), "Report long.jpg");
    const auto bytes = imaging::readFile(jpeg);
    ASSERT_TRUE(bytes);
    const auto picture = imaging::decode(*bytes);
    ASSERT_TRUE(picture);
    // At 36 dpi (half a pixel per point): 306 wide, (792 + 396 + 792 + 40) ÷ 2 tall.
    EXPECT_EQ(picture->width, 306);
    EXPECT_EQ(picture->height, 1010);
    // JPEG is lossy, so colours are tested against thresholds instead of exact values.
    auto red = [&](int x, int y) {
        const std::uint32_t p = picture->at(x, y);
        return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60;
    };
    // The pixel is compared as one number, and pure red, 0xFF0000, is also greater than 0xE0E0E0;
    // the second condition keeps it out.
    auto white = [&](int x, int y) { return (picture->at(x, y) & 0xFFFFFF) > 0xE0E0E0 && !red(x, y); };
    // The first page fills rows 0 to 396 and the 20 points of spacing make 10 more, so row 401
    // lies in the gap. The second page is 153 pixels wide and centred, from about x 76 to 230,
    // which leaves x 10 to the background.
    EXPECT_TRUE(white(150, 200));  // inside the first page
    EXPECT_TRUE(red(150, 401));    // the gap under it
    EXPECT_TRUE(red(10, 500));     // beside the narrower, centred second page
    EXPECT_TRUE(white(153, 500));
    EXPECT_TRUE(white(150, 900));  // the third page
    // Three pages share the first 0.9, and the finished file brings the last step to 1.0.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_NEAR(progress[2], 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(progress[3], 1.0);

    // The first picture is still in the workspace, so the default name gets a number. A name given
    // by the caller is used without the word "long".
    const auto second = syncWait(engine.makeLongImage(pdf, PageScope::pages({1}), 72, 0, graphics::Color::white(),
                                                      std::nullopt, std::nullopt));
    EXPECT_EQ(second.filename(), "Report long 2.jpg");
    const auto named = syncWait(engine.makeLongImage(pdf, PageScope::pages({1}), 72, 0, graphics::Color::white(),
                                                     std::string("Stack"), std::nullopt));
    EXPECT_EQ(named.filename(), "Stack.jpg");
}

TEST_F(LongImageTest, layoutCapsPixelsAndSides)
{
    std::vector<quillo::test::pdf::FixturePage> a4s;
    for (int i = 0; i < 200; ++i)
        a4s.push_back({"A4", {595, 842}});
    const auto many = textPDF("many.pdf", a4s);

    std::set<int> ten;
    for (int i = 0; i < 10; ++i)
        ten.insert(i);
    // Ten pages with nine gaps are 8420 + 144 = 8564 points tall. At 150 / 72 that is 17841.7,
    // rounded to 17842, and the width of 1239.6 becomes 1240. Neither limit applies yet.
    auto layout = layoutOf(many, 150, 16, PageScope::pages(ten));
    ASSERT_TRUE(layout);
    EXPECT_NEAR(layout->scale, 150.0 / 72, 1e-9);
    EXPECT_EQ(layout->pixelWidth, 1240);
    EXPECT_EQ(layout->pixelHeight, 17842);

    // 200 pages would be 150,000 pixels tall at the 80-million-pixel scale:
    // more than JPEG holds, so the stack is scaled to 65,500.
    layout = layoutOf(many, 300, 0);
    ASSERT_TRUE(layout);
    EXPECT_NEAR(layout->scale, 65500.0 / 168400, 1e-9);
    EXPECT_LE(layout->pixelHeight, 65500);
    EXPECT_LE(double(layout->pixelWidth) * layout->pixelHeight, 80e6);
    // The last page must end exactly on the bottom edge, so that rounding leaves no strip of
    // background and cuts nothing off.
    EXPECT_EQ(layout->pages.back().y + layout->pages.back().height, layout->pixelHeight);

    layout = layoutOf(many, 20, 0, PageScope::pages({0}));
    EXPECT_NEAR(layout->scale, 0.5, 1e-9);  // 20 dpi is raised to 36

    EXPECT_FALSE(layoutOf(many, 72, 0, PageScope::pages({500, 900})));
}

TEST_F(LongImageTest, nothingToDrawFails)
{
    const auto pdf = textPDF("two.pdf", {{"One"}, {"Two"}});
    const auto failure = failureOf([&] {
        syncWait(engine.makeLongImage(pdf, PageScope::pages({7}), 72, 0, graphics::Color::white(), std::nullopt,
                                      std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::emptyPageSelection);
}

}  // namespace
}  // namespace quillo::pdf::test
