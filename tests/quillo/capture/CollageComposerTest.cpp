/*
 * Lays photos out in a grid on paper and checks both the finished PDF and the geometry behind it.
 * The fixture tests run compose to the end and inspect the file with outside tools, along with the
 * progress values reported on the way. The plain test calls collageCells and aspectFit directly:
 * the first divides the page into cells, the second centres a photo within one. Paper sizes,
 * spacing and margins are all in points here, unlike the millimetres of the card sheets.
 */
#include "quillo/capture/CollageComposer.h"

#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"
#include "quillo/capture/ImagePipeline.h"
#include "quillo/capture/PhotoSheet.h"
#include "quillo/pdf/engine/PDFEngineError.h"
#include "tests/quillo/capture/PDFImageListing.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

namespace quillo::capture {
namespace {

using Bytes = std::vector<std::uint8_t>;
using concurrency::syncWait;

Bytes photo(int width, int height)
{
    imaging::Image image(width, height);
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF996633u);
    return imaging::encodeJPEG(image, 0.8).value();
}

// GoogleTest builds a new fixture object for each test, so no composer is shared between tests.
class CollageComposerTest : public test::HomeTest {
protected:
    CollageComposer composer{storage::FileStore::fromEnvironment()};
};

TEST_F(CollageComposerTest, SheetsHaveThePaperSizeAndEveryPhoto)
{
    struct Case {
        const char* name;
        std::vector<Bytes> photos;
        CollageLayout layout;
        PaperSize paper;
        int pages;
        std::size_t images;
        const char* pageSize;
        std::vector<double> progress;
    };
    // Progress is expected once per finished page, as the share of photos placed so far. Seven
    // photos at four a page give 4/7 and then 1; four photos stacked three a page give 3/4 and
    // then 1. The undecodable item does not count as an image, so two remain on one page.
    const Case cases[] = {
        {"seven on four-up A4", std::vector<Bytes>(7, photo(400, 300)), CollageLayout::fourUp, PaperSize::a4, 2, 7,
         "595 x 842 pts", {4.0 / 7, 1}},
        {"nine-up letter, undecodable data left out", {photo(300, 300), Bytes{'x'}, photo(200, 500)},
         CollageLayout::nineUp, PaperSize::letter, 1, 2, "612 x 792 pts", {1}},
        {"stacked on 4 × 6 in", std::vector<Bytes>(4, photo(600, 200)), CollageLayout::vertical,
         PaperSize::fourBySix, 2, 4, "288 x 432 pts", {0.75, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> progress;
        const auto pdf = syncWait(composer.compose(c.photos, c.layout, c.paper, "Collage", true, 8, 20,
                                                   [&](double f) { progress.push_back(f); }));
        EXPECT_EQ(pdf.filename().extension(), ".pdf");
        EXPECT_EQ(pdf.parent_path(), composer.store().workspaceURL());
        EXPECT_EQ(test::pageCount(pdf), c.pages);
        EXPECT_NE(test::pageSizeLine(pdf).find(c.pageSize), std::string::npos) << test::pageSizeLine(pdf);
        const auto images = test::listedImages(pdf);
        EXPECT_EQ(images.size(), c.images);
        // The last image must lie on the last page, which rules out a trailing blank sheet.
        EXPECT_EQ(images.back().page, c.pages);
        for (const auto& image : images)
            EXPECT_EQ(image.encoding, "jpeg");
        EXPECT_EQ(progress.size(), c.progress.size());
        // Bounded by the shorter list, so a wrong number of reports fails the size check above
        // without reading past either end.
        for (std::size_t i = 0; i < std::min(progress.size(), c.progress.size()); ++i)
            EXPECT_NEAR(progress[i], c.progress[i], 1e-9);
        EXPECT_EQ(test::runTool({"qpdf", "--check", pdf.string()}).exitCode, 0);
    }
}

TEST(CollageLayout, CellsAndFitting)
{
    const auto cells = collageCells(CollageLayout::vertical, PaperSize::fourBySix, 6, 10);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_DOUBLE_EQ(cells[0].width, 288 - 2 * 10);
    // Three rows share 432 − 2 × 10 − 2 × 6 = 400 points, 133.33 each, so the second starts at 10
    // + 133.33 + 6 = 149.33.
    EXPECT_DOUBLE_EQ(cells[1].y, 10 + (432 - 20 - 12) / 3.0 + 6);
    const auto four = collageCells(CollageLayout::fourUp, PaperSize::a4, 10, 20);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_DOUBLE_EQ(four[3].x, 20 + (595 - 40 - 10) / 2.0 + 10);  // row-major: the fourth is bottom right
    EXPECT_DOUBLE_EQ(four[2].x, 20);
    // Two margins of 297.5 use up the whole 595 points of width, so there are no cells at all.
    EXPECT_TRUE(collageCells(CollageLayout::twoUp, PaperSize::a4, 0, 297.5).empty());

    // A panorama in a tall cell spans its width, centred down it; a tiny photo grows to the nearer edges.
    const graphics::Rect cell{10, 20, 100, 300};
    // The smaller of the two scales wins. Here it is 100 / 1000 = 0.1, giving 100 × 10, and y is
    // 20 + (300 − 10) / 2 = 165. For the 2 × 3 photo it is 50, giving 100 × 150 at y = 95.
    EXPECT_EQ(aspectFit({1000, 100}, cell), (graphics::Rect{10, 165, 100, 10}));
    EXPECT_EQ(aspectFit({2, 3}, cell), (graphics::Rect{10, 95, 100, 150}));

    EXPECT_EQ(collageLayoutFromRawValue("sixUp"), CollageLayout::sixUp);
    EXPECT_FALSE(collageLayoutFromRawValue("SixUp"));
    EXPECT_EQ(title(CollageLayout::vertical), "Stacked");
    EXPECT_EQ(photosPerPage(CollageLayout::nineUp), 9);
}

// An empty list raises a different failure type from photos that cannot be read or placed, so
// callers have to catch both. The two later cases also check that no PDF stays behind in the
// workspace.
TEST_F(CollageComposerTest, RefusesWhatCannotBeLaidOut)
{
    EXPECT_THROW(syncWait(composer.compose({}, CollageLayout::fourUp, PaperSize::a4, "c", false, 0, 0)),
                 pdf::PDFEngineFailure);
    struct Case {
        const char* name;
        std::vector<Bytes> photos;
        double margin;
        ImagePipelineError want;
    };
    const Case cases[] = {
        {"nothing decodes", {Bytes{'a'}, Bytes{0xFF, 0xD8}}, 10, ImagePipelineError::unreadableImage},
        {"a margin of half the page", {photo(10, 10)}, 297.5, ImagePipelineError::renderFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            syncWait(composer.compose(c.photos, CollageLayout::twoUp, PaperSize::a4, "c", false, 0, c.margin));
            ADD_FAILURE() << "no failure";
        } catch (const ImagePipelineFailure& failure) {
            EXPECT_EQ(failure.code, c.want);
        }
        EXPECT_FALSE(std::filesystem::exists(composer.store().workspaceURL() / "c.pdf"));
    }
}

}  // namespace
}  // namespace quillo::capture
