// Measures the editing session on inputs given on the command line:
//
//   editor_bench make-inputs DIR                  1,000-, 300- and 200-page PDFs and a 5 MB picture
//   editor_bench commits FILE.pdf PICTURE [--count N]
//       N undo steps (1,000 by default) that move a picture item: how much the
//       resident set grows (the history shares pictures and unchanged pages)
//   editor_bench render FILE.pdf [--runs N] [--keep DIR]
//       every page's sharp picture (150 dpi, kept in memory) beside
//       pdftoppm -r 150 -f n -l n, one page per call as the editor asks for them
//   editor_bench scroll FILE.pdf [--keep DIR]
//       the editor screen stepped through every page as a reader scrolls:
//       time to each page's quick picture and to its sharp window, the
//       longest main-thread job, the live cells, the resident set at page
//       50 and at the last and its peak, beside Poppler drawing the same
//       pages at 40 and 150 dpi in this process, its file open
//   editor_bench grid FILE.pdf [--keep DIR]
//       the page grid's thumbnails (260 pixels): time until the 15 visible
//       cells show after a jump to the middle and after a fling there (each
//       window's asks withdrawn as the next comes), beside Poppler drawing
//       the same pages at 260 pixels in this process, its file open
//   editor_bench save FILE.pdf [--runs N] [--keep DIR]
//       a save of a text and a shape on every page beside qpdf --overlay of
//       a page of the same marks
//
// In render and save, our side is this benchmark run again to do the work
// once (render-once, save-once: the editor opened, the marks put on, the
// save), timed from spawn to exit by turns with the tool's programs. Scroll
// and grid time the running screen, so the tool beside them runs in this
// process too.
//
// Each command runs in its own process inside a library of its own, with the
// allocator set as the app sets it (foundation::configureAllocator): without
// that, the pictures the pool's threads draw and the main thread drops stay
// parked in one arena per thread, and the resident set grows with the pages
// scrolled past although the editor keeps only those around the visible one.

#include "bench/editor/EditorLibrary.h"
#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/editor/DocumentEditorScreen.h"
#include "quillo/editor/EditorSession.h"
#include "quillo/editor/PageGridImages.h"
#include "quillo/editor/PagePictures.h"
#include "quillo/kit/LibraryListing.h"
#include "platform/concurrency/Executor.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/FormFieldDetector.h"
#include "quillo/pdf/overlay/EditStore.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include <QCoreApplication>
#include <QQuickImageResponse>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;
using concurrency::syncWait;

namespace {

struct Options {
    std::vector<std::string> inputs;
    int count = 1000;
    bench::Options timing{3, 1};
    std::optional<fs::path> keep;
};

Options parse(int argc, char** argv, int first)
{
    Options o;
    const auto c = bench::parseFileCommand(argc, argv, first, o.timing, {"--count"});
    o.inputs = c.inputs;
    o.count = std::max(1, static_cast<int>(c.number("--count", o.count)));
    o.timing = c.timing;
    o.keep = c.keep;
    return o;
}

using bench::writeFile;

fs::path scratch(const std::string& name) { return bench::scratchFolder(name); }

std::vector<std::uint8_t> readBytes(const fs::path& file)
{
    const auto bytes = imaging::readFile(file);
    if (!bytes)
        throw std::runtime_error("cannot read " + file.string());
    return *bytes;
}

// The largest resident set of this process so far.
long peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

using bench::EditorLibrary;

void drawReportPages(const fs::path& file, int pages)
{
    graphics::PDFContext pdf(file);
    graphics::TextStyle body;
    body.font.size = 11;
    const std::string paragraph =
        "The quarterly figures show steady growth across every region, with the strongest gains in the northern "
        "offices. Costs stayed within the plan, and the new warehouse opened two weeks early. ";
    for (int page = 0; page < pages; ++page) {
        auto& canvas = pdf.beginPage({612, 792});
        graphics::TextStyle title;
        title.font.size = 20;
        canvas.drawText("Report page " + std::to_string(page + 1), title, {54, 54, 504, 30});
        std::string text;
        for (int i = 0; i < 12; ++i)
            text += paragraph;
        canvas.drawText(text, body, {54, 100, 504, 560});
    }
    if (!pdf.finish())
        throw std::runtime_error("cannot write " + file.string());
}

int makeInputs(const fs::path& dir)
{
    fs::create_directories(dir);
    drawReportPages(dir / "pages-1000.pdf", 1000);
    drawReportPages(dir / "pages-300.pdf", 300);
    drawReportPages(dir / "pages-200.pdf", 200);
    // Noise does not compress: about 5 MB of PNG.
    imaging::Image picture(1250, 1200, true);
    std::mt19937 random(7);
    for (auto& pixel : picture.pixels)
        pixel = 0xFF000000u | (random() & 0xFFFFFFu);
    writeFile(dir / "picture-5mb.png", *imaging::encodePNG(picture));
    std::printf("wrote pages-1000.pdf, pages-300.pdf, pages-200.pdf and picture-5mb.png (%llu bytes) in %s\n",
                static_cast<unsigned long long>(fs::file_size(dir / "picture-5mb.png")), dir.c_str());
    return 0;
}

int benchCommits(const Options& o)
{
    if (o.inputs.size() != 2) {
        std::fprintf(stderr, "commits takes a PDF and a picture\n");
        return 2;
    }
    EditorLibrary library(scratch("commits"), o.inputs[0]);
    editor::EditorSession session(library.document, library.services());
    syncWait(session.load());
    const auto bytes = readBytes(o.inputs[1]);
    session.setPendingKind(pdf::OverlayItem::Kind{pdf::OverlayItem::Image{pdf::OverlayItem::ImagePayload(bytes, false)}});
    session.placePending(0, {0.5, 0.5});
    const long before = residentKiB();
    for (int i = 0; i < o.count; ++i) {
        auto items = session.items(0);
        items[0].center.x = 0.3 + 0.4 * (i % 100) / 100.0;
        session.commit(std::move(items), 0);
    }
    const long grown = residentKiB() - before;
    std::printf("%d commits of a page holding a %zu-byte picture: resident set grew %.1f MiB (goal under 10 MiB): %s\n",
                o.count, bytes.size(), grown / 1024.0, grown < 10 * 1024 ? "met" : "MISSED");
    return grown < 10 * 1024 ? 0 : 1;
}

// Our side of `render`, once: every page's sharp picture, one page a call.
int renderOnce(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path pdf = o.inputs[0];
    pdf::PDFEngine engine([](const std::string&, const std::string&) -> fs::path { return {}; });
    const int pages = pdf::PDFEngine::openDocument(pdf, std::nullopt)->pageCount();
    for (int i = 0; i < pages; ++i)
        if (!syncWait(editor::PagePictures::renderPage(engine, pdf, i, editor::PagePictures::sharpDPI)))
            throw std::runtime_error("page " + std::to_string(i + 1) + " did not render");
    return 0;
}

int benchRender(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "render takes one PDF\n");
        return 2;
    }
    const fs::path pdf = o.inputs[0];
    const int pages = pdf::PDFEngine::openDocument(pdf, std::nullopt)->pageCount();
    const fs::path theirsDir = o.keep ? *o.keep / "pdftoppm" : scratch("render-pdftoppm");
    fs::create_directories(theirsDir);
    auto [ours, theirs] = bench::timeInterleavedSteps(o.timing, bench::selfCommand({"render-once", pdf.string()}), [&] {
        for (int i = 1; i <= pages; ++i) {
            const auto n = std::to_string(i);
            const auto run = bench::runProgram(
                {"pdftoppm", "-r", "150", "-f", n, "-l", n, "-png", pdf.string(), (theirsDir / "page").string()});
            if (run.exitCode != 0)
                throw std::runtime_error("pdftoppm failed on page " + n);
        }
    });
    theirs.peakRssKiB = bench::peakRssOfProgram(
        {"pdftoppm", "-r", "150", "-f", "1", "-l", "1", "-png", pdf.string(), (theirsDir / "page").string()});
    bench::printComparison("sharp pictures of " + std::to_string(pages) + " pages of " + pdf.filename().string() +
                               ", one page a call, beside pdftoppm -r 150 -f n -l n",
                           ours, theirs);
    std::printf("goal: ratio at most 1.5\n");
    return 0;
}

// Our side of `save`, once: the document opened in the editor, a text and a
// shape put on every page, and saved (into --keep DIR/library); prints the
// page count.
int saveOnce(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path root = o.keep ? *o.keep : scratch("save-ours");
    fs::remove_all(root / "library");
    EditorLibrary library(root / "library", o.inputs[0]);
    editor::EditorSession session(library.document, library.services());
    syncWait(session.load());
    for (std::int64_t page = 0; page < session.pageCount(); ++page)
        session.commit({{foundation::Uuid::random(),
                         pdf::OverlayItem::Text{{"APPROVED " + std::to_string(page + 1), 0.04, 0xC0392B, 1, true}},
                         {0.7, 0.08}, {0.4, 0.06}, 0, false, false, std::nullopt},
                        {foundation::Uuid::random(),
                         pdf::OverlayItem::Shape{{pdf::OverlayItem::ShapeStyle::Form::rectangle, 0xC0392B, 1, 0.004,
                                                  false}},
                         {0.7, 0.08}, {0.44, 0.08}, 0, false, false, std::nullopt}},
                       page);
    syncWait(session.document().save());
    if (session.errorMessage())
        throw std::runtime_error(*session.errorMessage());
    std::printf("%lld\n", static_cast<long long>(session.pageCount()));
    return 0;
}

int benchSave(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "save takes one PDF\n");
        return 2;
    }
    const fs::path root = o.keep ? *o.keep : scratch("save");
    fs::create_directories(root);
    std::vector<std::string> once{"save-once", o.inputs[0]};
    if (o.keep)
        once.insert(once.end(), {"--keep", o.keep->string()});
    const auto counted = bench::runProgram(bench::selfCommand(once), true);
    if (counted.exitCode != 0)
        throw std::runtime_error("the save failed");
    const long long pages = std::stoll(counted.output);

    // The same marks as one page that qpdf lays over every page.
    const fs::path stamp = root / "stamp.pdf";
    {
        graphics::PDFContext pdf(stamp);
        auto& canvas = pdf.beginPage({612, 792});
        graphics::TextStyle style;
        style.font.size = 0.04 * 612;
        style.font.weight = 700;
        style.color = graphics::Color::rgb(0xC0392B);
        canvas.drawText("APPROVED", style, {306, 40, 245, 48});
        canvas.setStrokeColor(graphics::Color::rgb(0xC0392B));
        canvas.strokeRect({294, 32, 269, 63});
        pdf.finish();
    }
    const auto [ours, theirs] = bench::timeInterleaved(o.timing, bench::selfCommand(once),
                                                       {"qpdf", o.inputs[0], "--overlay", stamp.string(), "--repeat=1",
                                                        "--", (root / "qpdf-overlay.pdf").string()});
    bench::printComparison("save " + std::to_string(pages) + " pages, each with a text and a shape, "
                               "beside qpdf --overlay",
                           ours, theirs);
    std::printf("goal: ratio at most 3\n");
    if (o.keep)
        std::printf("outputs in %s\n", o.keep->c_str());
    return 0;
}

}  // namespace

int benchScroll(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "scroll takes a PDF\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    EditorLibrary library(scratch("scroll"), o.inputs[0]);
    kit::EmptyLibraryListing listing;  // the screen reloads no library list here
    editor::DocumentEditorScreen screen(library.document, std::nullopt, std::nullopt, {},
                                        {library.services(), listing, nullptr, nullptr, {}, {}, 1u << 20, nullptr, {}});
    auto& main = concurrency::MainExecutor::shared();
    // The longest stretch the main thread spends in one job shows between two looks at the condition.
    double longestJob = 0;
    auto last = Clock::now();
    const auto runUntil = [&](const std::function<bool()>& done) {
        last = Clock::now();
        const bool ok = main.runUntil([&] {
            const auto now = Clock::now();
            longestJob = std::max(longestJob, seconds(now - last));
            last = now;
            return done();
        }, std::chrono::minutes(5));
        if (!ok)
            throw std::runtime_error("the editor did not finish in time");
    };
    screen.appear();
    runUntil([&] { return screen.runningTasks() == 0 && screen.model()->runningTasks() == 0; });
    auto& session = screen.session();
    const std::int64_t pages = session.pageCount();
    if (pages < 1)
        throw std::runtime_error("no pages in " + o.inputs[0]);
    auto& cells = *screen.cells();
    const double width = 393, height = 700;
    std::vector<double> quick, sharp;
    long rss50 = 0;
    int mostCells = 0;
    for (std::int64_t p = 0; p < pages; ++p) {
        const auto start = Clock::now();
        cells.setViewport(width, cells.pageTop(static_cast<int>(p)), cells.pageTop(static_cast<int>(p)) + height);
        screen.scrolledToPage(static_cast<int>(p));
        runUntil([&] { return session.pageImage(p) != nullptr; });
        quick.push_back(seconds(Clock::now() - start));
        const std::int64_t lo = std::max<std::int64_t>(p - 2, 0), hi = std::min(p + 2, pages - 1);
        runUntil([&] {
            for (std::int64_t q = lo; q <= hi; ++q)
                if (!session.sharpPages().contains(q))
                    return false;
            return true;
        });
        sharp.push_back(seconds(Clock::now() - start));
        mostCells = std::max(mostCells, cells.rowCount());
        if (p == std::min<std::int64_t>(49, pages - 1))
            rss50 = residentKiB();
    }
    runUntil([&] { return screen.model()->runningTasks() == 0; });
    const long rssLast = residentKiB();
    const long rssPeak = peakResidentKiB();

    // The same pages drawn by Poppler in this process, its file open as the
    // editor's is.
    const auto document = pdfdoc::Document::open(o.inputs[0]);
    if (!document)
        throw std::runtime_error("cannot open " + o.inputs[0]);
    const auto poppler = [&](double dpi) {
        std::vector<double> times;
        for (std::int64_t p = 0; p < pages; p += std::max<std::int64_t>(pages / 50, 1))
            times.push_back(bench::secondsToDrawPage(*document, static_cast<int>(p), dpi));
        return bench::median(times);
    };
    const double theirQuick = poppler(40), theirSharp = poppler(150);
    const double ourQuick = bench::median(quick), ourSharp = bench::median(sharp);
    std::printf("scroll through %lld pages of %s\n", static_cast<long long>(pages), o.inputs[0].c_str());
    std::printf("  quick picture of the page:  median %.4f s  beside Poppler at 40 dpi:  %.4f s  (ratio %.2f)\n",
                ourQuick, theirQuick, ourQuick / theirQuick);
    std::printf("  sharp window (page ±2):     median %.4f s  beside Poppler at 150 dpi: %.4f s  (ratio %.2f)\n",
                ourSharp, theirSharp, ourSharp / theirSharp);
    std::printf("  longest main-thread job:    %.1f ms (goal: at most 50 ms)\n", longestJob * 1000);
    std::printf("  live cells, at most:        %d of %lld pages\n", mostCells, static_cast<long long>(pages));
    std::printf("  resident set:               %ld KiB at page %lld, %ld KiB at page %lld (%+.1f%%)\n", rss50,
                static_cast<long long>(std::min<std::int64_t>(50, pages)), rssLast, static_cast<long long>(pages),
                rss50 > 0 ? 100.0 * (rssLast - rss50) / rss50 : 0.0);
    std::printf("  peak resident set:          %ld KiB\n", rssPeak);
    return 0;
}

int benchGrid(const Options& o)
{
    if (o.inputs.size() != 1) {
        std::fprintf(stderr, "grid takes a PDF\n");
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    int argc = 1;
    char name[] = "editor_bench";
    char* args[] = {name, nullptr};
    QCoreApplication app(argc, args);
    EditorLibrary library(scratch("grid"), o.inputs[0]);
    kit::EmptyLibraryListing listing;
    editor::DocumentEditorScreen screen(library.document, std::nullopt, std::nullopt, {},
                                        {library.services(), listing, nullptr, nullptr, {}, {}, 1u << 20, nullptr, {}});
    auto& main = concurrency::MainExecutor::shared();
    screen.appear();
    main.runUntil([&] { return screen.runningTasks() == 0 && screen.model()->runningTasks() == 0; },
                  std::chrono::minutes(5));
    const int pages = screen.model()->pageCount();
    if (pages < 30)
        throw std::runtime_error("the grid bench wants 30 pages or more");
    editor::PageGridImageProvider provider;
    const QString key = screen.model()->pageGrid()->key();
    constexpr int kVisible = 15;  // three columns of five rows on a phone
    using Responses = std::vector<std::unique_ptr<QQuickImageResponse>>;
    const auto ask = [&](int first, Responses& into, int& finished) {
        for (int p = first; p < std::min(first + kVisible, pages); ++p) {
            into.emplace_back(provider.requestImageResponse(key + QStringLiteral("/%1/0").arg(p), {}));
            QObject::connect(into.back().get(), &QQuickImageResponse::finished, [&finished] { ++finished; });
        }
    };
    const auto waitAll = [&](const Responses& window, const int& finished) {
        while (finished < static_cast<int>(window.size())) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            main.runUntilIdle();
        }
    };
    const int middle = pages / 2;

    // A jump: the grid opens on the middle of the document.
    auto start = Clock::now();
    Responses jump;
    int jumpDone = 0;
    ask(middle, jump, jumpDone);
    waitAll(jump, jumpDone);
    const double jumpTime = seconds(Clock::now() - start);
    jump.clear();

    // A fling: windows pass by on the way to the middle, each dropped as the next comes.
    const int flingTo = std::min(middle + 3 * kVisible, pages - kVisible);
    const std::uint64_t skippedBefore = editor::PageGridImageProvider::skippedCount();
    start = Clock::now();
    int passing = 0;
    for (int first = 0; first < flingTo; first += kVisible) {
        Responses window;
        ask(first, window, passing);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        for (auto& r : window)
            r->cancel();
    }
    Responses landed;
    int landedDone = 0;
    ask(flingTo, landed, landedDone);
    waitAll(landed, landedDone);
    const double flingTime = seconds(Clock::now() - start);
    const auto skipped = editor::PageGridImageProvider::skippedCount() - skippedBefore;
    landed.clear();

    // The same cells drawn by Poppler in this process, its file open as the
    // grid's is, each page's longer side 260 pixels.
    const auto document = pdfdoc::Document::open(o.inputs[0]);
    if (!document)
        throw std::runtime_error("cannot open " + o.inputs[0]);
    double theirs = 0;
    for (int p = middle; p < std::min(middle + kVisible, pages); ++p) {
        const auto media = document->page(p)->bounds(pdfdoc::Box::media);
        theirs += bench::secondsToDrawPage(*document, p, 260 * 72 / std::max(media.width, media.height));
    }
    std::printf("grid of %d pages of %s, %d cells in view\n", pages, o.inputs[0].c_str(), kVisible);
    std::printf("  after a jump:   %.4f s  beside Poppler at 260 pixels: %.4f s  (ratio %.2f, reach: at most 1.5)\n",
                jumpTime, theirs, jumpTime / theirs);
    std::printf("  after a fling:  %.4f s  (%.2fx the jump, reach: at most 2x); %llu passing asks skipped\n",
                flingTime, flingTime / jumpTime, static_cast<unsigned long long>(skipped));
    return 0;
}

int main(int argc, char** argv)
{
    foundation::configureAllocator();  // as the app has it
    return quillo::bench::runCommands(argc, argv, {
        {"make-inputs", "DIR", [&] { return makeInputs(argv[2]); }},
        {"commits", "FILE.pdf PICTURE [--count N]", [&] { return benchCommits(parse(argc, argv, 2)); }},
        {"render", "FILE.pdf [--runs N] [--keep DIR]", [&] { return benchRender(parse(argc, argv, 2)); }},
        {"save", "FILE.pdf [--runs N] [--keep DIR]", [&] { return benchSave(parse(argc, argv, 2)); }},
        {"scroll", "FILE.pdf [--keep DIR]", [&] { return benchScroll(parse(argc, argv, 2)); }},
        {"grid", "FILE.pdf [--keep DIR]", [&] { return benchGrid(parse(argc, argv, 2)); }},
        {"render-once", "FILE.pdf", [&] { return renderOnce(parse(argc, argv, 2)); }},
        {"save-once", "FILE.pdf [--keep DIR]", [&] { return saveOnce(parse(argc, argv, 2)); }},
    });
}
