#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/text/TranslationBlock.h"
#include "quillo/pdf/text/TranslationRenderer.h"

#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Files.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"

#include <cmath>

namespace quillo::pdf::test {
namespace {

using concurrency::syncWait;
using pdf::TranslationBlock;
using Layout = pdf::TranslationRenderer::Layout;

class TranslatedPagesTest : public EngineTest {
protected:
    std::vector<TranslationBlock> translatedBlocks(const std::filesystem::path& pdf, int page, const std::string& text)
    {
        auto blocks = syncWait(engine.translationBlocks(finder, pdf, page, std::nullopt));
        for (auto& b : blocks)
            b.translatedText = text;
        return blocks;
    }

    PageTextFinder finder{engine, nullptr};
};

TEST_F(TranslatedPagesTest, onlyThePageWithBlocksBecomesAPictureWithItsTranslation)
{
    const auto pdf = textPDF("Five.pdf", {{"Alpha first page"}, {"Bravo second page"}, {"Charlie middle page"},
                                          {"Delta fourth page"}, {"Echo fifth page"}});
    auto blocks = translatedBlocks(pdf, 2, "Traducido medio");
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].sourceText, "Charlie middle page");
    EXPECT_EQ(blocks[0].pageIndex, 2);
    auto stray = blocks[0];
    stray.pageIndex = 9;  // beyond the document: ignored
    blocks.push_back(stray);

    std::vector<double> progress;
    const auto out = syncWait(engine.renderTranslation(pdf, blocks, Layout::replace, false, 200, "Five translated",
                                                       std::nullopt, [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(out.filename(), "Five translated.pdf");
    expectQpdfCheck(out);
    const std::vector<double> expected{0.19, 0.38, 0.57, 0.76, 0.95, 1.0};
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(progress[i], expected[i], 1e-9);

    const auto before = toolPageTexts(pdf);
    const auto after = toolPageTexts(out);
    ASSERT_EQ(after.size(), 5u);
    for (const int i : {0, 1, 3, 4})
        EXPECT_EQ(after[std::size_t(i)], before[std::size_t(i)]) << "page " << i;

    const auto frame = pdf::TranslationRenderer::pageBox(blocks[0], 612, 792);
    const auto painted = pdf::TranslationRenderer::paintedBox(frame);
    const auto words = toolWords(out, 3);
    ASSERT_FALSE(words.empty());
    std::string text;
    for (const auto& w : words) {
        text += w.text + " ";
        EXPECT_GE(w.box.minX(), painted.minX() - 1) << w.text;
        EXPECT_LE(w.box.maxX(), painted.maxX() + 1) << w.text;
        EXPECT_GE(w.box.minY(), painted.minY() - 1) << w.text;
        EXPECT_LE(w.box.maxY(), painted.maxY() + frame.height) << w.text;  // a one-line block may overflow a little
    }
    EXPECT_EQ(text, "Traducido medio ");

    const auto images = toolImages(out);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].page, 3);
    EXPECT_NEAR(images[0].width, 612.0 / 72 * 200, 2);
    EXPECT_NEAR(images[0].height, 792.0 / 72 * 200, 2);
}

// A photo's page (no text of its own) keeps its JPEG as it is, at its own
// size: the translation is laid over it, not the page redrawn as a bigger
// lossless picture. The kept file is about the photo's size.
TEST_F(TranslatedPagesTest, aPhotosPageKeepsItsJPEGUnderTheTranslation)
{
    // A photo-like picture with detail everywhere, so that its JPEG is large.
    imaging::Image picture(1600, 1200);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const auto v = static_cast<std::uint32_t>((x * 7 + y * 13 + (x * y) % 97) & 0xFF);
            picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = 0xFF000000u | (v << 16) | ((255 - v) << 8) | (v / 2);
        }
    const auto jpeg = imaging::encodeJPEG(picture, 0.9);
    ASSERT_TRUE(jpeg);
    const auto photo = file("photo.jpg");
    foundation::files::writeFileAtomically(photo, std::string(jpeg->begin(), jpeg->end()));
    const auto page = syncWait(engine.makePDF({photo}, ImageToPDFConfig{PDFPageSizing::fitImage(), 0, 1.0}, "Photo"));
    ASSERT_TRUE(toolPageText(page, 1).find_first_not_of(" \n\f") == std::string::npos) << "the page has no text";

    // The blocks a text page of the photo's shape gives, laid on the photo's page.
    const auto shaped = textPDF("Shaped.pdf", {{"Bienvenue au port"}});
    auto blocks = translatedBlocks(shaped, 0, "Welcome to the harbour");
    ASSERT_FALSE(blocks.empty());
    const auto out = syncWait(engine.renderTranslation(page, blocks, Layout::replace, false, 200, "Photo translated",
                                                       std::nullopt, {}));
    expectQpdfCheck(out);
    const auto images = toolImages(out);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, 1600);
    EXPECT_EQ(images[0].height, 1200);
    EXPECT_LE(static_cast<double>(std::filesystem::file_size(out)), 1.5 * static_cast<double>(jpeg->size()));
    EXPECT_NE(toolPageText(out, 1).find("Welcome to the harbour"), std::string::npos);
}

TEST_F(TranslatedPagesTest, aTurnedPageIsDrawnUprightWithoutRotation)
{
    const auto pdf = textPDF("Turned.pdf", {{"Plain page here"}, {"Turned page text", {612, 792}, 90}});
    // The fixture's text runs down the turned page; the translation goes across it.
    TranslationBlock block;
    block.pageIndex = 1;
    block.frame = {0.1, 0.1, 0.6, 0.06};
    block.relativeSize = 0.03;
    block.lineCount = 1;
    block.translatedText = "Girada";
    const std::vector<TranslationBlock> blocks{block};
    const auto out = syncWait(engine.renderTranslation(pdf, blocks, Layout::replace, false, 200, "Turned es",
                                                       std::nullopt));
    const auto pages = toolPages(out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].rotation, 0);
    EXPECT_NEAR(pages[1].size.width, 792, 0.5);
    EXPECT_NEAR(pages[1].size.height, 612, 0.5);
    EXPECT_NE(toolPageText(out, 2).find("Girada"), std::string::npos);
    EXPECT_EQ(toolPageText(out, 1), toolPageText(pdf, 1));
}

TEST_F(TranslatedPagesTest, withoutTranslationsNothingIsWritten)
{
    const auto pdf = textPDF("Plain.pdf", {{"Some words here"}});
    auto blocks = translatedBlocks(pdf, 0, "");
    ASSERT_FALSE(blocks.empty());
    const auto failure = failureOf([&] {
        syncWait(engine.renderTranslation(pdf, blocks, Layout::replace, false, 200, "Plain es", std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::noInputProvided);
    EXPECT_TRUE(fileNamesIn(workspace()).empty());
}

TEST_F(TranslatedPagesTest, previewsAreScaledAtMostThreeTimes)
{
    const auto pdf = textPDF("Letter.pdf", {{"Some words here"}});
    const auto blocks = translatedBlocks(pdf, 0, "Unas palabras");
    struct Case {
        double maxDimension;
        int width, height;
    };
    for (const auto c : {Case{1200, 928, 1200}, Case{4000, 1836, 2376}}) {
        SCOPED_TRACE(c.maxDimension);
        const auto jpeg = syncWait(
            engine.translatedPagePreview(pdf, 0, blocks, Layout::replace, false, c.maxDimension, std::nullopt));
        const auto info = imaging::probe(jpeg);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->format, imaging::ImageFormat::jpeg);
        EXPECT_EQ(info->width, c.width);
        EXPECT_EQ(info->height, c.height);
    }
    const auto failure = failureOf([&] {
        syncWait(engine.translatedPagePreview(pdf, 4, blocks, Layout::replace, false, 800, std::nullopt));
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), PDFEngineError::pageIndexOutOfRange);
}

}  // namespace
}  // namespace quillo::pdf::test
