// The engine's page operations as a program of their own, as a user meets
// one: started, the operation done once, ended. It links only what those
// operations need (qpdf, not the renderer, the text layout or the
// recogniser), so its start-up is that of a page tool; the benchmark
// (main.cpp) times it beside qpdf.
//
//   bench_pdf_page_ops merge OUT FILE...   merges the files into OUT
//   bench_pdf_page_ops split OUT FILE      one file per page into OUT
//   bench_pdf_page_ops stamp OUT FILE      page numbers on every page into OUT
//   bench_pdf_page_ops watermark OUT FILE  a watermark on every page into OUT
//   bench_pdf_page_ops idle OUT            nothing: what starting costs
//
// Built twice: bench_pdf_page_ops without stamp and watermark (no drawing at
// all), and bench_pdf_stamp_ops with them, whose drawing needs the text layout.

#include "bench/pdf_engine_ops/BenchEngine.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Allocator.h"
#include "quillo/pdf/engine/PageEdits.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace quillo;

int main(int argc, char** argv)
{
    foundation::configureAllocator();  // as the app has it
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s merge|split|stamp|watermark|idle OUT [FILE...]\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    const std::filesystem::path out = argv[2];
    const std::vector<std::filesystem::path> files(argv + 3, argv + argc);
    try {
        std::filesystem::create_directories(out);
        auto engine = bench::makeBenchEngine(out);
        if (command == "idle")
            return 0;
        if (command == "merge" && !files.empty()) {
            concurrency::syncWait(engine.merge(files, "Merged"));
            return 0;
        }
        if (command == "split" && files.size() == 1) {
            concurrency::syncWait(engine.split(files.front(), pdf::SplitMode::eachPage(), "Part", std::nullopt));
            return 0;
        }
#ifdef QUILLO_BENCH_STAMPS
        if (command == "stamp" && files.size() == 1) {
            concurrency::syncWait(engine.addPageNumbers(files.front(), bench::benchPageNumbers(), std::nullopt, "Numbered"));
            return 0;
        }
        if (command == "watermark" && files.size() == 1) {
            concurrency::syncWait(engine.addWatermark(files.front(), bench::benchWatermark(), std::nullopt, "Marked"));
            return 0;
        }
#endif
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    std::fprintf(stderr, "%s: unknown command %s\n", argv[0], command.c_str());
    return 2;
}
