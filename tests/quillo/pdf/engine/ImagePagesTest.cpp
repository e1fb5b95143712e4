/*
 * Runs the engine's image-to-PDF and page-to-PNG paths on generated fixtures and judges the
 * results mostly with outside tools, pdfinfo and pdfimages, or by decoding a rendered page. Inputs
 * are written through file(), finished output is expected in workspace(), and stamps() shows which
 * files the engine recorded. Engine calls return tasks, which syncWait runs to the end, passing on
 * what they throw. Besides sizes, quality and margins, the tests hold the engine to leaving no
 * output behind after a failure or a cancellation.
 */
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"

#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/support/Tools.h"

#include <fstream>
#include <sstream>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;
using quillo::test::runTool;

// The page range makes pdfinfo print a size line for the individual pages instead of one for the
// document. Callers match its padded columns literally, so the spaces in their search strings
// matter.
std::string pdfinfoPages(const std::filesystem::path& pdf)
{
    return runTool({"pdfinfo", "-f", "1", "-l", "99", pdf.string()}).output;
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, so callers first assert that the tool which writes the extracted images succeeded.
std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ImagePagesTest : public EngineTest {
protected:
    // The orientation is the EXIF value: 1 is upright, and 6 means the stored picture must be
    // turned a quarter clockwise to be seen upright.
    std::filesystem::path jpeg(const std::string& name, int w, int h, int orientation = 1)
    {
        fx::writeBytes(file(name), fx::makeJPEG(w, h, orientation));
        return file(name);
    }

    // The defaults, full quality and no margin, are the settings under which the JPEG bytes are
    // expected to go in untouched.
    static ImageToPDFConfig config(PDFPageSizing sizing, double quality = 1.0, double margin = 0)
    {
        ImageToPDFConfig c;
        c.sizing = sizing;
        c.imageQuality = quality;
        c.marginFraction = margin;
        return c;
    }
};

TEST_F(ImagePagesTest, fitImagePagesTakeTheImageSizeAt150PixelsPerInch)
{
    // One pixel is 72 / 150 = 0.48 points, so 3000 × 4000 becomes 1440 × 1920. The sides are
    // limited separately: 40000 pixels would be 19200 points and stop at 14400, while the 8 pixels
    // beside them stay 3.84. A single pixel, 0.48 points, is raised to 1.
    const std::vector<std::filesystem::path> images{jpeg("photo.jpg", 3000, 4000), jpeg("wide.jpg", 40000, 8),
                                                    jpeg("tiny.jpg", 1, 1)};
    const auto pdf = syncWait(engine.makePDF(images, config(PDFPageSizing::fitImage()), "Scan"));
    EXPECT_EQ(pdf, workspace() / "Scan.pdf");
    expectQpdfCheck(pdf);
    const auto info = pdfinfoPages(pdf);
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    1 size:  1440 x 1920 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  14400 x 3.84 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    3 size:  1 x 1 pts"), std::string::npos) << info;
    // One document gives one stamp, however many images went into it.
    ASSERT_EQ(stamps().size(), 1u);
    EXPECT_EQ(stamps()[0].file, pdf);
    EXPECT_EQ(stamps()[0].creator, "Quillo");
}

TEST_F(ImagePagesTest, fullQualityEmbedsTheJPEGBytesUnchanged)
{
    const auto photo = jpeg("photo.jpg", 640, 480);
    const auto turned = jpeg("turned.jpg", 640, 480, 6);
    const auto pdf = syncWait(engine.makePDF({photo, turned}, config(PDFPageSizing::fitImage()), "Embedded"));
    // The list shows the stored pixel size, so the turned photo still counts as 640 × 480: its
    // rotation belongs to the page and not to the image data.
    const auto list = runTool({"pdfimages", "-list", pdf.string()});
    std::istringstream lines(list.output);
    std::string line;
    int jpegs = 0;
    while (std::getline(lines, line))
        if (line.find(" jpeg ") != std::string::npos && line.find(" 640   480 ") != std::string::npos)
            ++jpegs;
    EXPECT_EQ(jpegs, 2) << list.output;
    // With -j, pdfimages writes JPEG streams out as they are stored, which makes a byte comparison
    // with the inputs meaningful. Its output is numbered from 000.
    ASSERT_EQ(runTool({"pdfimages", "-j", pdf.string(), file("out").string()}).exitCode, 0);
    EXPECT_TRUE(readAll(file("out-000.jpg")) == readAll(photo));
    EXPECT_TRUE(readAll(file("out-001.jpg")) == readAll(turned));
    // The turned photo stands upright: a portrait page, its red left half now on top.
    const auto info = pdfinfoPages(pdf);
    // The upright size is 480 × 640 pixels, and at 0.48 points each that is 230.4 × 307.2.
    EXPECT_NE(info.find("Page    2 size:  230.4 x 307.2 pts"), std::string::npos) << info;
    const auto render = imaging::decode(PDFEngine::pagePNGData(pdf, 1, std::nullopt, 72));
    ASSERT_TRUE(render);
    // Sampling 40 pixels in from the top and bottom stays clear of the edges and of the boundary
    // between the two colours in the middle.
    const auto top = render->at(render->width / 2, 40), bottom = render->at(render->width / 2, render->height - 40);
    EXPECT_GT((top >> 16) & 0xFF, 180u) << std::hex << top;
    EXPECT_GT(bottom & 0xFF, 180u) << std::hex << bottom;
}

TEST_F(ImagePagesTest, lowerQualityReencodesAtLeastATenth)
{
    const auto photo = jpeg("photo.jpg", 320, 240);
    const auto at85 = syncWait(engine.makePDF({photo}, config(PDFPageSizing::fitImage(), 0.85), "q85"));
    // 0.05 lies below the lowest quality and is raised to 0.1, so this file must hold the same
    // image bytes as the one made with 0.1.
    const auto at05 = syncWait(engine.makePDF({photo}, config(PDFPageSizing::fitImage(), 0.05), "q05"));
    const auto at10 = syncWait(engine.makePDF({photo}, config(PDFPageSizing::fitImage(), 0.1), "q10"));
    for (const auto& [pdf, prefix] : {std::pair{at85, "a"}, std::pair{at05, "b"}, std::pair{at10, "c"}})
        ASSERT_EQ(runTool({"pdfimages", "-j", pdf.string(), file(prefix).string()}).exitCode, 0);
    EXPECT_TRUE(readAll(file("a-000.jpg")) != readAll(photo));
    EXPECT_TRUE(readAll(file("b-000.jpg")) == readAll(file("c-000.jpg")));
    EXPECT_TRUE(readAll(file("a-000.jpg")) != readAll(file("b-000.jpg")));
    // Only the compression changes; the pixel width stays 320.
    const auto reencoded = imaging::probe(imaging::readFile(file("a-000.jpg")).value());
    ASSERT_TRUE(reencoded);
    EXPECT_EQ(reencoded->width, 320);
}

TEST_F(ImagePagesTest, fixedPagesCentreTheImageWithItsMargin)
{
    const auto landscape = jpeg("landscape.jpg", 400, 200);
    const auto pdf = syncWait(engine.makePDF({landscape}, config(PDFPageSizing::a4()), "A4"));
    EXPECT_NE(pdfinfoPages(pdf).find("Page    1 size:  595.2 x 841.8 pts"), std::string::npos);
    const auto page = imaging::decode(PDFEngine::pagePNGData(pdf, 0, std::nullopt, 72));
    // The image takes 297.6 of 841.8 points, leaving about 272 above and below. Rows 100 and 740
    // are therefore blank, while row 421 crosses the picture, which reaches the left edge.
    ASSERT_TRUE(page);
    // Scaled to the width (297.6 points tall), centred: white above and below.
    EXPECT_EQ(page->at(300, 100) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(page->at(300, 740) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(page->at(2, 421) & 0xFFFFFF, 0xFFFFFFu);

    // The margin is a fraction of the page: 0.05 × 595.2 = 29.76. The picture then runs from about
    // x 30 to 565, so 27 and 567 are white and 32 is not.
    const auto framed = syncWait(engine.makePDF({landscape}, config(PDFPageSizing::a4(), 1.0, 0.05), "Framed"));
    const auto withMargin = imaging::decode(PDFEngine::pagePNGData(framed, 0, std::nullopt, 72));
    ASSERT_TRUE(withMargin);
    // 29.76 points of white on every side.
    EXPECT_EQ(withMargin->at(27, 421) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NE(withMargin->at(32, 421) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(withMargin->at(567, 421) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ImagePagesTest, unreadableImagesAreSkippedWithProgress)
{
    fx::writeBytes(file("broken.jpg"), std::string("not an image at all"));
    fx::writeBytes(file("picture.png"), fx::makePNG(100, 50, true));
    std::vector<double> progress;
    const auto pdf = syncWait(engine.makePDF({jpeg("a.jpg", 100, 100), file("broken.jpg"), file("picture.png")},
                                             config(PDFPageSizing::letter()), "Mixed",
                                             [&](double f) { progress.push_back(f); }));
    EXPECT_NE(pdfinfoPages(pdf).find("Pages:           2"), std::string::npos);
    // Progress follows the pages drawn, not the files tried. Drawing has 0.9 to share among three
    // inputs, 0.3 a page, so the broken file repeats 0.3 and the PNG brings it to 0.6. The final
    // 1.0 comes once the document is finished.
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_NEAR(progress[0], 0.3, 1e-9);
    EXPECT_NEAR(progress[1], 0.3, 1e-9);
    EXPECT_NEAR(progress[2], 0.6, 1e-9);
    EXPECT_DOUBLE_EQ(progress[3], 1.0);
    expectQpdfCheck(pdf);
}

TEST_F(ImagePagesTest, makePDFFailures)
{
    auto failure = failureOf([&] { syncWait(engine.makePDF({}, {}, "None")); });
    EXPECT_EQ(*failure, PDFEngineFailure::noInputProvided());
    fx::writeBytes(file("broken.jpg"), std::string("nope"));
    // When no image can be read, the error names the first one, and neither a file nor a stamp may
    // remain. One readable image would have been enough to succeed.
    failure = failureOf([&] { syncWait(engine.makePDF({file("broken.jpg"), file("missing.png")}, {}, "Bad")); });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::unreadableImage, file("broken.jpg")));
    EXPECT_FALSE(std::filesystem::exists(workspace() / "Bad.pdf"));
    EXPECT_TRUE(stamps().empty());
}

TEST_F(ImagePagesTest, cancellationStopsBeforeTheNextImage)
{
    const std::vector<std::filesystem::path> images{jpeg("a.jpg", 50, 50), jpeg("b.jpg", 50, 50), jpeg("c.jpg", 50, 50)};
    concurrency::CancellationToken token;
    int calls = 0;
    int pagesDrawn = 0;
    {
        graphics::PDFContext context(file("partial.pdf"));
        // The callback cancels after the first page, so the token is seen before the second image
        // begins. Drawing then returns normally instead of throwing, and pagesDrawn, passed by
        // reference, tells the caller how far it got.
        PDFEngine::drawImagePages(images, context, config(PDFPageSizing::fitImage()), pagesDrawn,
                                  [&](double) {
                                      ++calls;
                                      token.cancel();
                                  },
                                  token);
        context.finish();
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(pagesDrawn, 1);
}

TEST_F(ImagePagesTest, cancelledMakePDFWritesNothing)
{
    const std::vector<std::filesystem::path> images{jpeg("a.jpg", 50, 50), jpeg("b.jpg", 50, 50)};
    // The task cancels itself before it awaits the engine. The awaited call sees that same
    // cancellation, and syncWait rethrows the error here.
    EXPECT_THROW(syncWait(concurrency::taskFrom([&]() -> Task<void> {
                     (co_await concurrency::currentCancellation()).cancel();
                     co_await engine.makePDF(images, config(PDFPageSizing::fitImage()), "Cancelled");
                 })),
                 concurrency::CancellationError);
    EXPECT_FALSE(std::filesystem::exists(workspace() / "Cancelled.pdf"));
    EXPECT_TRUE(stamps().empty());
}

TEST_F(ImagePagesTest, exportImagesWritesOnePNGPerPage)
{
    const auto source = textPDF("Quarterly.pdf", {{"one"}, {"two", {612, 792}, 90}, {"three"}});
    std::vector<double> progress;
    const auto files = syncWait(engine.exportImages(source, PageScope::allPages(), 72, std::string("Report"),
                                                    std::nullopt, [&](double f) { progress.push_back(f); }));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], workspace() / "Report page 1.png");
    EXPECT_EQ(files[1], workspace() / "Report page 2.png");
    EXPECT_EQ(files[2], workspace() / "Report page 3.png");
    // The page is turned by 90, so its 612 × 792 points come out as 792 × 612 pixels at 72 dpi,
    // one pixel per point.
    const auto second = imaging::probe(*imaging::readFile(files[1]));
    EXPECT_EQ(second->width, 792);
    EXPECT_EQ(second->height, 612);
    // Here the last page itself brings progress to 1.0; there is no separate closing step as in
    // makePDF.
    EXPECT_EQ(progress.size(), 3u);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // Without a name the source's stem is used. Scopes count from 0 but file names from 1, so
    // index 2 becomes page 3.
    const auto unnamed = syncWait(engine.exportImages(source, PageScope::pages({2}), 36, std::nullopt, std::nullopt));
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0], workspace() / "Quarterly page 3.png");
}

TEST_F(ImagePagesTest, exportImagesFailures)
{
    const auto source = textPDF("three.pdf", {{"1"}, {"2"}, {"3"}});
    auto failure = failureOf([&] {
        syncWait(engine.exportImages(source, PageScope::pages({5}), 72, std::nullopt, std::nullopt));
    });
    EXPECT_EQ(*failure, PDFEngineFailure::emptyPageSelection());
    // The workspace may be absent or present but empty; both mean that nothing was written.
    EXPECT_FALSE(std::filesystem::exists(workspace()) && !std::filesystem::is_empty(workspace()));
    fx::writeEncryptedCopy(source, file("locked.pdf"), "pw", "pw");
    failure = failureOf([&] {
        syncWait(engine.exportImages(file("locked.pdf"), PageScope::allPages(), 72, std::nullopt, std::nullopt));
    });
    EXPECT_EQ(*failure, PDFEngineFailure(PDFEngineError::documentIsLocked, file("locked.pdf")));
    // The page exists but its box has no area, so there is nothing to draw, and the error is the
    // same as for an empty selection.
    const auto flat = textPDF("flat.pdf", {{"x", {612, 792}, 0, graphics::Rect{0, 0, 0, 0}}});
    failure = failureOf([&] {
        syncWait(engine.exportImages(flat, PageScope::allPages(), 72, std::nullopt, std::nullopt));
    });
    EXPECT_EQ(*failure, PDFEngineFailure::emptyPageSelection());
}

}  // namespace
}  // namespace quillo::pdf::test
