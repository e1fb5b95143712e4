/*
 * Composes card photos onto A4 sheets and checks the result from two sides. The fixture tests run
 * composeSheet to the end, then read the written PDF back with qpdf, pdfinfo and an image listing,
 * so page count, JPEG encoding and printed size are judged from outside the composer.
 * cardSheetLayout is also called directly, where positions can be compared in points without
 * writing a file. Photo sizes are in pixels, card sizes, gaps and margins in millimetres, and
 * layout rectangles in points with y growing down the page.
 */
#include "quillo/capture/CardComposer.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFEngineError.h"
#include "tests/quillo/capture/PDFImageListing.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::capture {
namespace {

using test::runTool;
using Bytes = std::vector<std::uint8_t>;

// A flat colour photo of the given pixel size, as JPEG.
Bytes photo(int width, int height)
{
    imaging::Image image(width, height);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF3366AAu);
    return imaging::encodeJPEG(image, 0.8).value();
}

using test::listedImages;

// The millimetres an image listed by pdfimages covers on its page.
double drawnMillimetres(int pixels, double ppi) { return pixels / ppi * 25.4; }

class CardComposerTest : public test::HomeTest {
protected:
    // Blocks until the composing task is done and returns the path of the written PDF. The sheet
    // is fixed at A4 with a 10 mm gap between cards and a 15 mm margin; the direct layout calls
    // below pass the same 10 and 15, so their rectangles describe these files.
    std::filesystem::path compose(std::vector<Bytes> images, CardTemplate card)
    {
        CardComposer composer(storage::FileStore::fromEnvironment());
        return concurrency::syncWait(
            composer.composeSheet(std::move(images), card, PaperSize::a4, "card-preview", 10, 15));
    }
};

TEST_F(CardComposerTest, FrontAndBackOfAnIDCardLieOnOneA4SheetAtTheirRealSize)
{
    // 856 × 540 pixels over 85.6 × 54 mm is 254 pixels per inch.
    const auto pdf = compose({photo(856, 540), photo(856, 540), Bytes{'n', 'o', 't'}}, CardTemplate::idCard);

    EXPECT_EQ(pdf.parent_path(), storage::FileStore::fromEnvironment().workspaceURL());
    EXPECT_EQ(pdf.filename(), "card-preview.pdf");
    const auto check = runTool({"qpdf", "--check", pdf.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const auto info = runTool({"pdfinfo", pdf.string()});
    EXPECT_NE(info.output.find("Pages:           1\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << info.output;

    // The item that is not an image is left out; the photos go in as the JPEG they are.
    const auto images = listedImages(pdf);
    // The count has to stop the test here: with an empty list the loop below would check nothing
    // and still pass.
    ASSERT_EQ(images.size(), 2u);
    for (const auto& image : images) {
        EXPECT_EQ(image.page, 1);
        EXPECT_EQ(image.encoding, "jpeg");
        // 856 / 254 × 25.4 gives 85.6 mm. A resolution of 255 instead of 254 would already give
        // 85.26 mm, so the tolerance of 0.3 allows less than one pixel per inch of error across
        // the width.
        EXPECT_NEAR(drawnMillimetres(image.width, image.xPPI), 85.6, 0.3);
        EXPECT_NEAR(drawnMillimetres(image.height, image.yPPI), 54, 0.3);
    }

    // Centred across the page, 10 mm apart, the pair centred down it.
    const auto pages = cardSheetLayout({{856, 540}, {856, 540}}, CardTemplate::idCard, PaperSize::a4, 10, 15);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 2u);
    // The card is 85.6 mm or 242.65 points wide, which leaves (595 − 242.65) / 2 = 176.18 on
    // either side. Two cards of 153.07 and a gap of 28.35 make 334.49, so the pair starts at (842
    // − 334.49) / 2 = 253.76.
    EXPECT_NEAR(pages[0][0].x, 176.18, 0.01);
    EXPECT_NEAR(pages[0][0].y, 253.76, 0.01);
    EXPECT_NEAR(pages[0][0].width, 242.65, 0.01);
    EXPECT_NEAR(pages[0][0].height, 153.07, 0.01);
    EXPECT_NEAR(pages[0][1].y - (pages[0][0].y + pages[0][0].height), 10 * kPointsPerMillimetre, 1e-9);
}

// Four cards take 4 × 54 + 3 × 10 = 246 mm of the 267 mm between the margins; a fifth would need
// 310 mm and so opens a new sheet. The listing is zero-based, so images[3] is the last card of the
// first sheet and images[4] the only one of the second.
TEST_F(CardComposerTest, FiveCardsFillAFirstSheetOfFourAndASecondOfOne)
{
    const auto pdf = compose(std::vector<Bytes>(5, photo(856, 540)), CardTemplate::bankCard);
    const auto info = runTool({"pdfinfo", pdf.string()});
    EXPECT_NE(info.output.find("Pages:           2\n"), std::string::npos) << info.output;
    const auto images = listedImages(pdf);
    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images[3].page, 1);
    EXPECT_EQ(images[4].page, 2);
    EXPECT_NEAR(drawnMillimetres(images[4].width, images[4].xPPI), 85.6, 0.3);
}

TEST(CardComposerLayout, SizesAndPlacesEachTemplate)
{
    const double k = kPointsPerMillimetre;
    // Usable height in points: the page less 15 mm at the top and 15 mm at the bottom, about
    // 756.96. Expected y values add half of what the cards leave of it to the top margin.
    const double uh = 842 - 30 * k;
    struct Case {
        const char* name;
        CardTemplate card;
        std::vector<SizeF> photos;
        std::vector<std::size_t> cardsPerPage;
        double width, height;  // of the first card, points
        double firstY;         // of the first card, points
    };
    const double passportPair = 2 * 88 * k + 10 * k;
    const double idFour = 4 * 54 * k + 3 * 10 * k;
    // Two passports fit because 2 × 88 + 10 = 186 mm, while three would need 284 mm. A certificate
    // is 210 mm wide, more than the 509.96 points between the margins, so it shrinks to that width
    // and its height follows as 509.96 × 297 / 210 = 721.23. The general photo is three times as
    // tall as wide, 1529.88 points, which is more than the usable height; centring it would give a
    // y above the margin, so the margin itself is expected.
    const Case cases[] = {
        {"five ID cards", CardTemplate::idCard, std::vector<SizeF>(5, {856, 540}), {4, 1}, 85.6 * k, 54 * k,
         15 * k + (uh - idFour) / 2},
        {"landscape passports, two a page", CardTemplate::passport, std::vector<SizeF>(3, {1250, 880}), {2, 1},
         354.33, 249.45, 15 * k + (uh - passportPair) / 2},
        {"portrait photo turns the passport", CardTemplate::passport, {{880, 1250}}, {1}, 88 * k, 125 * k,
         15 * k + (uh - 125 * k) / 2},
        {"certificate scaled to the usable width", CardTemplate::certificate, {{880, 1250}, {880, 1250}}, {1, 1},
         509.96, 721.23, 15 * k + (uh - 721.23) / 2},
        {"tall general photo is pinned to the top, not shrunk", CardTemplate::general, {{100, 300}}, {1}, 509.96,
         509.96 * 3, 15 * k},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pages = cardSheetLayout(c.photos, c.card, PaperSize::a4, 10, 15);
        ASSERT_EQ(pages.size(), c.cardsPerPage.size());
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i].size(), c.cardsPerPage[i]);
        const graphics::Rect& first = pages[0][0];
        EXPECT_NEAR(first.width, c.width, 0.01);
        EXPECT_NEAR(first.height, c.height, 0.01);
        // Measured from the rectangle's own width rather than the rounded table value, which is
        // why this tolerance can be far tighter than the others.
        EXPECT_NEAR(first.x, (595 - first.width) / 2, 1e-9);
        EXPECT_NEAR(first.y, c.firstY, 0.01);
    }
}

TEST_F(CardComposerTest, RefusesInputWithNothingToPlace)
{
    struct Case {
        const char* name;
        std::vector<Bytes> images;
        double margin;
        pdf::PDFEngineFailure expected;
    };
    // Three bytes of a JPEG's opening are not enough to decode, so that case fails like plain text
    // does. A margin of 105 mm on both sides takes 595.28 points, just over the page's 595, and is
    // reported in the same way as an empty list.
    const Case cases[] = {
        {"no images", {}, 15, pdf::PDFEngineFailure::noInputProvided()},
        {"nothing decodes", {Bytes{'x'}, Bytes{0xFF, 0xD8, 0xFF}}, 15,
         pdf::PDFEngineFailure(pdf::PDFEngineError::unreadableImage, "/")},
        {"margin leaves no room", {photo(856, 540)}, 105, pdf::PDFEngineFailure::noInputProvided()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardComposer composer(storage::FileStore::fromEnvironment());
        try {
            concurrency::syncWait(
                composer.composeSheet(c.images, CardTemplate::idCard, PaperSize::a4, "card", 10, c.margin));
            ADD_FAILURE() << "no failure";
        } catch (const pdf::PDFEngineFailure& failure) {
            EXPECT_EQ(failure, c.expected);
        }
        // Nothing is left in the workspace.
        EXPECT_FALSE(std::filesystem::exists(composer.store().workspaceURL() / "card.pdf"));
    }
}

}  // namespace
}  // namespace quillo::capture
