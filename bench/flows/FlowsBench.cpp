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
// Each command measures one operation in its own process, so the peak
// resident set reported for our side is that operation's.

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

int benchWatermark(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path dir = o.keep ? *o.keep : bench::scratchFolder("watermark");
    auto engine = makeEngine(dir);
    pdf::WatermarkConfig config;
    config.text = "CONFIDENTIAL";
    config.opacity = 0.28;
    config.fontSize = 52;
    config.rotation = -32;
    config.color = {0.5, 0.5, 0.5, 1};
    std::optional<QByteArray> last;
    const auto ours = bench::timeRuns(o.timing, [&] {
        pdf::PageDrawing draw = [&](graphics::Canvas& canvas, int, int, graphics::Size size) { config.draw(canvas, size); };
        last = concurrency::syncWait(flows::stampedFirstPage(engine, file, 110, std::move(draw)));
        if (!last)
            throw std::runtime_error("no preview");
    });
    const fs::path first = dir / "first.pdf";
    const auto theirs = bench::timeRuns(o.timing, [&] {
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
    if (o.keep)
        bench::writeFile(*o.keep / "preview.png", std::vector<std::uint8_t>(last->begin(), last->end()));
    return 0;
}

int benchExport(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path oursDir = o.keep ? *o.keep / "ours" : bench::scratchFolder("export-ours");
    const fs::path theirsDir = o.keep ? *o.keep / "pdftoppm" : bench::scratchFolder("export-pdftoppm");
    fs::create_directories(theirsDir);
    auto engine = makeEngine(oursDir);
    const auto ours = bench::timeRuns(o.timing, [&] {
        fs::remove_all(oursDir);
        concurrency::syncWait(engine.exportImages(file, pdf::PageScope::allPages(), o.dpi, "page", std::nullopt));
    });
    const auto theirs = bench::timeProgram(
        o.timing, {"pdftoppm", "-r", number(o.dpi), "-png", file.string(), (theirsDir / "page").string()});
    bench::printComparison("export every page of " + file.filename().string() + " at " + number(o.dpi)
                               + " dpi to PNG beside pdftoppm",
                           ours, theirs);
    return 0;
}

int benchLong(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path dir = o.keep ? *o.keep : bench::scratchFolder("long");
    auto engine = makeEngine(dir / "ours");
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
    const auto ours = bench::timeRuns(o.timing, [&] {
        fs::remove_all(dir / "ours");
        concurrency::syncWait(engine.makeLongImage(file, pdf::PageScope::allPages(), o.dpi, 0, graphics::Color::white(),
                                                   "long", std::nullopt));
    });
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
    const auto theirs = bench::timeRuns(o.timing, [&] {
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

int benchExtract(const Options& o)
{
    if (o.inputs.size() != 1)
        return 2;
    const fs::path file = o.inputs[0];
    const fs::path theirsDir = o.keep ? *o.keep / "pdftoppm" : bench::scratchFolder("extract-pdftoppm");
    fs::create_directories(theirsDir);
    auto engine = makeEngine(bench::scratchFolder("extract-ours"));
    std::vector<std::vector<std::uint8_t>> thumbnails;
    const auto ours = bench::timeRuns(o.timing, [&] {
        // As the grid's cells ask: one hop to the engine's executor per page,
        // over the document the flow opened once.
        std::unique_ptr<pdfdoc::Document> document;
        thumbnails.clear();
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
    });
    const auto theirs = bench::timeProgram(
        o.timing, {"pdftoppm", "-scale-to", "300", "-png", file.string(), (theirsDir / "page").string()});
    bench::printComparison("extract thumbnails of every page of " + file.filename().string()
                               + " (300 points) beside pdftoppm -scale-to 300",
                           ours, theirs);
    if (o.keep)
        for (std::size_t i = 0; i < thumbnails.size(); ++i)
            bench::writeFile(*o.keep / ("ours-" + std::to_string(i + 1) + ".png"), thumbnails[i]);
    return 0;
}

int benchMerge(const Options& o)
{
    if (o.inputs.size() < 2)
        return 2;
    const fs::path dir = o.keep ? *o.keep : bench::scratchFolder("merge");
    auto engine = makeEngine(dir / "ours");
    std::vector<fs::path> files(o.inputs.begin(), o.inputs.end());
    std::size_t pages = 0;
    const auto ours = bench::timeRuns(o.timing, [&] {
        const fs::path merged = concurrency::syncWait(engine.merge(files, "merged"));
        flows::PDFPagePreview preview(engine);
        concurrency::syncWait(preview.load(merged));
        pages = preview.pages().size();
        if (!o.keep)
            fs::remove(merged);
    });
    const fs::path theirs = dir / "qpdf.pdf";
    std::vector<std::string> join{"qpdf", "--empty", "--pages"};
    for (const auto& file : files)
        join.push_back(file.string());
    join.insert(join.end(), {"--", theirs.string()});
    const auto theirsTime = bench::timeRuns(o.timing, [&] {
        if (bench::runProgram(join).exitCode != 0
            || bench::runProgram({"pdftoppm", "-f", "1", "-l", "30", "-r", "110", "-png", theirs.string(),
                                  (dir / "page").string()})
                       .exitCode != 0)
            throw std::runtime_error("qpdf or pdftoppm failed");
    });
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
    });
}
