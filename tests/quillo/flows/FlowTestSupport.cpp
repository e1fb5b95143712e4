/*
 * Builds the PDFs that the flow tests work on and reads them back through pdftotext and qpdf. The
 * fixture methods put such a file in the documents folder, look up its record in the store, and
 * bundle the fixture's own engine, store and router for a flow. Failures are reported as non-fatal
 * gtest failures, so a test runs on after them.
 */
#include "tests/quillo/flows/FlowTestSupport.h"

#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "tests/support/Tools.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace quillo::flows::test {

std::filesystem::path textPdf(const std::filesystem::path& file, const std::vector<std::string>& texts,
                              graphics::Size size)
{
    std::filesystem::create_directories(file.parent_path());
    graphics::PDFContext context(file, size);
    for (const auto& text : texts) {
        graphics::Canvas& canvas = context.beginPage(size);
        graphics::TextStyle style;
        style.font.size = 28;
        // The box leaves 72 on either side: a page 612 wide gives a text box 468 wide.
        canvas.drawText(text, style, {72, 360, size.width - 144, 60});
    }
    EXPECT_TRUE(context.finish());
    return file;
}

std::string pageText(const std::filesystem::path& file, int page, const char* mode)
{
    // The same number as first and last page limits the output to that page; pdftotext counts from
    // 1.
    const auto n = std::to_string(page);
    const auto r = quillo::test::runTool({"pdftotext", "-f", n, "-l", n, mode, file.string(), "-"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

void expectQpdfCheckPasses(const std::filesystem::path& file)
{
    const auto check = quillo::test::runTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << file << "\n" << check.output;
}

std::filesystem::path writePhotoPdf(pdf::PDFEngine& engine, const std::filesystem::path& destination)
{
    // Smooth colour with grain: JPEG shrinks it well, PNG does not.
    imaging::Image image(480, 320);
    // A fixed seed repeats the same grain on each run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Red runs from 40 at the left to 219 at the right, since 180 * 479 / 480 is 179 in
            // integers.
            auto channel = [&](int base) { return std::uint32_t(std::clamp(base + grain(random), 0, 255)); };
            image.at(x, y) = 0xFF000000u | (channel(40 + 180 * x / image.width) << 16) |
                             (channel(60 + 150 * y / image.height) << 8) | channel(120);
        }
    const auto png = imaging::encodePNG(image);
    const auto picture = destination.parent_path() / (destination.stem().string() + ".png.tmp");
    std::filesystem::create_directories(destination.parent_path());
    {
        // The inner scope closes the stream, so the whole PNG is on disk before the engine reads
        // it.
        std::ofstream out(picture, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
    // 306 by 204 keeps the picture's 3:2 shape.
    pdf::ImageToPDFConfig config{pdf::PDFPageSizing::fixed({306, 204}), 0, 1};
    const auto made = concurrency::syncWait(engine.makePDF({picture}, config, "photo"));
    // Removed so that only the PDF stays in the destination folder.
    std::filesystem::remove(picture);
    std::filesystem::rename(made, destination);
    return destination;
}

FlowTest::FlowTest()
    : engine([this](const std::string& name, const std::string& extension) {
          return files.temporaryURL(name, extension);
      })
{
}

storage::StoredDocument FlowTest::addPhotoPdf(const std::string& relativePath)
{
    writePhotoPdf(engine, documents() / relativePath);
    return recordOf(relativePath);
}

storage::StoredDocument FlowTest::recordOf(const std::string& relativePath)
{
    for (const auto& document : wait(store.documents("")))
        if (document.relativePath == relativePath)
            return document;
    // The caller gets an empty record after this failure.
    ADD_FAILURE() << "no document at " << relativePath;
    return {};
}

ToolFlow::Services FlowTest::services()
{
    // The last callback counts dismissals through this, so the fixture must outlive the flow.
    return {listing, store, lock, engine, &router, nullptr, &clock, {}, {}, [this] { ++dismissals; }};
}

void FlowTest::settle()
{
    // Jobs posted back from the engine's and the store's executors.
    for (int i = 0; i < 3; ++i)
        concurrency::MainExecutor::shared().runUntilIdle();
}

}  // namespace quillo::flows::test
