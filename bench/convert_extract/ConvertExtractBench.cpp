// Measures reading PDFs into the extracted-document model beside poppler's
// own text extraction with boxes, and a vector-heavy page beside its SVG
// conversion.
//
//   convert_extract_bench make-inputs DIR        a 500-page text PDF and a vector-heavy page
//   convert_extract_bench extract FILE.pdf... [--runs N] [--warmup N] [--keep DIR]
//   convert_extract_bench vector FILE.pdf [--runs N] [--warmup N]
//   convert_extract_bench extract-once FILE.pdf | read-once FILE.pdf | vector-once FILE.pdf
//
// Our side is timed as the tool is: this program run again to do the job
// once (the *-once commands), from spawn to exit, by turns with the tool.
// extract holds the whole document model (extract-once); a conversion reads
// its pages in order and lets each go once laid out (read-once). For each,
// the wall clock, the CPU time and the peak resident set beside
// pdftotext -bbox-layout, and the peak again over the file's first tenth of
// pages, which shows whether memory grows with the page count.
//
// --keep writes each page's description as JSON (DIR/<file>-<page>.json).

#include "QuilloConvert/extraction/MuRaw.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "bench/support/Bench.h"
#include "platform/foundation/Allocator.h"
#include "platform/graphics/Canvas.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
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

int pageCount(const std::string& file)
{
    const auto info = bench::runProgram({"qpdf", "--show-npages", file}, true);
    return info.exitCode == 0 ? std::atoi(info.output.c_str()) : 0;
}

// The first `pages` pages of `file`, written beside the scratch folder's others.
fs::path firstPages(const std::string& file, int pages)
{
    const auto out = bench::scratchFolder("first-" + std::to_string(pages)) / fs::path(file).filename();
    if (bench::runProgram({"qpdf", "--empty", "--pages", file, "1-" + std::to_string(pages), "--", out.string()}).exitCode != 0)
        throw std::runtime_error("qpdf could not cut " + file);
    return out;
}

int benchExtract(const Options& o)
{
    if (o.inputs.empty()) {
        std::fprintf(stderr, "extract takes PDF files\n");
        return 2;
    }
    for (const auto& input : o.inputs) {
        const int pages = pageCount(input);
        const std::vector<std::string> tool{"pdftotext", "-bbox-layout", input, "/dev/null"};
        const auto name = fs::path(input).filename().string() + " (" + std::to_string(pages) + " pages)";
        const fs::path tenth = pages >= 20 ? firstPages(input, pages / 10) : fs::path();
        for (const std::string how : {"extract", "read"}) {
            const auto timed = bench::timeInterleaved(o.timing, bench::selfCommand({how + "-once", input}), tool);
            bench::printComparison(how + " " + name, timed.ours, timed.theirs);
            const double cpuRatio = timed.theirs.cpuMedian() > 0 ? timed.ours.cpuMedian() / timed.theirs.cpuMedian() : 0;
            std::printf("  CPU at most 2x pdftotext -bbox-layout: %s; peak RSS %.1f MiB (at most 100: %s)\n",
                        cpuRatio > 0 && cpuRatio <= 2 ? "met" : "NOT met", timed.ours.peakRssKiB / 1024.0,
                        timed.ours.peakRssKiB > 0 && timed.ours.peakRssKiB <= 100 * 1024 ? "met" : "NOT met");
            if (!tenth.empty()) {
                const long small = bench::peakRssOfSelf({how + "-once", tenth.string()});
                std::printf("  peak RSS over the first %d pages %.1f MiB, over all %d: ratio %.2f\n", pages / 10,
                            small / 1024.0, pages, small > 0 ? double(timed.ours.peakRssKiB) / double(small) : 0.0);
            }
        }
        if (o.keep)
            keepPages(convert::PDFExtractor::extract(input), *o.keep);
    }
    return 0;
}

// Our side once: the whole document model, or the pages read in order and
// each let go, as a conversion reads them.
int extractOnce(const std::string& file, bool hold)
{
    std::size_t pages = 0, chars = 0;
    if (hold) {
        const auto document = convert::PDFExtractor::extract(file);
        pages = document.pages.size();
        for (const auto& page : document.pages)
            chars += page.chars.size();
    } else {
        convert::PDFExtractor::PageSource source(file);
        source.readInOrder([&](int, convert::ExtractedPage page) {
            ++pages;
            chars += page.chars.size();
        });
    }
    return pages > 0 && chars > 0 ? 0 : 1;
}

int benchVector(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "vector takes one PDF\n");
        return 2;
    }
    const auto& input = o.inputs[0];
    const auto shapes = bench::runProgram(bench::selfCommand({"vector-once", input}), true);
    if (shapes.exitCode != 0)
        throw std::runtime_error("the vector page did not read");
    const auto svg = bench::scratchFolder("vector") / "page.svg";
    const auto timed = bench::timeInterleaved(o.timing, bench::selfCommand({"vector-once", input}),
                                              {"pdftocairo", "-svg", "-f", "1", "-l", "1", input, svg.string()});
    bench::printComparison("vector page " + fs::path(input).filename().string() + " (" + std::to_string(std::atol(shapes.output.c_str()))
                               + " shapes and rules)",
                           timed.ours, timed.theirs);
    return 0;
}

// Our side of vector once; prints the shapes and rules read.
int vectorOnce(const std::string& file)
{
    std::size_t shapes = 0;
    for (const auto& page : convert::PDFExtractor::extract(file).pages)
        shapes += page.fillShapes.size() + page.rules.size();
    std::printf("%zu\n", shapes);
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
    quillo::foundation::configureBatchAllocator();  // as the converter has it
    const int status = bench::runReporting([&] {
        if (command == "make-inputs" && argc == 3)
            return makeInputs(argv[2]);
        if ((command == "extract-once" || command == "read-once") && argc == 3)
            return extractOnce(argv[2], command == "extract-once");
        if (command == "vector-once" && argc == 3)
            return vectorOnce(argv[2]);
        const Options o = bench::parseFileCommand(argc, argv, 2, kTiming);
        if (command == "extract")
            return benchExtract(o);
        if (command == "vector")
            return benchVector(o);
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    });
    bench::removeScratch();
    return status;
}
