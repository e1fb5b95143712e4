// Puts the engine's page operations beside the outside tools that do the same
// job, on inputs given on the command line:
//
//   bench_pdf_engine_ops make-inputs DIR     50 small PDFs, a 1,000-page PDF, a 50-page scan, a 500-page PDF
//   bench_pdf_engine_ops merge FILE...       beside qpdf --empty --pages
//   bench_pdf_engine_ops split FILE          beside qpdf --split-pages
//   bench_pdf_engine_ops compress FILE       beside gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook
//   bench_pdf_engine_ops stamp FILE          page numbers beside qpdf --overlay (a one-page stamp)
//
// Each takes --runs N and --warmup N, and --keep DIR to keep both sides'
// last outputs. It prints time and peak memory (bench/support/Bench.h) and the
// ratio of the output sizes, ours over theirs.

#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace bench = quillo::bench;
using namespace quillo;

namespace {

struct Arguments {
    std::vector<std::string> inputs;
    std::optional<fs::path> keep;
    bench::Options timing;
};

// Splits our own arguments from the timing options Bench.h reads.
Arguments parse(int argc, char** argv, int first)
{
    Arguments a;
    std::vector<char*> timing{argv[0]};
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc)
            a.keep = argv[++i];
        else if ((arg == "--runs" || arg == "--warmup") && i + 1 < argc) {
            timing.push_back(argv[i]);
            timing.push_back(argv[++i]);
        } else
            a.inputs.push_back(arg);
    }
    a.timing = bench::parseOptions(static_cast<int>(timing.size()), timing.data());
    return a;
}

fs::path scratch()
{
    const fs::path dir = fs::temp_directory_path() / ("quillo-ops-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

pdf::PDFEngine makeEngine(const fs::path& workspace)
{
    return pdf::PDFEngine([workspace](const std::string& name, const std::string& extension) {
        for (int n = 1;; ++n) {
            auto candidate = workspace / ((n == 1 ? name : name + " " + std::to_string(n)) + "." + extension);
            if (!fs::exists(candidate))
                return candidate;
        }
    });
}

std::uintmax_t totalSize(const std::vector<fs::path>& files)
{
    std::uintmax_t total = 0;
    for (const auto& f : files)
        if (fs::exists(f))
            total += fs::file_size(f);
    return total;
}

void printSizes(const std::string& what, std::uintmax_t ours, std::uintmax_t theirs)
{
    std::printf("%s output: ours %.1f KiB, theirs %.1f KiB, size ratio %.2f\n", what.c_str(), ours / 1024.0,
                theirs / 1024.0, theirs ? double(ours) / double(theirs) : 0.0);
}

void keep(const Arguments& a, const std::vector<fs::path>& files, const std::string& side)
{
    if (!a.keep)
        return;
    fs::create_directories(*a.keep / side);
    for (const auto& f : files)
        fs::copy_file(f, *a.keep / side / f.filename(), fs::copy_options::overwrite_existing);
}

void writeTextPDF(const fs::path& file, int pages, const std::string& word)
{
    graphics::PDFContext context(file, {612, 792});
    graphics::TextStyle style;
    style.font.size = 14;
    for (int i = 0; i < pages; ++i) {
        auto& canvas = context.beginPage({612, 792});
        canvas.drawText(word + " page " + std::to_string(i + 1), style, {72, 72, 468, 40});
        for (int line = 0; line < 30; ++line)
            canvas.drawText("The quick brown fox jumps over the lazy dog, line " + std::to_string(line + 1), style,
                            {72, 120 + line * 20.0, 468, 20});
    }
    context.finish();
}

void writeScan(const fs::path& file, int pages)
{
    graphics::PDFContext context(file, {612, 792});
    std::mt19937 random(1);
    std::uniform_int_distribution<int> grain(-20, 20);
    for (int i = 0; i < pages; ++i) {
        imaging::Image photo(1700, 2200);
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                const auto v = static_cast<std::uint32_t>(std::clamp(225 - (y % 60 < 4 ? 150 : 0) + grain(random), 0, 255));
                photo.at(x, y) = 0xFF000000u | (v << 16) | (v << 8) | v;
            }
        const auto jpeg = imaging::encodeJPEG(photo, 0.92);
        context.beginPage({612, 792}).drawEncodedImage(*jpeg, {0, 0, 612, 792});
    }
    context.finish();
}

int makeInputs(const fs::path& dir)
{
    fs::create_directories(dir / "merge");
    for (int i = 0; i < 50; ++i)
        writeTextPDF(dir / "merge" / ("part-" + std::to_string(i + 1) + ".pdf"), 3, "Part " + std::to_string(i + 1));
    writeTextPDF(dir / "pages-1000.pdf", 1000, "Long");
    writeTextPDF(dir / "pages-500.pdf", 500, "Stamped");
    writeScan(dir / "scan-50.pdf", 50);
    std::printf("inputs in %s: merge/part-*.pdf, pages-1000.pdf, pages-500.pdf, scan-50.pdf\n", dir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make-inputs DIR | merge FILE... | split FILE | compress FILE | stamp FILE "
                             "[--runs N] [--warmup N] [--keep DIR]\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "make-inputs")
        return makeInputs(argv[2]);
    const Arguments a = parse(argc, argv, 2);
    const fs::path work = scratch();
    const fs::path ours = work / "ours", theirs = work / "theirs";
    fs::create_directories(ours);
    fs::create_directories(theirs);
    auto engine = makeEngine(ours);
    auto clean = [](const fs::path& dir) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    };
    std::vector<fs::path> ourOutputs, theirOutputs;

    if (command == "merge") {
        std::vector<fs::path> files(a.inputs.begin(), a.inputs.end());
        const auto mine = bench::timeRuns(a.timing, [&] {
            clean(ours);
            ourOutputs = {concurrency::syncWait(engine.merge(files, "Merged"))};
        });
        std::vector<std::string> tool{"qpdf", "--empty", "--pages"};
        tool.insert(tool.end(), a.inputs.begin(), a.inputs.end());
        tool.insert(tool.end(), {"--", (theirs / "merged.pdf").string()});
        const auto other = bench::timeProgram(a.timing, tool);
        theirOutputs = {theirs / "merged.pdf"};
        bench::printComparison("merge " + std::to_string(files.size()) + " files", mine, other);
    } else if (command == "split") {
        const fs::path input = a.inputs.at(0);
        const auto mine = bench::timeRuns(a.timing, [&] {
            clean(ours);
            ourOutputs = concurrency::syncWait(engine.split(input, pdf::SplitMode::eachPage(), "Part", std::nullopt));
        });
        const auto other = bench::timeProgram(a.timing, {"qpdf", "--split-pages", input.string(), (theirs / "part-%d.pdf").string()});
        for (const auto& entry : fs::directory_iterator(theirs))
            theirOutputs.push_back(entry.path());
        bench::printComparison("split " + input.filename().string() + " into pages", mine, other);
    } else if (command == "compress") {
        const fs::path input = a.inputs.at(0);
        const auto mine = bench::timeRuns(a.timing, [&] {
            clean(ours);
            ourOutputs = {concurrency::syncWait(engine.compress(input, pdf::CompressionLevel::balanced, "Smaller",
                                                                std::nullopt)).url};
        });
        const auto other = bench::timeProgram(a.timing, {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER",
                                                         "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
                                                         "-sOutputFile=" + (theirs / "smaller.pdf").string(),
                                                         input.string()});
        theirOutputs = {theirs / "smaller.pdf"};
        bench::printComparison("compress " + input.filename().string() + " (balanced vs /ebook)", mine, other);
        std::printf("input %.1f KiB\n", fs::file_size(input) / 1024.0);
    } else if (command == "stamp") {
        const fs::path input = a.inputs.at(0);
        const fs::path stamp = work / "stamp.pdf";
        {
            graphics::PDFContext context(stamp, {612, 792});
            graphics::TextStyle style;
            style.font.size = 12;
            context.beginPage({612, 792}).drawText("Page", style, {290, 750, 100, 20});
            context.finish();
        }
        pdf::PageNumberConfig config{"Page {n} of {total}", pdf::PageNumberPosition::bottomCenter, 12, false,
                                     graphics::Color::black(), std::nullopt, 20, 30, 1, pdf::PageScope::allPages()};
        const auto mine = bench::timeRuns(a.timing, [&] {
            clean(ours);
            ourOutputs = {concurrency::syncWait(engine.addPageNumbers(input, config, std::nullopt, "Numbered"))};
        });
        const auto other = bench::timeProgram(a.timing, {"qpdf", input.string(), "--overlay", stamp.string(),
                                                         "--repeat=1", "--", (theirs / "numbered.pdf").string()});
        theirOutputs = {theirs / "numbered.pdf"};
        bench::printComparison("stamp " + input.filename().string() + " (page numbers vs --overlay)", mine, other);
    } else {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    }
    printSizes(command, totalSize(ourOutputs), totalSize(theirOutputs));
    keep(a, ourOutputs, "ours");
    keep(a, theirOutputs, "theirs");
    fs::remove_all(work);
    return 0;
}
