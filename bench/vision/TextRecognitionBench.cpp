// Measures text recognition of scanned pages against the tesseract command on
// the same pictures, so that our overhead over the engine itself shows.
//
//   text_recognition_bench [--runs N] [--warmup N]
//
// Twenty pages, A4 at 150 dpi with thirty lines of text each, are drawn by
// code and written as PNG; both sides decode the PNGs and recognise them in
// English, the command with one engine load for all pages (a list file). Each
// run takes tens of seconds: `--runs 3 --warmup 0` is plenty.

#include "bench/support/Bench.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/RecognizedText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;

namespace {

constexpr int kPageWidth = 1240;   // A4 at 150 dpi
constexpr int kPageHeight = 1754;

const char* const kWords[] = {
    "invoice", "total", "amount", "due", "payment", "account", "number", "date", "customer", "service",
    "quarterly", "report", "shipping", "address", "order", "quantity", "price", "tax", "balance", "terms",
    "the", "of", "and", "for", "with", "per", "on", "to", "from", "by",
};

// Deterministic lines of plain words and numbers.
std::vector<std::string> pageLines(int page)
{
    std::vector<std::string> lines;
    unsigned seed = 2166136261u ^ static_cast<unsigned>(page);
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int l = 0; l < 30; ++l) {
        std::string line;
        const int words = 6 + static_cast<int>(next() % 5);
        for (int w = 0; w < words; ++w) {
            line += line.empty() ? "" : " ";
            if (next() % 7 == 0)
                line += std::to_string(next() % 10000);
            else
                line += kWords[next() % (sizeof kWords / sizeof *kWords)];
        }
        lines.push_back(line);
    }
    return lines;
}

fs::path writePage(const fs::path& dir, int page)
{
    graphics::BitmapContext context(kPageWidth, kPageHeight);
    graphics::TextStyle style;
    style.font.family = "DejaVu Sans";
    style.font.size = 24;
    style.wraps = false;
    style.alignment = graphics::TextAlignment::left;
    double y = 120;
    for (const auto& line : pageLines(page)) {
        context.canvas().drawText(line, style, {110, y, kPageWidth - 220.0, 40});
        y += 48;
    }
    const auto png = imaging::encodePNG(context.image());
    const fs::path file = dir / ("page-" + std::to_string(page + 1) + ".png");
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return file;
}

// Our side once, as the tool does it: every picture read and recognised.
int recogniseOnce(const std::vector<fs::path>& files)
{
    std::size_t lines = 0;
    for (const auto& file : files) {
        const auto bytes = imaging::readFile(file);
        if (!bytes)
            throw std::runtime_error("cannot read " + file.string());
        lines += pdf::PDFEngine::recognizeText(*bytes, {"en-US"}).size();
    }
    if (lines == 0)
        throw std::runtime_error("nothing was recognised");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string_view(argv[1]) == "recognise-once") {
        bench::recogniseOnOneThread();
        return bench::runReporting([&] { return recogniseOnce(std::vector<fs::path>(argv + 2, argv + argc)); });
    }
    const auto options = bench::parseOptions(argc, argv);
    constexpr int kPages = 20;
    bench::recogniseOnOneThread();
    const fs::path dir = fs::temp_directory_path() / ("quillo-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<fs::path> files;
    {
        std::ofstream list(dir / "pages.txt");
        for (int p = 0; p < kPages; ++p) {
            files.push_back(writePage(dir, p));
            list << files.back().string() << '\n';
        }
    }

    // Both sides whole programs, timed by turns.
    std::vector<std::string> once{"recognise-once"};
    for (const auto& file : files)
        once.push_back(file.string());
    const auto [ours, theirs] = bench::timeInterleaved(options, bench::selfCommand(once),
                                                       {"tesseract", (dir / "pages.txt").string(),
                                                        (dir / "tesseract-out").string(), "-l", "eng", "--oem", "1",
                                                        "--psm", "3", "quiet"});
    bench::printComparison("recognise " + std::to_string(kPages) + " scanned pages", ours, theirs);
    fs::remove_all(dir);
    return 0;
}
