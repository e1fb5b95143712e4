// Measures reading PDFs into the extracted-document model beside poppler's
// own text extraction with boxes, and a vector-heavy page beside its SVG
// conversion.
//
//   convert_extract_bench make-inputs DIR        a 500-page text PDF and a vector-heavy page
//   convert_extract_bench extract FILE.pdf... [--runs N] [--warmup N] [--keep DIR]
//   convert_extract_bench vector FILE.pdf [--runs N] [--warmup N]
//
// --keep writes each page's description as JSON (DIR/<file>-<page>.json).
// Each command measures in its own process, so the peak resident set
// reported for our side is that of extraction.

#include "QuilloConvert/extraction/MuRaw.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "bench/support/Bench.h"
#include "platform/graphics/Canvas.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;

namespace {

using Options = bench::FileCommand;
constexpr bench::Options kTiming{3, 1};  // whole documents: a few runs are enough

int makeInputs(const fs::path& dir)
{
    fs::create_directories(dir);
    {
        graphics::PDFContext pdf(dir / "pages-500.pdf");
        graphics::TextStyle body;
        body.font.size = 10;
        const std::string paragraph =
            "The quarterly figures show steady growth across every region, with the strongest gains in the "
            "northern offices. Costs stayed within the plan, and the new warehouse opened two weeks early. ";
        for (int page = 0; page < 500; ++page) {
            auto& canvas = pdf.beginPage({612, 792});
            graphics::TextStyle title;
            title.font.size = 18;
            title.font.weight = 700;
            canvas.drawText("Report page " + std::to_string(page + 1), title, {54, 54, 504, 30});
            std::string text;
            for (int i = 0; i < 12; ++i)
                text += paragraph;
            canvas.drawText(text, body, {54, 100, 504, 500});
            canvas.setFillColor(graphics::Color::rgb(0x2A6FDB));
            for (int row = 0; row < 6; ++row)
                canvas.fillRect({54, 640.0 + row * 20, 504, 0.8});
        }
        if (!pdf.finish())
            return 1;
    }
    {
        graphics::PDFContext pdf(dir / "vector-page.pdf");
        auto& canvas = pdf.beginPage({612, 792});
        // A dense grid of cells and strokes, as in a chart or a form.
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 100; ++x) {
                canvas.setFillColor(graphics::Color::rgb(static_cast<std::uint32_t>((x * 2) << 16 | (y * 1) << 8 | 0x80)));
                canvas.fillRect({20 + x * 5.7, 20 + y * 5.0, 5, 4.5});
            }
        canvas.setStrokeColor(graphics::Color::black());
        for (int i = 0; i < 2000; ++i) {
            canvas.moveTo({20.0 + (i % 100) * 5.7, 20.0 + (i / 100) * 37});
            canvas.lineTo({20.0 + (i % 100) * 5.7 + 40, 20.0 + (i / 100) * 37});
            canvas.strokePath();
        }
        if (!pdf.finish())
            return 1;
    }
    std::printf("wrote %s and %s\n", (dir / "pages-500.pdf").c_str(), (dir / "vector-page.pdf").c_str());
    return 0;
}

void keepPages(const convert::ExtractedDocument& document, const fs::path& dir)
{
    fs::create_directories(dir);
    for (const auto& page : document.pages) {
        const auto name = document.url.stem().string() + "-" + std::to_string(page.index + 1) + ".json";
        std::ofstream(dir / name) << convert::MuRaw::json(convert::MuRaw::lines(page));
    }
}

int benchExtract(const Options& o)
{
    if (o.inputs.empty()) {
        std::fprintf(stderr, "extract takes PDF files\n");
        return 2;
    }
    for (const auto& input : o.inputs) {
        std::size_t pages = 0;
        const auto ours = bench::timeRuns(o.timing, [&] {
            const auto document = convert::PDFExtractor::extract(input);
            pages = document.pages.size();
        });
        if (o.keep)
            keepPages(convert::PDFExtractor::extract(input), *o.keep);
        const auto theirs = bench::timeProgram(o.timing, {"pdftotext", "-bbox-layout", input, "/dev/null"});
        bench::printComparison("extract " + fs::path(input).filename().string() + " (" + std::to_string(pages) + " pages)",
                               ours, theirs);
        if (pages > 0 && ours.peakRssKiB > 0)
            std::printf("  peak RSS per page: %.1f KiB\n", static_cast<double>(ours.peakRssKiB) / static_cast<double>(pages));
    }
    return 0;
}

int benchVector(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "vector takes one PDF\n");
        return 2;
    }
    const auto& input = o.inputs[0];
    std::size_t shapes = 0;
    const auto ours = bench::timeRuns(o.timing, [&] {
        const auto document = convert::PDFExtractor::extract(input);
        shapes = 0;
        for (const auto& page : document.pages)
            shapes += page.fillShapes.size() + page.rules.size();
    });
    const auto svg = fs::temp_directory_path() / ("quillo-bench-" + std::to_string(::getpid()) + ".svg");
    const auto theirs = bench::timeProgram(o.timing, {"pdftocairo", "-svg", "-f", "1", "-l", "1", input, svg.string()});
    fs::remove(svg);
    bench::printComparison("vector page " + fs::path(input).filename().string() + " (" + std::to_string(shapes) + " shapes and rules)",
                           ours, theirs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s make-inputs DIR | extract FILE.pdf... [--keep DIR] | vector FILE.pdf\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    return bench::runReporting([&] {
        if (command == "make-inputs" && argc == 3)
            return makeInputs(argv[2]);
        const Options o = bench::parseFileCommand(argc, argv, 2, kTiming);
        if (command == "extract")
            return benchExtract(o);
        if (command == "vector")
            return benchVector(o);
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    });
}
