// Measures page rendering against pdftoppm and images-to-PDF against img2pdf,
// on any inputs given on the command line.
//
//   pdf_engine_bench make-inputs DIR            a 100-page PDF and 50 photos to measure with
//   pdf_engine_bench render FILE.pdf [--dpi N] [--runs N] [--warmup N] [--keep DIR]   beside pdftoppm and mutool draw
//   pdf_engine_bench images IMAGE... [--quality Q] [--runs N] [--warmup N] [--keep DIR]
//
// Both sides are whole programs timed from spawn to exit: ours is this
// program rendering the document once (`render ... --once`), start-up and
// exit included as the tools' are, and so is its peak resident set.

#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;

namespace {

// Holds what parse read from the command line for render and images; the values set here stand for
// flags that are not given.
struct Options {
    std::vector<std::string> inputs;
    double dpi = 110;
    double quality = 1.0;
    bench::Options timing{3, 1};  // whole documents: a few runs are enough
    std::optional<fs::path> keep;
    bool once = false;  // our side only, one run: what timeSelf times
};

// Reads the arguments from index first on; main passes 2, past the program's name and the command.
// The --once flag comes back among the inputs and must be taken out here: left in, it would count
// as a second PDF in benchRender and as an image in benchImages.
Options parse(int argc, char** argv, int first)
{
    Options o;
    const auto c = bench::parseFileCommand(argc, argv, first, o.timing, {"--dpi", "--quality"});
    for (const auto& input : c.inputs) {
        if (input == "--once")
            o.once = true;
        else
            o.inputs.push_back(input);
    }
    // The present value goes in as the fallback, so a render without --dpi stays at 110.
    o.dpi = c.number("--dpi", o.dpi);
    o.quality = c.number("--quality", o.quality);
    o.timing = c.timing;
    o.keep = c.keep;
    return o;
}

using bench::writeFile;

fs::path scratch(const std::string& name) { return bench::scratchFolder(name); }

void printOutputSizes(const fs::path& ours, const fs::path& theirs)
{
    // Only files directly in the folder count; a subfolder adds 0.
    auto total = [](const fs::path& dir) {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(dir))
            bytes += entry.is_regular_file() ? entry.file_size() : 0;
        return bytes;
    };
    // Below 1 means our files are smaller: 300 KiB beside 400 KiB gives 0.75. With no bytes on
    // their side the ratio prints as 0.00 instead of dividing by zero.
    const double mine = double(total(ours)), other = double(total(theirs));
    std::printf("PNG output: ours %.1f KiB, theirs %.1f KiB, size ratio %.2f\n", mine / 1024, other / 1024,
                other > 0 ? mine / other : 0.0);
}

int makeInputs(const fs::path& dir)
{
    // Makes dir as well as photos under it, so the PDF written next has its folder.
    fs::create_directories(dir / "photos");
    {
        graphics::PDFContext pdf(dir / "pages-100.pdf");
        graphics::TextStyle body;
        body.font.size = 11;
        const std::string paragraph =
            "The quarterly figures show steady growth across every region, with the strongest gains in the "
            "northern offices. Costs stayed within the plan, and the new warehouse opened two weeks early. ";
        for (int page = 0; page < 100; ++page) {
            auto& canvas = pdf.beginPage({612, 792});
            graphics::TextStyle title;
            title.font.size = 20;
            title.font.weight = 700;
            canvas.drawText("Report page " + std::to_string(page + 1), title, {54, 54, 504, 30});
            std::string text;
            for (int i = 0; i < 14; ++i)
                text += paragraph;
            canvas.drawText(text, body, {54, 100, 504, 560});
            canvas.setFillColor(graphics::Color::rgb(0x2A6FDB, 0.8));
            // The bars share a foot at y 740 and grow upwards by 7 a step: the first is 14 high
            // with its top at 726, the last 63 high with its top at 677, still below the text
            // frame, which ends at 660.
            for (int bar = 0; bar < 8; ++bar)
                canvas.fillRect({70.0 + bar * 60, 740 - (bar + 2) * 7.0, 40, (bar + 2) * 7.0});
        }
        if (!pdf.finish())
            return 1;
    }
    for (int i = 0; i < 50; ++i) {
        imaging::Image photo(2400, 1800);
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                // Both gradients stop at 254 (2399 * 255 / 2400, rounded down), so each stays
                // within its byte when shifted into the pixel.
                const std::uint32_t r = std::uint32_t((x * 255) / photo.width), g = std::uint32_t((y * 255) / photo.height);
                // The exclusive or gives fine detail and i * 13 shifts it from photo to photo: at
                // x 5, y 3 it is 6 in the first photo and 19 in the second. The mask keeps the sum
                // from spilling into green.
                const std::uint32_t b = std::uint32_t(((x ^ y) + i * 13) & 0xFF);
                photo.at(x, y) = 0xFF000000u | (r << 16) | (g << 8) | b;
            }
        char name[32];
        // Two digits keep the names in number order when sorted, as a shell wildcard passes them.
        std::snprintf(name, sizeof name, "photo-%02d.jpg", i + 1);
        writeFile(dir / "photos" / name, *imaging::encodeJPEG(photo, 0.9));
    }
    std::printf("wrote %s and 50 photos in %s\n", (dir / "pages-100.pdf").c_str(), (dir / "photos").c_str());
    return 0;
}

// Runs in two roles: the benchmark itself, and with --once the child process that it times as our
// side.
int benchRender(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "render takes one PDF\n");
        return 2;
    }
    const fs::path pdf = o.inputs[0];
    // A run with --once writes under the folder it is given, as the tools do.
    const fs::path outputs = o.keep ? *o.keep : scratch("render");
    const fs::path oursDir = outputs / "ours";
    const fs::path theirsDir = outputs / "pdftoppm";
    // Both folders must exist before the tools run: pdftoppm is given only a file name prefix and
    // does not make the folder.
    fs::create_directories(oursDir);
    fs::create_directories(theirsDir);
    const auto renderAll = [&] {
        const auto document = pdf::PDFEngine::openDocument(pdf, std::nullopt);
        for (int i = 0; i < document->pageCount(); ++i) {
            const auto png = pdf::PDFEngine::pngData(*document->page(i), o.dpi);
            // A page without a picture ends the run, so that a shorter job is not taken for a
            // whole one.
            if (!png)
                throw std::runtime_error("page " + std::to_string(i + 1) + " did not render");
            writeFile(oursDir / ("page-" + std::to_string(i + 1) + ".png"), *png);
        }
    };
    // Has to return before the timing below, or each child would start children of its own.
    if (o.once) {
        renderAll();
        return 0;
    }
    char dpi[32];
    // Writes 110 as "110" and 72.5 as "72.5"; the same text goes to both sides and into the
    // heading.
    std::snprintf(dpi, sizeof dpi, "%g", o.dpi);
    // The child is always given --keep, so its pages land in the folder whose sizes are added up
    // below.
    const auto ours
        = bench::timeSelf(o.timing, {"render", pdf.string(), "--dpi", dpi, "--once", "--keep", outputs.string()});
    const auto theirs =
        bench::timeProgram(o.timing, {"pdftoppm", "-r", dpi, "-png", pdf.string(), (theirsDir / "page").string()});
    const std::string what = "render every page of " + pdf.filename().string() + " at " + dpi + " dpi to PNG";
    bench::printComparison(what + " beside pdftoppm", ours, theirs);
    printOutputSizes(oursDir, theirsDir);
    // The fastest open renderer here, when it is installed.
    const fs::path mutoolDir = outputs / "mutool";
    fs::create_directories(mutoolDir);
    // Any exit code from 0 up counts as installed, since only whether the program started matters
    // here; a negative one means it did not.
    if (bench::runProgram({"mutool", "-v"}).exitCode >= 0) {
        const auto mutool = bench::timeProgram(
            o.timing, {"mutool", "draw", "-q", "-r", dpi, "-o", (mutoolDir / "page-%d.png").string(), pdf.string()});
        bench::printComparison(what + " beside mutool draw", ours, mutool);
        printOutputSizes(oursDir, mutoolDir);
    } else {
        std::printf("mutool is not installed (mupdf-tools): no comparison with it\n");
    }
    if (o.keep)
        std::printf("outputs in %s\n", o.keep->c_str());
    return 0;
}

int benchImages(const Options& o)
{
    if (o.inputs.empty()) {
        std::fprintf(stderr, "images takes image files\n");
        return 2;
    }
    std::vector<fs::path> images(o.inputs.begin(), o.inputs.end());
    const fs::path dir = o.keep ? *o.keep : scratch("images");
    fs::create_directories(dir);
    // The engine asks here where to write. The name is used as it is, with no number added, so
    // every run writes to the same path.
    pdf::PDFEngine engine([&](const std::string& name, const std::string& extension) {
        return dir / (name + "." + extension);
    });
    pdf::ImageToPDFConfig config;
    // Pages take their size from the image, as img2pdf's do when it is given no page size.
    config.sizing = pdf::PDFPageSizing::fitImage();
    config.imageQuality = o.quality;
    if (o.once) {
        // Clears the output of the run before; on the first run there is nothing to remove, which
        // is no error.
        fs::remove(dir / "ours.pdf");
        concurrency::syncWait(engine.makePDF(images, config, "ours"));
        return 0;
    }
    char quality[32];
    std::snprintf(quality, sizeof quality, "%g", o.quality);
    std::vector<std::string> self{"images"};
    for (const auto& i : images)
        self.push_back(i.string());
    // The images come first and in the order given, so both sides build the same sequence of
    // pages.
    self.insert(self.end(), {"--quality", quality, "--once", "--keep", dir.string()});
    const auto ours = bench::timeSelf(o.timing, self);
    // No quality is passed on: img2pdf embeds JPEGs without encoding them again, so --quality
    // changes our side only.
    std::vector<std::string> argv{"img2pdf", "--output", (dir / "img2pdf.pdf").string()};
    for (const auto& i : images)
        argv.push_back(i.string());
    const auto theirs = bench::timeProgram(o.timing, argv);
    bench::printComparison("make a PDF from " + std::to_string(images.size()) + " images (quality " + quality
                               + ") beside img2pdf",
                           ours, theirs);
    if (o.keep)
        std::printf("outputs in %s\n", o.keep->c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The usage texts leave out --once, which this program passes only to itself.
    return quillo::bench::runCommands(argc, argv, {
        {"make-inputs", "DIR", [&] { return makeInputs(argv[2]); }},
        {"render", "FILE.pdf [--dpi N] [--runs N] [--keep DIR]", [&] { return benchRender(parse(argc, argv, 2)); }},
        {"images", "IMAGE... [--quality Q] [--runs N] [--keep DIR]", [&] { return benchImages(parse(argc, argv, 2)); }},
    });
}
