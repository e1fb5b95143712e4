// Measures the single-screen tools' heavy steps beside outside tools, on any
// inputs given on the command line.
//
//   flows_bench make-inputs DIR                 100-, 300- and 500-page letters and 50 short
//                                               ones (merge/) to measure with
//   flows_bench watermark FILE.pdf [--runs N]   page 1 stamped and drawn at 110 dpi, beside
//                                               qpdf --pages FILE 1 -- and pdftoppm -f 1 -l 1 -r 110
//   flows_bench export FILE.pdf [--dpi N] [--keep DIR]   every page as PNG, beside pdftoppm -png
//   flows_bench long FILE.pdf [--dpi N] [--keep DIR]     the long JPEG, beside pdftoppm and convert -append
//   flows_bench extract FILE.pdf [--keep DIR]   a 300-point thumbnail of every page as the extract
//                                               grid asks for them, beside pdftoppm -scale-to 300
//   flows_bench merge FILE.pdf... [--keep DIR]  the merge and its preview (30 pages at 110 dpi),
//                                               beside qpdf --empty --pages and pdftoppm -f 1 -l 30 -r 110
//
// Each command measures one operation, and the tools are programs: our side
// is this benchmark run again to do the operation once (the *-once commands,
// which take the same arguments), timed from spawn to exit by turns with the
// tool, so the peak resident set reported for it is that operation's.

#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/graphics/Canvas.h"
#include "quillo/flows/ExtractPagesFlow.h"
#include "quillo/flows/PDFPagePreview.h"
#include "quillo/flows/Previews.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/Stamps.h"

#include "platform/pdf/Document.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace quillo;

namespace {

struct Options {
    std::vector<std::string> inputs;
    double dpi = 300;
    bench::Options timing{3, 1};  // whole documents: a few runs are enough
    std::optional<fs::path> keep;
};

Options parse(int argc, char** argv, int first)
{
    Options o;
    const auto c = bench::parseFileCommand(argc, argv, first, o.timing, {"--dpi"});
    o.inputs = c.inputs;
    o.dpi = c.number("--dpi", o.dpi);
    o.timing = c.timing;
    o.keep = c.keep;
    return o;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

int makeInputs(const fs::path& dir)
{
    fs::create_directories(dir / "merge");
    std::vector<std::pair<fs::path, int>> letters{
        {dir / "pages-100.pdf", 100}, {dir / "pages-300.pdf", 300}, {dir / "pages-500.pdf", 500}};
    for (int i = 1; i <= 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "part-%02d.pdf", i);
        letters.emplace_back(dir / "merge" / name, 3);
    }
    for (const auto& [file, pages] : letters) {
        graphics::PDFContext pdf(file);
        graphics::TextStyle body;
        body.font.size = 11;
        const std::string paragraph =
            "The quarterly figures show steady growth across every region, with the strongest gains in the "
            "northern offices. Costs stayed within the plan, and the new warehouse opened two weeks early. ";
        std::string text;
        for (int i = 0; i < 12; ++i)
            text += paragraph;
        for (int page = 0; page < pages; ++page) {
            auto& canvas = pdf.beginPage({612, 792});
            graphics::TextStyle title;
            title.font.size = 20;
            title.font.weight = 700;
            canvas.drawText("Page " + std::to_string(page + 1), title, {54, 54, 504, 30});
            canvas.drawText(text, body, {54, 100, 504, 560});
            canvas.setFillColor(graphics::Color::rgb(0x0D9488, 0.8));
            canvas.fillRect({70, 680, 200, 60});
        }
        if (!pdf.finish())
            return 1;
        std::printf("wrote %s\n", file.c_str());
    }
    return 0;
}

// This benchmark doing `command` once on the same arguments.
std::vector<std::string> onceCommand(const std::string& command, const Options& o)
{
    std::vector<std::string> arguments{command + "-once"};
    arguments.insert(arguments.end(), o.inputs.begin(), o.inputs.end());
    arguments.insert(arguments.end(), {"--dpi", number(o.dpi)});
    if (o.keep)
        arguments.insert(arguments.end(), {"--keep", o.keep->string()});
    return bench::selfCommand(arguments);
}

pdf::PDFEngine makeEngine(const fs::path& dir)
{
    return pdf::PDFEngine([dir](const std::string& name, const std::string& extension) {
        fs::create_directories(dir);
        fs::path candidate = dir / (name + "." + extension);
        for (int n = 2; fs::exists(candidate); ++n)
            candidate = dir / (name + " " + std::to_string(n) + "." + extension);
        return candidate;
    });
}

// Our side of `watermark`, once: the stamped first page's preview; with
// --keep, left there as preview.png.
int watermarkOnce(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path dir = o.keep ? *o.keep / "ours" : bench::scratchFolder("watermark-ours");
    fs::remove_all(dir);
    auto engine = makeEngine(dir);
    pdf::WatermarkConfig config;
    config.text = "CONFIDENTIAL";
    config.opacity = 0.28;
    config.fontSize = 52;
    config.rotation = -32;
    config.color = {0.5, 0.5, 0.5, 1};
    pdf::PageDrawing draw = [&](graphics::Canvas& canvas, int, int, graphics::Size size) { config.draw(canvas, size); };
    const auto preview = concurrency::syncWait(flows::stampedFirstPage(engine, o.inputs[0], 110, std::move(draw)));
    if (!preview)
        throw std::runtime_error("no preview");
    if (o.keep)
        bench::writeFile(*o.keep / "preview.png", std::vector<std::uint8_t>(preview->begin(), preview->end()));
    return 0;
}

int benchWatermark(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path dir = o.keep ? *o.keep : bench::scratchFolder("watermark");
    fs::create_directories(dir);
    const fs::path first = dir / "first.pdf";
    const auto [ours, theirs] = bench::timeInterleavedSteps(o.timing, onceCommand("watermark", o), [&] {
        if (bench::runProgram({"qpdf", "--empty", "--pages", file.string(), "1", "--", first.string()}).exitCode != 0
            || bench::runProgram({"pdftoppm", "-f", "1", "-l", "1", "-r", "110", "-png", first.string(),
                                  (dir / "first").string()})
                       .exitCode != 0)
            throw std::runtime_error("qpdf or pdftoppm failed");
    });
    bench::Samples theirsWithRss = theirs;
    theirsWithRss.peakRssKiB = bench::peakRssOfProgram({"pdftoppm", "-f", "1", "-l", "1", "-r", "110", "-png",
                                                        first.string(), (dir / "first").string()});
    bench::printComparison("watermark preview of " + file.filename().string()
                               + " (page 1 at 110 dpi) beside qpdf --pages + pdftoppm",
                           ours, theirsWithRss);
    return 0;
}

// Our side of `export`, once: every page written as PNG (into --keep DIR/ours).
int exportOnce(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path oursDir = o.keep ? *o.keep / "ours" : bench::scratchFolder("export-ours");
    fs::remove_all(oursDir);
    auto engine = makeEngine(oursDir);
    concurrency::syncWait(engine.exportImages(o.inputs[0], pdf::PageScope::allPages(), o.dpi, "page", std::nullopt));
    return 0;
}

int benchExport(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path theirsDir = o.keep ? *o.keep / "pdftoppm" : bench::scratchFolder("export-pdftoppm");
    fs::create_directories(theirsDir);
    const auto [ours, theirs] = bench::timeInterleaved(
        o.timing, onceCommand("export", o),
        {"pdftoppm", "-r", number(o.dpi), "-png", file.string(), (theirsDir / "page").string()});
    bench::printComparison("export every page of " + file.filename().string() + " at " + number(o.dpi)
                               + " dpi to PNG beside pdftoppm",
                           ours, theirs);
    return 0;
}

// Our side of `long`, once: the long JPEG (into --keep DIR/ours).
int longOnce(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path dir = (o.keep ? *o.keep : bench::scratchFolder("long-ours")) / "ours";
    fs::remove_all(dir);
    auto engine = makeEngine(dir);
    concurrency::syncWait(engine.makeLongImage(o.inputs[0], pdf::PageScope::allPages(), o.dpi, 0,
                                               graphics::Color::white(), "long", std::nullopt));
    return 0;
}

int benchLong(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path dir = o.keep ? *o.keep : bench::scratchFolder("long");
    // The resolution the long image really has once its bounds apply: the
    // outside tools render at that one.
    const auto document = pdf::PDFEngine::openDocument(file, std::nullopt);
    const auto layout =
        pdf::PDFEngine::longImageLayout(*document, pdf::PageScope::allPages().resolved(document->pageCount()), o.dpi, 0);
    if (!layout)
        return 1;
    const double dpi = layout->scale * 72;
    // pdftoppm rounds every page's side up: a hair less keeps the stacked
    // pages within JPEG's 65,500 pixels where ours just fits.
    const double renderDPI = dpi - 0.01;
    const fs::path pages = dir / "pages";
    fs::create_directories(pages);
    // The system's ImageMagick policy caps a side at 16,000 pixels, below what
    // a long image reaches; a policy of the run's own lifts that for convert.
    const fs::path policy = dir / "magick";
    fs::create_directories(policy);
    std::ofstream(policy / "policy.xml") << "<policymap>\n"
                                            "  <policy domain=\"resource\" name=\"width\" value=\"100KP\"/>\n"
                                            "  <policy domain=\"resource\" name=\"height\" value=\"100KP\"/>\n"
                                            "  <policy domain=\"resource\" name=\"area\" value=\"4GP\"/>\n"
                                            "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                                            "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                                            "</policymap>\n";
    const std::vector<std::string> convert{"env", "MAGICK_CONFIGURE_PATH=" + policy.string(), "convert"};
    std::vector<std::string> append = convert;
    const auto [ours, theirs] = bench::timeInterleavedSteps(o.timing, onceCommand("long", o), [&] {
        fs::remove_all(pages);
        fs::create_directories(pages);
        if (bench::runProgram({"pdftoppm", "-r", number(renderDPI), "-jpeg", file.string(), (pages / "p").string()})
                .exitCode
            != 0)
            throw std::runtime_error("pdftoppm failed");
        std::vector<std::string> argv = convert;
        std::vector<fs::path> rendered;
        for (const auto& entry : fs::directory_iterator(pages))
            rendered.push_back(entry.path());
        std::sort(rendered.begin(), rendered.end());
        for (const auto& page : rendered)
            argv.push_back(page.string());
        argv.insert(argv.end(), {"-append", "-quality", "90", (dir / "convert.jpg").string()});
        append = argv;
        if (bench::runProgram(argv).exitCode != 0)
            throw std::runtime_error("convert -append failed");
    });
    bench::Samples theirsWithRss = theirs;
    theirsWithRss.peakRssKiB = bench::peakRssOfProgram(append);
    bench::printComparison("long image of " + file.filename().string() + " (" + std::to_string(layout->pixelWidth) + " x "
                               + std::to_string(layout->pixelHeight) + " px) beside pdftoppm + convert -append",
                           ours, theirsWithRss);
    return 0;
}

}  // namespace

// Our side of `extract`, once: every page's thumbnail as the grid's cells
// ask for them (with --keep, written there as ours-N.png).
int extractOnce(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    auto engine = makeEngine(bench::scratchFolder("extract-ours"));
    std::vector<std::vector<std::uint8_t>> thumbnails;
    {
        // As the grid's cells ask: one hop to the engine's executor per page,
        // over the document the flow opened once.
        std::unique_ptr<pdfdoc::Document> document;
        for (int page = 0;; ++page) {
            auto png = concurrency::syncWait([&]() -> concurrency::Task<std::optional<std::vector<std::uint8_t>>> {
                co_await concurrency::on(engine.executor());
                if (!document)
                    document = flows::openOrNothing(file);
                const std::optional<pdfdoc::Page> found = document ? document->page(page) : std::nullopt;
                if (!found)
                    co_return std::nullopt;
                co_return pdf::PDFEngine::thumbnailData(*found, flows::ExtractPagesFlow::kThumbnailSize);
            }());
            if (!png)
                break;
            thumbnails.push_back(std::move(*png));
        }
        concurrency::syncWait([&]() -> concurrency::Task<void> {
            co_await concurrency::on(engine.executor());
            document.reset();
        }());
    }
    if (thumbnails.empty())
        throw std::runtime_error("no thumbnails");
    if (o.keep)
        for (std::size_t i = 0; i < thumbnails.size(); ++i)
            bench::writeFile(*o.keep / ("ours-" + std::to_string(i + 1) + ".png"), thumbnails[i]);
    return 0;
}

int benchExtract(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path theirsDir = o.keep ? *o.keep / "pdftoppm" : bench::scratchFolder("extract-pdftoppm");
    fs::create_directories(theirsDir);
    const auto [ours, theirs] = bench::timeInterleaved(
        o.timing, onceCommand("extract", o),
        {"pdftoppm", "-scale-to", "300", "-png", file.string(), (theirsDir / "page").string()});
    bench::printComparison("extract thumbnails of every page of " + file.filename().string()
                               + " (300 points) beside pdftoppm -scale-to 300",
                           ours, theirs);
    return 0;
}

// Our side of `merge`, once: the merged file (kept in --keep DIR/ours) and
// its preview; prints the preview's page count.
int mergeOnce(const Options& o)
{
    if (o.inputs.size() < 2)
        return 2;
    const fs::path dir = (o.keep ? *o.keep : bench::scratchFolder("merge-ours")) / "ours";
    fs::remove_all(dir);
    auto engine = makeEngine(dir);
    const std::vector<fs::path> files(o.inputs.begin(), o.inputs.end());
    const fs::path merged = concurrency::syncWait(engine.merge(files, "merged"));
    flows::PDFPagePreview preview(engine);
    concurrency::syncWait(preview.load(merged));
    if (preview.pages().empty())
        throw std::runtime_error("no preview");
    std::printf("%zu\n", preview.pages().size());
    return 0;
}

int benchMerge(const Options& o)
{
    if (o.inputs.size() < 2)
        return 2;
    const fs::path dir = o.keep ? *o.keep : bench::scratchFolder("merge");
    fs::create_directories(dir);
    const std::vector<fs::path> files(o.inputs.begin(), o.inputs.end());
    const auto counted = bench::runProgram(onceCommand("merge", o), true);
    if (counted.exitCode != 0)
        throw std::runtime_error("the merge failed");
    const std::size_t pages = std::stoul(counted.output);
    const fs::path theirs = dir / "qpdf.pdf";
    std::vector<std::string> join{"qpdf", "--empty", "--pages"};
    for (const auto& file : files)
        join.push_back(file.string());
    join.insert(join.end(), {"--", theirs.string()});
    auto [ours, theirsTime] = bench::timeInterleavedSteps(o.timing, onceCommand("merge", o), [&] {
        if (bench::runProgram(join).exitCode != 0
            || bench::runProgram({"pdftoppm", "-f", "1", "-l", "30", "-r", "110", "-png", theirs.string(),
                                  (dir / "page").string()})
                       .exitCode != 0)
            throw std::runtime_error("qpdf or pdftoppm failed");
    });
    theirsTime.peakRssKiB = bench::peakRssOfProgram(join);
    bench::printComparison("merge of " + std::to_string(files.size()) + " files and its preview ("
                               + std::to_string(pages) + " pages at 110 dpi) beside qpdf --pages + pdftoppm",
                           ours, theirsTime);
    return 0;
}

int main(int argc, char** argv)
{
    return quillo::bench::runCommands(argc, argv, {
        {"make-inputs", "DIR", [&] { return makeInputs(argv[2]); }},
        {"watermark", "FILE.pdf [--runs N] [--keep DIR]", [&] { return benchWatermark(parse(argc, argv, 2)); }},
        {"export", "FILE.pdf [--dpi N] [--runs N] [--keep DIR]", [&] { return benchExport(parse(argc, argv, 2)); }},
        {"long", "FILE.pdf [--dpi N] [--runs N] [--keep DIR]", [&] { return benchLong(parse(argc, argv, 2)); }},
        {"extract", "FILE.pdf [--runs N] [--keep DIR]", [&] { return benchExtract(parse(argc, argv, 2)); }},
        {"merge", "FILE.pdf... [--runs N] [--keep DIR]", [&] { return benchMerge(parse(argc, argv, 2)); }},
        {"watermark-once", "FILE.pdf [--keep DIR]", [&] { return watermarkOnce(parse(argc, argv, 2)); }},
        {"export-once", "FILE.pdf [--dpi N] [--keep DIR]", [&] { return exportOnce(parse(argc, argv, 2)); }},
        {"long-once", "FILE.pdf [--dpi N] [--keep DIR]", [&] { return longOnce(parse(argc, argv, 2)); }},
        {"extract-once", "FILE.pdf [--keep DIR]", [&] { return extractOnce(parse(argc, argv, 2)); }},
        {"merge-once", "FILE.pdf... [--keep DIR]", [&] { return mergeOnce(parse(argc, argv, 2)); }},
    });
}
