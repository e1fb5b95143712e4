#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "tests/quillo/pdf/engine/EngineTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <regex>

namespace quillo::pdf::test {
namespace {

namespace fx = quillo::test::pdf;
using concurrency::syncWait;

// A photo-like picture: smooth gradients with grain, which JPEG shrinks well
// and PNG does not.
imaging::Image grainyPicture(int width, int height, unsigned seed)
{
    imaging::Image image(width, height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto channel = [&](int base) { return std::uint32_t(std::clamp(base + grain(random), 0, 255)); };
            const int r = 40 + 180 * x / width, g = 60 + 150 * y / height, b = 200 - 120 * (x + y) / (width + height);
            image.at(x, y) = 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    return image;
}

// Lines of dark words on paper with grain, as a scan of a typed page shows
// them: `tint` takes that much off the paper's blue, 0 for grey.
imaging::Image typeOnPaper(int width, int height, unsigned seed, int grain, int tint)
{
    imaging::Image page(width, height);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> word(width / 100, width / 20), paper(-grain, grain);
    for (auto& p : page.pixels) {
        const auto v = std::uint32_t(std::clamp(236 + paper(random), 0, 255));
        p = 0xFF000000u | (v << 16) | (v << 8) | (v - std::uint32_t(tint));
    }
    const int line = height / 127, lead = height / 63;
    for (int top = height / 11; top + line < height - height / 11; top += lead)
        for (int x = width / 10; x < width - width / 7;) {
            const int length = word(random);
            for (int y = top; y < top + line; ++y)
                for (int dx = 0; dx < length && x + dx < width - width / 10; ++dx)
                    page.at(x + dx, y) = ((x + dx + y) % 3 == 0) ? 0xFF202020u : 0xFF505050u;
            x += length + width / 120;
        }
    return page;
}

// The PSNR in dB of a grey render against another of the same page; 0 when
// either failed or they differ in size.
double renderPSNR(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after)
{
    if (before.empty() || after.size() != before.size())
        return 0;
    double squares = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        squares += double(int(before[i]) - int(after[i])) * double(int(before[i]) - int(after[i]));
    const double mse = squares / double(before.size());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : std::numeric_limits<double>::infinity();
}

// The mean difference of two grey renders of one page; infinite when
// either failed or they differ in size.
double meanRenderDifference(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after)
{
    if (before.empty() || after.size() != before.size())
        return std::numeric_limits<double>::infinity();
    double difference = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        difference += std::abs(int(before[i]) - int(after[i]));
    return difference / double(before.size());
}

std::string fileBytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's bytes with the identifier pair of its trailer blanked out.
std::string withoutIdentifier(std::string bytes)
{
    static const std::regex identifier(R"(/ID \[ ?<[0-9a-fA-F]*> ?<[0-9a-fA-F]*> ?\])");
    return std::regex_replace(bytes, identifier, "/ID []");
}

class CompressionTest : public EngineTest {
protected:
    // One page of `page` points showing a picture file edge to edge.
    std::filesystem::path scan(const std::string& name, const std::vector<std::uint8_t>& picture, graphics::Size page)
    {
        const auto pictureFile = file(name + ".img");
        fx::writeBytes(pictureFile, picture);
        const auto made = syncWait(engine.makePDF({pictureFile}, ImageToPDFConfig{PDFPageSizing::fixed(page), 0, 1},
                                                  name));
        const auto kept = file(name + ".pdf");
        std::filesystem::rename(made, kept);
        return kept;
    }

    std::vector<std::string> workspaceNames() const { return fileNamesIn(workspace()); }
};

TEST_F(CompressionTest, theStrongerLevelsBringPicturesDownToScreenSizeAsJPEG)
{
    // 1200 × 800 pixels on a 306 × 204 point page: a screen needs 612 × 408.
    const auto input = scan("photo", *imaging::encodePNG(grainyPicture(1200, 800, 7)), {306, 204});
    ASSERT_EQ(toolImages(input).at(0).encoding, "image");
    std::vector<double> progress;
    const auto result = syncWait(engine.compress(input, CompressionLevel::balanced, "Smaller", std::nullopt,
                                                 [&](double f) { progress.push_back(f); }));
    EXPECT_EQ(result.url.filename(), "Smaller.pdf");
    EXPECT_FALSE(result.keptOriginal);
    EXPECT_EQ(result.originalByteCount, static_cast<std::int64_t>(std::filesystem::file_size(input)));
    EXPECT_EQ(result.compressedByteCount, static_cast<std::int64_t>(std::filesystem::file_size(result.url)));
    EXPECT_GT(result.savedFraction(), 0.5);
    expectQpdfCheck(result.url);
    const auto images = toolImages(result.url);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, 612);
    EXPECT_EQ(images[0].height, 408);
    EXPECT_EQ(toolPages(result.url).at(0).size, (graphics::Size{306, 204}));
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.3, 0.8, 1.0}));
    EXPECT_EQ(workspaceNames(), std::vector<std::string>{"Smaller.pdf"});

    // Light keeps every pixel and only changes the encoding.
    const auto light = syncWait(engine.compress(input, CompressionLevel::light, "Light", std::nullopt));
    const auto lightImages = toolImages(light.url);
    ASSERT_EQ(lightImages.size(), 1u);
    EXPECT_EQ(lightImages[0].width, 1200);
    EXPECT_EQ(lightImages[0].encoding, "jpeg");
}

// A grey scan, a colour photo and a turned photo (whose orientation a PDF
// reader ignores) on pages that need far fewer pixels: each comes out at the
// screen's size, or at a whole fraction of its own no smaller than that
// (one only a little finer keeps its own, and so does a scan whose ruled
// lines and grain a smaller copy would blur more than a coarser encoding
// of its own pixels loses), grey pictures with one component, every picture
// as the reader showed it before, and the result opens and renders.
TEST_F(CompressionTest, picturesShrinkToTheirPagesGreyOnesToOneComponent)
{
    auto grey = grainyPicture(1700, 2200, 3);
    for (auto& p : grey.pixels) {
        const std::uint32_t v = (p >> 8) & 0xFF;
        p = 0xFF000000u | (v << 16) | (v << 8) | v;
    }
    imaging::Image ruled(1700, 2200);
    {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> grain(-20, 20);
        for (int y = 0; y < ruled.height; ++y)
            for (int x = 0; x < ruled.width; ++x) {
                const auto v = std::uint32_t(std::clamp((y % 60 < 4 ? 75 : 225) + grain(random), 0, 255));
                ruled.at(x, y) = 0xFF000000u | (v << 16) | (v << 8) | v;
            }
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> picture;
        graphics::Size page;
        int width, height;  // what the picture comes out as
        std::string color;
        int components;
        bool embeddedAsIs = false;  // the JPEG's own bytes in the page, its orientation drawn by the page
        CompressionLevel level = CompressionLevel::balanced;
    };
    const Case cases[] = {
        {"grey scan", *imaging::encodeJPEG(grey, 0.92), {612, 792}, 1224, 1584, "gray", 1},
        // 2.2 times what the screen needs: each pixel the average of its own 2 × 2 block.
        {"colour photo", *imaging::encodeJPEG(grainyPicture(1600, 1200, 5), 0.92), {360, 270}, 800, 600, "rgb", 3},
        {"a ruled grainy scan keeps its pixels", *imaging::encodeJPEG(ruled, 0.92), {612, 792}, 1700, 2200, "gray", 1},
        // The strongest level's budget buys the full size only at a low quality, which still loses less than the blur.
        {"a ruled grainy scan keeps its pixels at the strongest level", *imaging::encodeJPEG(ruled, 0.92), {612, 792},
         1700, 2200, "gray", 1, false, CompressionLevel::aggressive},
        // 150 dpi where a screen needs 144: a step that small would blur every pixel to save little.
        {"a scan a little finer than a screen keeps its pixels", *imaging::encodeJPEG(grainyPicture(1275, 1650, 4), 0.92),
         {612, 792}, 1275, 1650, "rgb", 3},
        {"a photo tagged as turned", fx::tagOrientation(*imaging::encodeJPEG(grainyPicture(1600, 1200, 9), 0.92), 3),
         {360, 270}, 800, 600, "rgb", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(workspace());
        auto input = file(std::string(c.name) + ".pdf");
        if (c.embeddedAsIs) {
            graphics::PDFContext context(input, c.page);
            ASSERT_TRUE(context.beginPage(c.page).drawEncodedImage(c.picture, {0, 0, c.page.width, c.page.height}));
            ASSERT_TRUE(context.finish());
        } else {
            input = scan(c.name, c.picture, c.page);
        }
        const auto before = toolGreyRender(input, 20);
        const auto result = syncWait(engine.compress(input, c.level, "Smaller", std::nullopt));
        EXPECT_FALSE(result.keptOriginal);
        expectQpdfCheck(result.url);
        const auto images = toolImages(result.url);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].encoding, "jpeg");
        EXPECT_EQ(images[0].width, c.width);
        EXPECT_EQ(images[0].height, c.height);
        EXPECT_EQ(images[0].color, c.color);
        EXPECT_EQ(images[0].components, c.components);
        EXPECT_LT(meanRenderDifference(before, toolGreyRender(result.url, 20)), 6.0);
    }
}

// The strongest level sits at or beyond what re-encoding every picture at
// its own size and the level's quality gives: no larger, and drawn within
// half a decibel of it. Scans and photos finer than a screen needs keep
// their pixels: scaled down to it, they would lose several decibels that a
// coarser encoding of their own pixels does not.
TEST_F(CompressionTest, theStrongestLevelIsNoLargerThanItsQualityAtItsOwnSizeAndDrawnAsWell)
{
    struct Case {
        const char* name;
        imaging::Image picture;
        graphics::Size page;
        int width;  // what the picture comes out as
    };
    const Case cases[] = {
        {"a tinted scan of type at 300 dpi", typeOnPaper(2550, 3300, 31, 10, 14), {612, 792}, 2550},
        {"a grey scan of type at 200 dpi", typeOnPaper(1700, 2200, 32, 6, 0), {612, 792}, 1700},
        {"a clean scan of type at 300 dpi", typeOnPaper(2550, 3300, 33, 0, 0), {612, 792}, 2550},
        {"a grainy photo at 200 dpi", grainyPicture(1700, 2200, 34), {612, 792}, 1700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(workspace());
        const bool grey = imaging::isGrey(c.picture);
        const auto stored = *imaging::encodeJPEG(c.picture, imaging::JPEGEncoding{0.92, grey, false});
        const auto input = scan("input", stored, c.page);
        // The input's own pixels re-encoded at the level's quality, as a fixed-quality optimiser does.
        const auto fixed = scan("fixed",
                                *imaging::encodeJPEG(*imaging::decodeAsStored(stored), imaging::JPEGEncoding{0.4, grey, false}),
                                c.page);
        const auto result = syncWait(engine.compress(input, CompressionLevel::aggressive, "Smaller", std::nullopt));
        EXPECT_FALSE(result.keptOriginal);
        expectQpdfCheck(result.url);
        const auto images = toolImages(result.url);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].width, c.width);
        EXPECT_LE(result.compressedByteCount, static_cast<std::int64_t>(std::filesystem::file_size(fixed)));
        const auto before = toolGreyRender(input, 100);
        EXPECT_GE(renderPSNR(before, toolGreyRender(result.url, 100)), renderPSNR(before, toolGreyRender(fixed, 100)) - 0.5);
    }
}

TEST_F(CompressionTest, aPictureWhoseJPEGStillRepeatsIsDeflatedAsWell)
{
    // Type on faintly grained paper: most blocks are the same paper, which
    // the JPEG codes as nearly the same bits again and again.
    const imaging::Image page = typeOnPaper(1275, 1650, 21, 3, 8);
    imaging::Image noise(1275, 1650);
    {
        std::mt19937 random(21);
        std::uniform_int_distribution<int> any(0, 255);
        for (auto& p : noise.pixels)
            p = 0xFF000000u | (std::uint32_t(any(random)) << 16) | (std::uint32_t(any(random)) << 8)
                | std::uint32_t(any(random));
    }
    struct Case {
        const char* name;
        imaging::Image picture;
        std::string filter;
    };
    const Case cases[] = {
        {"type on paper", page, "[ /FlateDecode /DCTDecode ]"},
        {"noise all over", noise, "/DCTDecode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(workspace());
        const auto input = scan(c.name, *imaging::encodePNG(c.picture), {612, 792});
        const auto before = toolGreyRender(input, 30);
        for (const CompressionLevel level : kAllCompressionLevels) {
            SCOPED_TRACE(std::string(rawValue(level)));
            const auto result = syncWait(engine.compress(input, level, "Smaller", std::nullopt));
            EXPECT_FALSE(result.keptOriginal);
            expectQpdfCheck(result.url);
            const auto images = toolImages(result.url);
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images[0].encoding, "jpeg");
            EXPECT_EQ(toolStreamFilter(result.url, images[0].object), c.filter);
            EXPECT_LT(meanRenderDifference(before, toolGreyRender(result.url, 30)), 6.0);
            std::filesystem::remove(result.url);
        }
    }
}

TEST_F(CompressionTest, aScanThatResavingCannotShrinkIsRasterisedAtItsOwnPageSize)
{
    // A JPEG already below the re-save's quality and encoded as compactly,
    // at less than screen resolution, its grain too coarse for deflate to
    // find repeats in: re-saving keeps it, so the image-only copy is tried.
    imaging::Image picture = grainyPicture(1500, 1950, 3);
    {
        std::mt19937 random(5);
        std::uniform_int_distribution<int> grain(-40, 40);
        for (auto& p : picture.pixels) {
            const auto v = std::uint32_t(std::clamp(int((p >> 8) & 0xFF) + grain(random), 0, 255));
            p = (p & 0xFFFF00FFu) | (v << 8);
        }
    }
    const auto input = scan("scan", *imaging::encodeJPEG(picture, imaging::JPEGEncoding{0.3, false, true}), {1000, 1300});
    const auto result = syncWait(engine.compress(input, CompressionLevel::aggressive, "Scan", std::nullopt));
    EXPECT_FALSE(result.keptOriginal);
    EXPECT_LT(result.compressedByteCount, result.originalByteCount);
    expectQpdfCheck(result.url);
    const auto images = toolImages(result.url);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(std::max(images[0].width, images[0].height), 1400);
    // Compression never changes page sizes.
    const auto pages = toolPages(result.url);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].size.width, 1000, 0.01);
    EXPECT_NEAR(pages[0].size.height, 1300, 0.01);
    EXPECT_EQ(workspaceNames(), std::vector<std::string>{"Scan.pdf"});
}

TEST_F(CompressionTest, aFileThatCannotShrinkIsCopiedAndSaysSo)
{
    const auto text = textPDF("text.pdf", {{"Words only"}});
    // A re-save of a re-save is as small as re-saving gets.
    const auto first = syncWait(engine.compress(text, CompressionLevel::light, "First", std::nullopt));
    std::filesystem::rename(first.url, file("first.pdf"));
    for (const CompressionLevel level : kAllCompressionLevels) {
        SCOPED_TRACE(rawValue(level));
        const auto again = syncWait(engine.compress(file("first.pdf"), level, "Again", std::nullopt));
        EXPECT_TRUE(again.keptOriginal);
        EXPECT_EQ(again.compressedByteCount, again.originalByteCount);
        EXPECT_EQ(again.savedFraction(), 0);
        EXPECT_EQ(fileBytesOf(again.url), fileBytesOf(file("first.pdf")));
        std::filesystem::remove(again.url);
        EXPECT_TRUE(workspaceNames().empty());
    }
}

// A file whose trailer a careless writer damaged still opens (the reader
// repairs it); what Reduce Size makes of it at every level is a file that
// qpdf --check accepts, never the damage passed on.
TEST_F(CompressionTest, aDamagedTrailerIsNotPassedOn)
{
    struct Damage {
        const char* name;
        std::string from, to;
    };
    const Damage damages[] = {
        {"its /Size renamed", "/Size", "/Rize"},
        {"its startxref pointing nowhere", "startxref\n", "startxref\n9"},
        {"its /Root renamed", "/Root", "/Ruut"},
    };
    const auto sound = textPDF("sound.pdf", {{"Quarterly figures"}, {"Second page"}});
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        std::string bytes = fileBytesOf(sound);
        const auto trailer = bytes.rfind("trailer");
        ASSERT_NE(trailer, std::string::npos) << "a classic trailer to damage";
        const auto at = bytes.find(damage.from, damage.from == "startxref\n" ? 0 : trailer);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, damage.from.size(), damage.to);
        const auto damaged = file("damaged.pdf");
        fx::writeBytes(damaged, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        for (const CompressionLevel level : kAllCompressionLevels) {
            SCOPED_TRACE(rawValue(level));
            CompressionResult result;
            try {
                result = syncWait(engine.compress(damaged, level, "Reduced", std::nullopt));
            } catch (const PDFEngineFailure&) {
                continue;  // refused with a reason: nothing broken is made
            }
            expectQpdfCheck(result.url);
            EXPECT_EQ(toolPageCount(result.url), 2);
            std::filesystem::remove(result.url);
        }
    }
}

// The estimate compresses each level once; compressing the file at one of
// them afterwards hands that copy over instead of compressing again, and the
// other copies go. A file changed since, or a level not measured, is
// compressed anew.
TEST_F(CompressionTest, estimatesMeasureEachLevelOnceAndCompressHandsTheMeasuredCopyOver)
{
    const auto input = scan("photo", *imaging::encodePNG(grainyPicture(800, 600, 5)), {400, 300});
    const std::vector<CompressionLevel> all(std::begin(kAllCompressionLevels), std::end(kAllCompressionLevels));
    struct Case {
        const char* name;
        CompressionLevel level;
        bool changeTheFile;
        std::uint64_t passesToCompress;
    };
    const Case cases[] = {
        {"a measured level", CompressionLevel::balanced, false, 0},
        {"another measured level", CompressionLevel::aggressive, false, 0},
        {"the file written again since", CompressionLevel::balanced, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t before = engine.compressionPasses();
        const auto sizes = syncWait(engine.estimateCompression(input, all, std::nullopt));
        ASSERT_EQ(sizes.size(), 3u);
        EXPECT_EQ(engine.compressionPasses() - before, 3u) << "each level compressed once";
        EXPECT_TRUE(workspaceNames().empty()) << "the measured copies are kept out of the workspace";
        if (c.changeTheFile) {
            // The same bytes written again: a change is a change, whatever it holds.
            const std::string bytes = fileBytesOf(input);
            const auto written = std::filesystem::last_write_time(input);
            std::ofstream(input, std::ios::binary | std::ios::trunc) << bytes;
            std::filesystem::last_write_time(input, written + std::chrono::seconds(2));
        }
        const std::uint64_t measured = engine.compressionPasses();
        const auto result = syncWait(engine.compress(input, c.level, "Chosen", std::nullopt));
        EXPECT_EQ(engine.compressionPasses() - measured, c.passesToCompress);
        EXPECT_EQ(sizes.at(c.level), result.compressedByteCount);
        EXPECT_EQ(std::filesystem::file_size(result.url), std::uintmax_t(result.compressedByteCount));
        EXPECT_EQ(result.url.filename().string().find("Chosen"), 0u) << result.url;
        std::filesystem::remove(result.url);
        EXPECT_TRUE(workspaceNames().empty());
    }

    // A compress after the handed-over one compresses again.
    (void)syncWait(engine.estimateCompression(input, {CompressionLevel::light}, std::nullopt));
    const std::uint64_t measured = engine.compressionPasses();
    const auto first = syncWait(engine.compress(input, CompressionLevel::light, "One", std::nullopt));
    const auto second = syncWait(engine.compress(input, CompressionLevel::light, "Two", std::nullopt));
    EXPECT_EQ(engine.compressionPasses() - measured, 1u);
    // Each write names itself anew in the trailer's /ID, from the time.
    EXPECT_EQ(withoutIdentifier(fileBytesOf(first.url)), withoutIdentifier(fileBytesOf(second.url)));
    std::filesystem::remove(first.url);
    std::filesystem::remove(second.url);
    // A level not measured is compressed.
    (void)syncWait(engine.estimateCompression(input, {CompressionLevel::light}, std::nullopt));
    const auto other = syncWait(engine.compress(input, CompressionLevel::balanced, "Other", std::nullopt));
    EXPECT_EQ(engine.compressionPasses() - measured, 3u);
    std::filesystem::remove(other.url);
    EXPECT_TRUE(workspaceNames().empty());

    // No levels: nothing is opened at all.
    EXPECT_TRUE(syncWait(engine.estimateCompression(file("missing.pdf"), {}, std::nullopt)).empty());
    const auto failure = failureOf([&] {
        syncWait(engine.estimateCompression(file("missing.pdf"), {CompressionLevel::light}, std::nullopt));
    });
    EXPECT_EQ(failure->code(), PDFEngineError::cannotOpenDocument);
}

TEST(CompressionValues, levelsAndResults)
{
    EXPECT_EQ(compressionLevelFromRawValue("aggressive"), CompressionLevel::aggressive);
    EXPECT_EQ(compressionLevelFromRawValue("strongest"), std::nullopt);
    EXPECT_EQ(compressionLevelFromRawValue("Light"), std::nullopt);
    EXPECT_EQ(title(CompressionLevel::aggressive), "Strongest");
    EXPECT_FALSE(rasterSettings(CompressionLevel::light));
    EXPECT_EQ(rasterSettings(CompressionLevel::balanced)->maxPixelSize, 2000);
    EXPECT_DOUBLE_EQ(rasterSettings(CompressionLevel::aggressive)->jpegQuality, 0.55);
    EXPECT_DOUBLE_EQ((CompressionResult{{}, 100, 40, false}.savedFraction()), 0.6);
    EXPECT_DOUBLE_EQ((CompressionResult{{}, 100, 140, false}.savedFraction()), 0);
    EXPECT_DOUBLE_EQ((CompressionResult{{}, 0, 0, true}.savedFraction()), 0);
}

}  // namespace
}  // namespace quillo::pdf::test
