/*
 * Checks how picture areas of a PDF page are chosen, cropped to PNG and reduced to one colour. The
 * region and colour tests run on values built in memory. The crop tests write a PDF into the test
 * home directory, open it through Document and hand the page with its image boxes to
 * ImageRegions::crops; the PNG bytes that come back are decoded, or compared with the same area
 * drawn by pdftoppm. Boxes are in points with y upwards, so a step that goes to pixels has to turn
 * y over.
 */
#include "QuilloConvert/extraction/ImageRegions.h"

#include "QuilloConvert/extraction/PDFExtractor.h"
#include "tests/QuilloConvert/extraction/fixtures/CairoPages.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace quillo::convert {
namespace {

using graphics::Rect;

TEST(ImageRegionsTest, RegionsKeepPicturesWorthCropping)
{
    const Rect page{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<Rect> images;
        std::vector<Rect> want;
    };
    // The page covers 10000 square points, so the size limit lies between 8400, which is kept, and
    // 8500, which is dropped. In the nested case the tops are 10 + 20 = 30 and 9 + 22.5 = 31.5, so
    // the outer box wins; with both tops at 30 the earlier entry stays. Boxes that merely overlap
    // both survive, sorted by top edge, 35 before 30.
    const Case cases[] = {
        {"too narrow", {{0, 0, 7.9, 50}}, {}},
        {"85 % of the page", {{0, 0, 85, 100}}, {}},
        {"84 % of the page", {{0, 0, 84, 100}}, {{0, 0, 84, 100}}},
        {"nested within 2 points: the higher one", {{10, 10, 20, 20}, {9, 9, 22, 22.5}}, {{9, 9, 22, 22.5}}},
        {"equal tops: the first", {{10, 10, 20, 20}, {11, 11, 19, 19}}, {{10, 10, 20, 20}}},
        {"overlapping without containment", {{10, 10, 20, 20}, {20, 15, 20, 20}}, {{20, 15, 20, 20}, {10, 10, 20, 20}}},
        {"standardised first", {{30, 30, -20, -20}}, {{10, 10, 20, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageRegions::regions(c.images, page), c.want);
    }
}

// A PNG whose pixels at the four sample points are the given colours.
std::vector<std::uint8_t> pngWithCorners(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    imaging::Image image(16, 16);
    // Grey everywhere else makes a sample taken at a wrong point show up in the average.
    for (auto& px : image.pixels)
        px = 0xFF808080;
    image.at(1, 1) = 0xFF000000 | a;
    image.at(14, 1) = 0xFF000000 | b;
    image.at(1, 14) = 0xFF000000 | c;
    image.at(14, 14) = 0xFF000000 | d;
    return *imaging::encodePNG(image);
}

TEST(ImageRegionsTest, AverageColourOfTheCorners)
{
    EXPECT_EQ(ImageRegions::averageColour(pngWithCorners(0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF)), "FFFFFF");
    // Each channel holds 255 in exactly one corner, so its mean is 255 / 4 = 63.75. The result 3F
    // is 63: the fraction is cut off, not rounded up to 64.
    EXPECT_EQ(ImageRegions::averageColour(pngWithCorners(0xFF0000, 0x00FF00, 0x0000FF, 0x000000)), "3F3F3F");
    const std::vector<std::uint8_t> junk{1, 2, 3};
    EXPECT_FALSE(ImageRegions::averageColour(junk));
}

class ImageCropTest : public test::HomeTest { };

TEST_F(ImageCropTest, CropsMatchTheOutsideRenderer)
{
    const auto pdf = home() / "pictures.pdf";
    test::convert::writeCairoPDF(pdf, {test::convert::CairoPage(
                                          {612, 792}, {{"Caption under the picture", "Liberation Sans 12", {72, 250}}},
                                          {{72, 72, 200, 150}, {320, 400, 150, 100}})});
    const auto extracted = PDFExtractor::extract(pdf);
    auto document = pdfdoc::Document::open(pdf);
    const auto page = document->page(0);
    // Scale 2 means two pixels a point, the same as 144 dpi at 72 points an inch; the pdftoppm
    // call below has to change along with it.
    const auto crops = ImageRegions::crops(*page, extracted.pages.at(0).images, false, 2);
    ASSERT_EQ(crops.size(), 2u);
    for (std::size_t i = 0; i < crops.size(); ++i) {
        const auto& crop = crops[i];
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(crop.pixelSize.width, 2 * crop.box.width);
        const auto ours = home() / ("ours" + std::to_string(i) + ".png");
        std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(crop.data.data()),
                                                    static_cast<std::streamsize>(crop.data.size()));
        EXPECT_EQ(test::runTool({"pngcheck", "-q", ours.string()}).exitCode, 0);
        // The same area of the whole page drawn at 144 dpi by the outside tool.
        const int x = static_cast<int>(std::lround(crop.box.x * 2));
        // pdftoppm counts rows from the top of the page. The picture placed 72 points from the top
        // has its upper edge at y 720, so its first row is (792 - 720) * 2 = 144.
        const int y = static_cast<int>(std::lround((792 - crop.box.maxY()) * 2));
        const int w = static_cast<int>(std::lround(crop.box.width * 2)), h = static_cast<int>(std::lround(crop.box.height * 2));
        const auto theirs = home() / ("theirs" + std::to_string(i));
        ASSERT_EQ(test::runTool({"pdftoppm", "-png", "-r", "144", "-x", std::to_string(x), "-y", std::to_string(y), "-W",
                                 std::to_string(w), "-H", std::to_string(h), "-singlefile", pdf.string(), theirs.string()})
                      .exitCode,
                  0);
        // The exit code is not looked at, because compare also returns non-zero for pictures that
        // differ only slightly; the printed number decides.
        const auto compared = test::runTool({"compare", "-metric", "RMSE", ours.string(), theirs.string() + ".png", "null:"});
        // compare prints "absolute (normalised)"; a close match stays under 2 %.
        const auto open = compared.output.find('(');
        // Without this stop a missing bracket would make npos + 1 wrap to 0, and the absolute
        // error would be read as the normalised one.
        ASSERT_NE(open, std::string::npos) << compared.output;
        EXPECT_LT(std::stod(compared.output.substr(open + 1)), 0.02) << compared.output;
    }

    // Without pictures and with the whole-page fallback: one crop of the page.
    const auto whole = ImageRegions::crops(*page, {}, true, 1);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].box, (Rect{0, 0, 612, 792}));
    EXPECT_TRUE(ImageRegions::crops(*page, {}, false, 1).empty());
}

TEST_F(ImageCropTest, ScaleIsCappedAndTinyRegionsGiveNothing)
{
    const auto pdf = home() / "wide.pdf";
    test::convert::writeCairoPDF(pdf, {test::convert::CairoPage({3200, 400}, {}, {{100, 100, 3000, 100}})});
    auto document = pdfdoc::Document::open(pdf);
    const auto page = document->page(0);
    // The fixture places the picture 100 points from the top; in page space its lower edge is 400
    // - 100 - 100 = 200.
    const std::vector<Rect> images{{100, 200, 3000, 100}};
    const auto crops = ImageRegions::crops(*page, images, false, 2);
    ASSERT_EQ(crops.size(), 1u);
    // Scale 2 would give 6000 pixels, so the scale falls to 5600 / 3000 = 1.8667 and the height to
    // 186.67. The reported size keeps the fraction, while the picture itself has 187 whole rows.
    EXPECT_NEAR(crops[0].pixelSize.width, 5600, 1e-9);
    EXPECT_NEAR(crops[0].pixelSize.height, 186.67, 0.01);
    const auto decoded = imaging::decode(crops[0].data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 5600);
    EXPECT_EQ(decoded->height, 187);
    // At scale 2 this area is 0.4 pixels wide, and the result is empty, not a picture one pixel
    // wide.
    EXPECT_FALSE(ImageRegions::png(*page, {10, 10, 0.2, 10}, 2));
}

}  // namespace
}  // namespace quillo::convert
