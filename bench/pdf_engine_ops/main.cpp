// Puts the engine's page operations beside the outside tools that do the same
// job, on inputs given on the command line:
//
//   bench_pdf_engine_ops make-inputs DIR     50 small PDFs, a 1,000-page PDF, scans of 50 and 200 pages, a 500-page PDF
//   bench_pdf_engine_ops merge FILE...       beside qpdf --empty --pages
//   bench_pdf_engine_ops split FILE          beside qpdf --split-pages
//   bench_pdf_engine_ops compress FILE...    each beside gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook at 144 dpi
//   bench_pdf_engine_ops stamp FILE          page numbers beside qpdf --overlay (a one-page stamp)
//
// Each takes --runs N and --warmup N, and --keep DIR to keep both sides'
// last outputs. It prints time and peak memory (bench/support/Bench.h) and the
// ratio of the output sizes, ours over theirs. Both sides are whole programs
// timed from spawn to exit: ours is this program doing the operation once
// (`--once --out DIR`), start-up and exit included as the tool's are, and its
// peak memory is that of one more such run under GNU time, like the tool's.
// Given several scans, compress also prints how the peak of the last compares
// with that of the first, which shows whether memory grows with the page
// count, and every command prints the peak of the program started doing
// nothing, the part of our side's figure that is libraries.

#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Allocator.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/PlatformResaver.h"
#include "quillo/pdf/objects/PDFMetadataWriter.h"

#include <cstdio>
#include <functional>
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
    bool once = false;  // our side only, one run: what timeSelf times
    std::optional<fs::path> out;  // where a run with --once leaves its outputs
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
        else if (arg == "--once")
            a.once = true;
        else if (arg == "--out" && i + 1 < argc)
            a.out = argv[++i];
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

// The engine as the app has it, producer stamp included: every output pays
// for that small update there too.
pdf::PDFEngine makeEngine(const fs::path& workspace)
{
    pdf::PDFEngine::setMetadataStamp([](const fs::path& file, const std::optional<std::string>& creator,
                                        const std::optional<std::string>& password) {
        pdf::PDFMetadataWriter::stamp(file, creator, {&pdf::PlatformResaver::shared(), password});
    });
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

// Under DIR/ours and DIR/theirs, or DIR/FOLDER/... when the comparison names
// a folder of its own (each scan of compress: the outputs share a name).
void keep(const Arguments& a, const std::string& folder, const std::vector<fs::path>& files, const std::string& side)
{
    if (!a.keep)
        return;
    const fs::path dir = (folder.empty() ? *a.keep : *a.keep / folder) / side;
    fs::create_directories(dir);
    for (const auto& f : files)
        fs::copy_file(f, dir / f.filename(), fs::copy_options::overwrite_existing);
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
    writeScan(dir / "scan-200.pdf", 200);
    std::printf("inputs in %s: merge/part-*.pdf, pages-1000.pdf, pages-500.pdf, scan-50.pdf, scan-200.pdf\n",
                dir.c_str());
    return 0;
}

// One comparison: our operation on the inputs, the tool's command line, and
// where each side leaves its outputs.
struct Comparison {
    std::string name;
    std::function<void()> ours;
    std::vector<std::string> tool;
    std::vector<fs::path> ourOutputs;
    std::function<std::vector<fs::path>()> theirOutputs;
    std::string keepFolder;  // empty: the kept outputs go straight under --keep
};

void clean(const fs::path& dir)
{
    fs::remove_all(dir);
    fs::create_directories(dir);
}

void writeStamp(const fs::path& stamp)
{
    graphics::PDFContext context(stamp, {612, 792});
    graphics::TextStyle style;
    style.font.size = 12;
    context.beginPage({612, 792}).drawText("Page", style, {290, 750, 100, 20});
    context.finish();
}

std::vector<fs::path> filesIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files.push_back(entry.path());
    return files;
}

// The comparisons of `command`, one for each input of compress and one
// otherwise; none for an unknown command.
std::vector<Comparison> comparisons(const std::string& command, const Arguments& a, pdf::PDFEngine& engine,
                                    const fs::path& work)
{
    const fs::path ours = work / "ours", theirs = work / "theirs";
    std::vector<Comparison> out;
    if (command == "merge") {
        Comparison c;
        const std::vector<fs::path> files(a.inputs.begin(), a.inputs.end());
        c.name = "merge " + std::to_string(files.size()) + " files";
        c.tool = {"qpdf", "--empty", "--pages"};
        c.tool.insert(c.tool.end(), a.inputs.begin(), a.inputs.end());
        c.tool.insert(c.tool.end(), {"--", (theirs / "merged.pdf").string()});
        c.theirOutputs = [theirs] { return std::vector<fs::path>{theirs / "merged.pdf"}; };
        out.push_back(std::move(c));
        out.back().ours = [&engine, files, ours, &c = out.back()] {
            clean(ours);
            c.ourOutputs = {concurrency::syncWait(engine.merge(files, "Merged"))};
        };
    } else if (command == "split") {
        Comparison c;
        const fs::path input = a.inputs.at(0);
        c.name = "split " + input.filename().string() + " into pages";
        c.tool = {"qpdf", "--split-pages", input.string(), (theirs / "part-%d.pdf").string()};
        c.theirOutputs = [theirs] { return filesIn(theirs); };
        out.push_back(std::move(c));
        out.back().ours = [&engine, input, ours, &c = out.back()] {
            clean(ours);
            c.ourOutputs = concurrency::syncWait(engine.split(input, pdf::SplitMode::eachPage(), "Part", std::nullopt));
        };
    } else if (command == "compress") {
        for (const std::string& file : a.inputs) {
            Comparison c;
            const fs::path input = file;
            c.name = "compress " + input.filename().string() + " (balanced vs /ebook at 144 dpi)";
            // Balanced resamples every picture finer than 144 dpi down to it;
            // /ebook's own 150 dpi would leave pictures below 225 dpi alone.
            c.tool = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
                      "-dColorImageResolution=144", "-dGrayImageResolution=144", "-dMonoImageResolution=144",
                      "-dColorImageDownsampleThreshold=1.0", "-dGrayImageDownsampleThreshold=1.0",
                      "-dMonoImageDownsampleThreshold=1.0",
                      "-sOutputFile=" + (theirs / "smaller.pdf").string(), input.string()};
            c.theirOutputs = [theirs] { return std::vector<fs::path>{theirs / "smaller.pdf"}; };
            if (a.inputs.size() > 1)
                c.keepFolder = input.stem().string();
            out.push_back(std::move(c));
        }
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i].ours = [&engine, input = fs::path(a.inputs[i]), ours, &c = out[i]] {
                clean(ours);
                c.ourOutputs = {concurrency::syncWait(
                    engine.compress(input, pdf::CompressionLevel::balanced, "Smaller", std::nullopt)).url};
            };
    } else if (command == "stamp") {
        Comparison c;
        const fs::path input = a.inputs.at(0);
        const fs::path stamp = work / "stamp.pdf";
        if (!a.once)  // only the tool reads it
            writeStamp(stamp);
        c.name = "stamp " + input.filename().string() + " (page numbers vs --overlay)";
        c.tool = {"qpdf", input.string(), "--overlay", stamp.string(), "--repeat=1", "--",
                  (theirs / "numbered.pdf").string()};
        c.theirOutputs = [theirs] { return std::vector<fs::path>{theirs / "numbered.pdf"}; };
        out.push_back(std::move(c));
        out.back().ours = [&engine, input, ours, &c = out.back()] {
            const pdf::PageNumberConfig config{"Page {n} of {total}", pdf::PageNumberPosition::bottomCenter, 12, false,
                                               graphics::Color::black(), std::nullopt, 20, 30, 1,
                                               pdf::PageScope::allPages()};
            clean(ours);
            c.ourOutputs = {concurrency::syncWait(engine.addPageNumbers(input, config, std::nullopt, "Numbered"))};
        };
    }
    // Pointers into `out` were taken above: it must not grow from here on.
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    foundation::configureAllocator();  // as the app has it
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make-inputs DIR | merge FILE... | split FILE | compress FILE... | stamp FILE "
                             "[--runs N] [--warmup N] [--keep DIR]\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "make-inputs")
        return makeInputs(argv[2]);
    const Arguments a = parse(argc, argv, 2);
    // A timed run leaves its outputs for the benchmark that started it to
    // remove, as the tool's stay until then.
    const fs::path work = a.once && a.out ? *a.out / std::to_string(::getpid()) : scratch();
    fs::create_directories(work / "ours");
    fs::create_directories(work / "theirs");
    auto engine = makeEngine(work / "ours");
    if (command == "idle") {
        fs::remove_all(work);
        return 0;
    }
    auto list = comparisons(command, a, engine, work);
    if (list.empty()) {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        return 2;
    }
    if (a.once) {
        for (auto& c : list)
            c.ours();
        if (!a.out)
            fs::remove_all(work);
        return 0;
    }

    std::vector<long> peaks;
    for (auto& c : list) {
        std::vector<std::string> self{command};
        if (command == "compress")
            self.push_back(c.tool.back());  // only this scan: the peak of each is wanted apart
        else
            self.insert(self.end(), a.inputs.begin(), a.inputs.end());
        const fs::path runs = work / "runs";
        self.insert(self.end(), {"--once", "--out", runs.string()});
        fs::create_directories(runs);
        const auto mine = bench::timeSelf(a.timing, self);
        fs::remove_all(runs);
        peaks.push_back(mine.peakRssKiB);
        c.ours();  // once more in here, for the outputs' sizes
        clean(work / "theirs");
        const auto other = bench::timeProgram(a.timing, c.tool);
        bench::printComparison(c.name, mine, other);
        const auto theirOutputs = c.theirOutputs();
        printSizes(command, totalSize(c.ourOutputs), totalSize(theirOutputs));
        keep(a, c.keepFolder, c.ourOutputs, "ours");
        keep(a, c.keepFolder, theirOutputs, "theirs");
    }
    if (command == "compress")
        std::printf("input %.1f KiB\n", fs::file_size(a.inputs.front()) / 1024.0);
    // What of our side's peak is the program itself: its libraries and
    // their start-up, which the app has loaded anyway.
    const auto idle = bench::timeSelf(a.timing, {"idle", "-"});
    std::printf("this program started and doing nothing: %.1f ms, peak RSS %.1f MiB\n", idle.median(),
                idle.peakRssKiB / 1024.0);
    if (peaks.size() > 1 && peaks.front() > 0 && peaks.back() > 0)
        std::printf("peak RSS of the last input over the first: %.2f\n", double(peaks.back()) / double(peaks.front()));
    fs::remove_all(work);
    return 0;
}
