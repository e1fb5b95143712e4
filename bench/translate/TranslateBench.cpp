// Translation beside the outside tools that do the nearest job:
//
//   bench_translate make-inputs DIR      # DIR/pages-10.pdf and DIR/pages-50.pdf, a paragraph a page
//   bench_translate pages DIR/pages-50.pdf   # translated pages at 200 dpi beside pdftoppm -r 200 -png
//   bench_translate memory DIR           # peak RSS of 10 and of 50 translated pages, one process each
//   bench_translate batch                # 40 texts through a fresh engine beside apertium -u eng-spa
//   bench_translate preview DIR/pages-10.pdf # the screen's preview of page 1 beside pdftoppm -r 120 -jpeg

#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/translation/ApertiumEngine.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/text/PageTextFinder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

namespace bench = quillo::bench;
using namespace quillo;

namespace {

const char* const kSentences[] = {
    "The house is big and the garden behind it is full of old trees.",
    "Every morning the train leaves the station a little after seven.",
    "Please keep this document in a safe place until the end of the year.",
    "The results of the survey will be published next month.",
    "Our office is closed on public holidays and on the first Monday of May.",
};

void makeInput(const std::filesystem::path& file, int pages)
{
    graphics::PDFContext context(file, {612, 792});
    for (int p = 0; p < pages; ++p) {
        auto& canvas = context.beginPage({612, 792});
        graphics::TextStyle style;
        style.font.size = 12;
        for (int line = 0; line < 12; ++line)
            canvas.drawText(kSentences[(p + line) % 5], style, {72, 72 + 16.0 * line, 468, 16});
    }
    if (!context.finish())
        throw std::runtime_error("cannot write " + file.string());
}

std::filesystem::path workspace()
{
    static const auto folder = std::filesystem::temp_directory_path() / ("quillo-translate-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

pdf::PDFEngine& engine()
{
    static int n = 0;
    static pdf::PDFEngine instance(
        [](const std::string& name, const std::string& ext) { return workspace() / (name + std::to_string(++n) + "." + ext); });
    return instance;
}

std::vector<translate::TranslationBlock> translatedBlocks(const std::filesystem::path& file)
{
    pdf::PageTextFinder finder(engine(), nullptr);
    const int count = concurrency::syncWait(engine().pageCount(file, std::nullopt));
    std::vector<translate::TranslationBlock> all;
    for (int i = 0; i < count; ++i)
        for (auto& block : concurrency::syncWait(engine().translationBlocks(finder, file, i, std::nullopt))) {
            block.translatedText = "La casa es grande y el jardín detrás está lleno de árboles viejos.";
            all.push_back(std::move(block));
        }
    return all;
}

std::filesystem::path renderOnce(const std::filesystem::path& file, const std::vector<translate::TranslationBlock>& blocks)
{
    return concurrency::syncWait(engine().renderTranslation(file, blocks, translate::TranslationRenderer::Layout::replace,
                                                            false, 200, "translated", std::nullopt));
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc >= 3 && std::string(argv[1]) == "make-inputs") {
            const std::filesystem::path dir = argv[2];
            std::filesystem::create_directories(dir);
            makeInput(dir / "pages-10.pdf", 10);
            makeInput(dir / "pages-50.pdf", 50);
            return 0;
        }
        if (argc >= 3 && std::string(argv[1]) == "render-once") {
            // One translated document and this process's peak RSS, for `memory`.
            const std::filesystem::path file = argv[2];
            std::filesystem::remove(renderOnce(file, translatedBlocks(file)));
            std::cout << peakRssKiB() << "\n";
            return 0;
        }
        if (argc >= 3 && std::string(argv[1]) == "memory") {
            const std::filesystem::path dir = argv[2];
            long rss[2] = {-1, -1};
            int k = 0;
            for (const char* name : {"pages-10.pdf", "pages-50.pdf"}) {
                const auto run = bench::runProgram({"/proc/self/exe", "render-once", (dir / name).string()}, true);
                rss[k++] = run.exitCode == 0 ? std::stol(run.output) : -1;
            }
            std::cout << "peak RSS of translated pages: 10 pages " << rss[0] / 1024.0 << " MiB, 50 pages "
                      << rss[1] / 1024.0 << " MiB, ratio " << double(rss[1]) / double(rss[0]) << "\n";
            return 0;
        }
        if (argc >= 3 && std::string(argv[1]) == "pages") {
            const std::filesystem::path file = argv[2];
            std::vector<char*> args{argv[0]};
            args.insert(args.end(), argv + 3, argv + argc);
            const auto options = bench::parseOptions(int(args.size()), args.data());
            const auto blocks = translatedBlocks(file);
            const auto ours = bench::timeRuns(options, [&] { std::filesystem::remove(renderOnce(file, blocks)); });
            const auto prefix = workspace() / "pdftoppm";
            const auto theirs = bench::timeProgram(options, {"pdftoppm", "-r", "200", "-png", file.string(), prefix.string()});
            bench::printComparison("translated pages at 200 dpi (" + file.filename().string() + ")", ours, theirs);
            std::filesystem::remove_all(workspace());
            return 0;
        }
        if (argc >= 3 && std::string(argv[1]) == "preview") {
            // What the translation screen shows of a page: its longer side
            // 1400 points, the translations drawn in, as JPEG at 0.9.
            const std::filesystem::path file = argv[2];
            std::vector<char*> args{argv[0]};
            args.insert(args.end(), argv + 3, argv + argc);
            const auto options = bench::parseOptions(int(args.size()), args.data());
            auto blocks = translatedBlocks(file);
            std::erase_if(blocks, [](const auto& b) { return b.pageIndex != 0; });
            const auto ours = bench::timeRuns(options, [&] {
                concurrency::syncWait(engine().translatedPagePreview(
                    file, 0, blocks, translate::TranslationRenderer::Layout::replace, false, 1400, std::nullopt));
            });
            const auto prefix = workspace() / "pdftoppm";
            const auto theirs = bench::timeProgram(
                options, {"pdftoppm", "-r", "120", "-jpeg", "-f", "1", "-l", "1", file.string(), prefix.string()});
            bench::printComparison("one translated preview (" + file.filename().string() + ")", ours, theirs);
            std::filesystem::remove_all(workspace());
            return 0;
        }
        if (argc >= 2 && std::string(argv[1]) == "batch") {
            std::vector<char*> args{argv[0]};
            args.insert(args.end(), argv + 2, argv + argc);
            const auto options = bench::parseOptions(int(args.size()), args.data());
            std::vector<translation::TranslationRequest> requests;
            std::string joined;
            for (int i = 0; i < 40; ++i) {
                requests.push_back({kSentences[i % 5], std::to_string(i)});
                joined += std::string(kSentences[i % 5]) + "\n\n";
            }
            const auto ours = bench::timeRuns(options, [&] {
                translation::ApertiumEngine apertium;
                const auto session = apertium.makeSession({"en", "es"});
                concurrency::syncWait(session->translations(requests));
            });
            const auto input = workspace() / "texts.txt";
            std::ofstream(input) << joined;
            const auto theirs = bench::timeProgram(options, {"apertium", "-u", "eng-spa", input.string()});
            bench::printComparison("40 texts English to Spanish", ours, theirs);
            std::filesystem::remove_all(workspace());
            return 0;
        }
        std::cerr << "usage: bench_translate make-inputs DIR | pages FILE | preview FILE | memory DIR | batch"
                     "  [--runs N] [--warmup N]\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "bench_translate: " << error.what() << "\n";
        return 1;
    }
}
