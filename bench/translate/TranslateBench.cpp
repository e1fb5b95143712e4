// Translation beside the outside tools that do the nearest job:
//
//   bench_translate make-inputs DIR      # DIR/pages-{10,50,100}.pdf, a paragraph a page
//   bench_translate pages DIR/pages-50.pdf   # translated pages at 200 dpi beside pdftoppm -r 200 -png
//   bench_translate memory DIR           # peak RSS of 10 and of 50 translated pages, one process each
//   bench_translate batch 40             # 40 texts through a fresh engine beside apertium -u eng-spa
//   bench_translate preview DIR/pages-10.pdf # the screen's preview of page 1 beside pdftoppm -r 120 -jpeg
//   bench_translate load DIR/pages-100.pdf   # the screen's reading of a document beside
//                                            # pdftotext -bbox-layout plus pdftoppm -r 144 -png
//
// Timed commands take [--runs N] [--warmup N] after their file. The tools
// are programs, so our side is too: this benchmark run again to do the work
// once (render-once, preview-once, load-once, batch-once), from reading the
// document to the last file, timed from spawn to exit by turns with the tool.

#include "bench/support/Bench.h"
#include "bench/support/BenchLibrary.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "platform/translation/ApertiumEngine.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/translate/TranslateModel.h"
#include "quillo/translate/TranslationCatalogue.h"
#include "quillo/pdf/text/TranslationBlock.h"
#include "quillo/pdf/text/TranslationRenderer.h"

#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iostream>
#include <sstream>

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

pdf::PDFEngine& engine()
{
    static int n = 0;
    static const auto folder = bench::scratchFolder("engine");
    static pdf::PDFEngine instance(
        [](const std::string& name, const std::string& ext) { return folder / (name + std::to_string(++n) + "." + ext); });
    return instance;
}

// The blocks of every page, or of the first `pages`, each with a translation.
std::vector<pdf::TranslationBlock> translatedBlocks(const std::filesystem::path& file,
                                                    std::optional<int> pages = std::nullopt)
{
    pdf::PageTextFinder finder(engine(), nullptr);
    const int count = std::min(concurrency::syncWait(engine().pageCount(file, std::nullopt)), pages.value_or(INT_MAX));
    std::vector<pdf::TranslationBlock> all;
    for (int i = 0; i < count; ++i)
        for (auto& block : concurrency::syncWait(engine().translationBlocks(finder, file, i, std::nullopt))) {
            block.translatedText = "La casa es grande y el jardín detrás está lleno de árboles viejos.";
            all.push_back(std::move(block));
        }
    return all;
}

std::filesystem::path renderOnce(const std::filesystem::path& file, const std::vector<pdf::TranslationBlock>& blocks)
{
    return concurrency::syncWait(engine().renderTranslation(file, blocks, pdf::TranslationRenderer::Layout::replace,
                                                            false, 200, "translated", std::nullopt));
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int makeInputs(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    for (int pages : {10, 50, 100})
        makeInput(dir / ("pages-" + std::to_string(pages) + ".pdf"), pages);
    return 0;
}

// One translated document and this process's peak RSS, for `memory`.
int renderOnceReporting(const std::filesystem::path& file)
{
    std::filesystem::remove(renderOnce(file, translatedBlocks(file)));
    std::cout << peakRssKiB() << "\n";
    return 0;
}

int benchMemory(const std::filesystem::path& dir)
{
    long rss[2] = {-1, -1};
    int k = 0;
    for (const char* name : {"pages-10.pdf", "pages-50.pdf"}) {
        const auto run = bench::runProgram({"/proc/self/exe", "render-once", (dir / name).string()}, true);
        rss[k++] = run.exitCode == 0 ? std::stol(run.output) : -1;
    }
    std::cout << "peak RSS of translated pages: 10 pages " << rss[0] / 1024.0 << " MiB, 50 pages " << rss[1] / 1024.0
              << " MiB, ratio " << double(rss[1]) / double(rss[0]) << "\n";
    return 0;
}

int benchPages(const bench::FileCommand& command)
{
    const std::filesystem::path file = command.inputs.at(0);
    const auto prefix = bench::scratchFolder("pdftoppm") / "page";
    const auto [ours, theirs] =
        bench::timeInterleaved(command.timing, bench::selfCommand({"render-once", file.string()}),
                               {"pdftoppm", "-r", "200", "-png", file.string(), prefix.string()});
    bench::printComparison("translated pages at 200 dpi (" + file.filename().string() + ")", ours, theirs);
    return 0;
}

// What the translation screen shows of a page: its longer side 1400 points,
// the translations drawn in, as JPEG at 0.9.
int previewOnce(const std::filesystem::path& file)
{
    const auto blocks = translatedBlocks(file, 1);
    const auto preview = concurrency::syncWait(engine().translatedPagePreview(
        file, 0, blocks, pdf::TranslationRenderer::Layout::replace, false, 1400, std::nullopt));
    if (preview.empty())
        throw std::runtime_error("no preview");
    return 0;
}

int benchPreview(const bench::FileCommand& command)
{
    const std::filesystem::path file = command.inputs.at(0);
    const auto prefix = bench::scratchFolder("pdftoppm") / "page";
    const auto [ours, theirs] = bench::timeInterleaved(
        command.timing, bench::selfCommand({"preview-once", file.string()}),
        {"pdftoppm", "-r", "120", "-jpeg", "-f", "1", "-l", "1", file.string(), prefix.string()});
    bench::printComparison("one translated preview (" + file.filename().string() + ")", ours, theirs);
    return 0;
}

// The screen's reading of a document: every page's text into blocks (each
// page drawn at 144 dpi for its colours), the language recognised, the target
// chosen and the first page's picture made, beside the nearest outside work:
// every page's words with their boxes, and every page drawn at 144 dpi.
// Our side of `load`, once: prints the page count and the block count.
int loadOnce(const std::filesystem::path& file)
{
    bench::BenchLibrary library(bench::scratchFolder("library"), file);
    translation::ApertiumEngine apertium;
    translate::TranslationCatalogue catalogue(apertium);
    foundation::UserDefaults defaults(bench::scratchFolder("defaults") / "defaults.json");
    const translate::TranslateModel::Services services{library.engine, library.finder, library.documents,
                                                       catalogue, defaults, {}};
    translate::TranslateModel model(library.document, services);
    concurrency::syncWait(model.load());
    if (model.phase().kind == translate::TranslatePhase::Kind::failed)
        throw std::runtime_error("the reading failed: " + model.phase().message);
    if (model.sources().empty())
        throw std::runtime_error("the first page's picture was not made");
    std::cout << model.pageCount() << " " << model.blocks().size() << "\n";
    return 0;
}

int benchLoad(const bench::FileCommand& command)
{
    const std::filesystem::path file = command.inputs.at(0);
    const auto ourCommand = bench::selfCommand({"load-once", file.string()});
    const auto counted = bench::runProgram(ourCommand, true);
    if (counted.exitCode != 0)
        throw std::runtime_error("the reading failed");
    int pages = 0;
    std::size_t blocks = 0;
    std::istringstream(counted.output) >> pages >> blocks;
    const auto text = bench::scratchFolder("pdftotext") / "words.html";
    const auto prefix = bench::scratchFolder("pdftoppm") / "page";
    const std::vector<std::string> words{"pdftotext", "-bbox-layout", file.string(), text.string()};
    const std::vector<std::string> picture{"pdftoppm", "-r", "144", "-png", file.string(), prefix.string()};
    auto [ours, theirs] = bench::timeInterleavedSteps(command.timing, ourCommand, [&] {
        if (bench::runProgram(words).exitCode != 0 || bench::runProgram(picture).exitCode != 0)
            throw std::runtime_error("pdftotext or pdftoppm failed");
    });
    theirs.peakRssKiB = std::max(bench::peakRssOfProgram(words), bench::peakRssOfProgram(picture));
    bench::printComparison("reading " + std::to_string(pages) + " pages into " + std::to_string(blocks) +
                               " blocks (" + file.filename().string() + ")",
                           ours, theirs);
    return 0;
}

// `count` texts through a fresh engine each run.
int batchCount(const std::string& text) { return std::max(1, std::atoi(text.c_str())); }

// Our side of `batch`, once.
int batchOnce(const std::string& countText)
{
    const int count = batchCount(countText);
    std::vector<translation::TranslationRequest> requests;
    for (int i = 0; i < count; ++i)
        requests.push_back({kSentences[i % 5], std::to_string(i)});
    translation::ApertiumEngine apertium;
    const auto session = apertium.makeSession({"en", "es"});
    if (concurrency::syncWait(session->translations(requests)).size() != requests.size())
        throw std::runtime_error("texts went untranslated");
    return 0;
}

int benchBatch(const bench::FileCommand& command)
{
    const int count = batchCount(command.inputs.at(0));
    std::string joined;
    for (int i = 0; i < count; ++i)
        joined += std::string(kSentences[i % 5]) + "\n\n";
    const auto input = bench::scratchFolder("batch") / "texts.txt";
    std::ofstream(input) << joined;
    const auto [ours, theirs] =
        bench::timeInterleaved(command.timing, bench::selfCommand({"batch-once", std::to_string(count)}),
                               {"apertium", "-u", "eng-spa", input.string()});
    bench::printComparison(std::to_string(count) + " texts English to Spanish", ours, theirs);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto parse = [&] { return bench::parseFileCommand(argc, argv, 2, {}); };
    return bench::runCommands(argc, argv, {
        {"make-inputs", "DIR", [&] { return makeInputs(argv[2]); }},
        {"render-once", "FILE.pdf", [&] { return renderOnceReporting(argv[2]); }},
        {"memory", "DIR", [&] { return benchMemory(argv[2]); }},
        {"pages", "FILE.pdf [--runs N] [--warmup N]", [&] { return benchPages(parse()); }},
        {"preview", "FILE.pdf [--runs N] [--warmup N]", [&] { return benchPreview(parse()); }},
        {"load", "FILE.pdf [--runs N] [--warmup N]", [&] { return benchLoad(parse()); }},
        {"batch", "COUNT [--runs N] [--warmup N]", [&] { return benchBatch(parse()); }},
        {"preview-once", "FILE.pdf", [&] { return previewOnce(argv[2]); }},
        {"load-once", "FILE.pdf", [&] { return loadOnce(argv[2]); }},
        {"batch-once", "COUNT", [&] { return batchOnce(argv[2]); }},
    });
}
