// Puts the engine's page operations beside the outside tools that do the same
// job, on inputs given on the command line:
//
//   bench_pdf_engine_ops make-inputs DIR     50 small PDFs, a 1,000-page PDF, scans of 50 and 200 pages, a 500-page PDF
//   bench_pdf_engine_ops make-scans DIR      one-page scans of typeset text at 150, 200 and 300 dpi, a photo
//                                            page and a text page with a photo in it, and a mixed document of
//                                            those pages, made from Debian's own documents and pictures
//   bench_pdf_engine_ops make-long DIR [N]   a text PDF of N pages (100,000 unless told), its tree one node over
//                                            the pages as writers lay long documents out, for page and stamp
//   bench_pdf_engine_ops merge FILE...       beside qpdf --empty --pages
//   bench_pdf_engine_ops split FILE          beside qpdf --split-pages
//   bench_pdf_engine_ops compress FILE...    each at the balanced level beside gs -sDEVICE=pdfwrite
//                                            -dPDFSETTINGS=/ebook at 144 dpi and at the strongest beside
//                                            ocrmypdf --optimize 3, with both outputs' PSNR on page 1
//                                            against the input
//   bench_pdf_engine_ops stamp FILE          page numbers beside qpdf --overlay (a one-page stamp)
//   bench_pdf_engine_ops watermark FILE      a watermark beside qpdf --overlay of the same drawing
//   bench_pdf_engine_ops page FILE [--page N]  one page's text beside pdftotext -f N -l N, and the page
//                                            drawn at 110 dpi beside pdftoppm -r 110 -f N -l N -png
//                                            (the middle page unless told)
//
// Each takes --runs N and --warmup N (compress 3 and 0 unless told, since
// Ghostscript takes minutes on the larger scan; the others 15 and 2), and
// --keep DIR to keep both sides' last outputs. It prints time and peak memory
// (bench/support/Bench.h) and the ratio of the output sizes, ours over theirs.
// Both sides are whole programs timed from spawn to exit, run by turns so that
// the machine's load weighs on both alike, each on an empty output folder:
// ours is, for merge and split, bench_pdf_page_ops and, for stamp,
// bench_pdf_stamp_ops (PageOps.cpp: a program that links only what its
// operations need, as the tool does), and for compress this program doing the
// operation once (`--once --out DIR`); start-up and exit included as the
// tool's are; for page, this program (page-text-once, page-render-once).
// Peak memory is that of one more run of each under GNU time.
// Given several scans, compress also prints how the peak of the last compares
// with that of the first, which shows whether memory grows with the page
// count, and every command prints what each of our programs costs started
// doing nothing: the part of our side's figures that is its libraries.

#include "bench/pdf_engine_ops/BenchEngine.h"
#include "bench/support/Bench.h"
#include "platform/concurrency/Spawn.h"
#include "platform/foundation/Allocator.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/engine/Compression.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    int page = 0;                 // page's page, from 1; 0: the middle one
    pdf::CompressionLevel level = pdf::CompressionLevel::balanced;  // what --once compresses at
};

// Splits our own arguments from the timing options Bench.h reads; the
// command line's --runs and --warmup override `defaults`.
Arguments parse(int argc, char** argv, int first, bench::Options defaults)
{
    Arguments a;
    std::string runs = std::to_string(defaults.runs), warmup = std::to_string(defaults.warmup);
    std::string runsFlag = "--runs", warmupFlag = "--warmup";
    std::vector<char*> timing{argv[0], runsFlag.data(), runs.data(), warmupFlag.data(), warmup.data()};
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--keep" && i + 1 < argc)
            a.keep = argv[++i];
        else if (arg == "--once")
            a.once = true;
        else if (arg == "--out" && i + 1 < argc)
            a.out = argv[++i];
        else if (arg == "--level" && i + 1 < argc)
            a.level = pdf::compressionLevelFromRawValue(argv[++i]).value_or(pdf::CompressionLevel::balanced);
        else if (arg == "--page" && i + 1 < argc)
            a.page = std::max(1, std::atoi(argv[++i]));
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

// A long text PDF written directly: one shared font, each page a line of
// its own text, the tree one node over all the pages.
int makeLong(const fs::path& dir, int pages)
{
    fs::create_directories(dir);
    const fs::path file = dir / ("pages-" + std::to_string(pages) + ".pdf");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto add = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    add("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(5 + 2 * i) + " 0 R ";
    add("<< /Type /Pages /Count " + std::to_string(pages) + " /Kids [" + kids + "] >>");
    add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    add("<< /Font << /F1 3 0 R >> >>");
    for (int i = 0; i < pages; ++i) {
        const std::string content = "BT /F1 14 Tf 72 720 Td (Long page " + std::to_string(i + 1)
            + ") Tj 0 -20 Td (The quick brown fox jumps over the lazy dog) Tj ET";
        add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 4 0 R /Contents "
            + std::to_string(6 + 2 * i) + " 0 R >>");
        add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n";
    bench::writeFile(file, std::vector<std::uint8_t>(pdf.begin(), pdf.end()));
    std::printf("input in %s\n", file.c_str());
    return 0;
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

// Typeset text and a photograph that Debian packages ship (texlive-base,
// which texlive-latex-base brings, and gimp-data; both in scripts/setup),
// turned into scans: Ghostscript draws a page of the text, ImageMagick
// softens it as a scanner's optics do, lays it on tinted paper and adds
// sensor noise, and img2pdf puts the JPEG on a Letter page as a scanner's
// software would.
constexpr const char* kTypesetText = "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf";
constexpr const char* kPhotograph = "/usr/share/gimp/2.0/images/gimp-splash.png";

bool run(const std::vector<std::string>& argv)
{
    const auto result = bench::runProgram(argv);
    if (result.exitCode != 0)
        std::fprintf(stderr, "failed: %s\n", argv.front().c_str());
    return result.exitCode == 0;
}

// Page `page` of the typeset text drawn at `dpi` in colour, as a PNG.
bool drawText(const fs::path& png, int page, int dpi)
{
    return run({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=png16m", "-r" + std::to_string(dpi),
                "-dFirstPage=" + std::to_string(page), "-dLastPage=" + std::to_string(page),
                "-sOutputFile=" + png.string(), kTypesetText});
}

// `picture` as a scan: softened, on paper of `paper`, with noise of
// `noise` (ImageMagick's attenuation), saved as a JPEG of quality 92 on a
// Letter page.
bool scanOf(const fs::path& picture, const std::string& paper, const std::string& noise, const fs::path& pdf)
{
    const fs::path jpeg = fs::path(pdf).replace_extension(".jpg");
    const bool made = run({"convert", picture.string(), "-blur", "0x0.7", "(", "+clone", "-fill", paper, "-colorize",
                           "100", ")", "-compose", "multiply", "-composite", "-attenuate", noise, "+noise",
                           "Gaussian", "-quality", "92", jpeg.string()})
        && run({"img2pdf", "--pagesize", "Letter", "-o", pdf.string(), jpeg.string()});
    fs::remove(jpeg);
    return made;
}

int makeScans(const fs::path& dir)
{
    fs::create_directories(dir);
    const fs::path work = dir / "drawn";
    fs::create_directories(work);
    struct Scan {
        const char* name;
        int page, dpi;
        const char* paper;
        const char* noise;
        bool photo;  // a photograph set into the text
    };
    const Scan scans[] = {
        {"scan-150dpi", 2, 150, "rgb(238,232,218)", "0.6", false},
        {"scan-200dpi", 3, 200, "rgb(244,244,240)", "0.4", false},
        {"scan-300dpi", 4, 300, "rgb(236,236,236)", "0.3", false},
        {"text-and-photo-300dpi", 2, 300, "rgb(246,242,232)", "0.5", true},
    };
    bool made = true;
    std::vector<std::string> pages;
    for (const Scan& s : scans) {
        const fs::path text = work / (std::string(s.name) + ".png");
        made = made && drawText(text, s.page, s.dpi);
        if (made && s.photo)
            made = run({"convert", text.string(), "(", kPhotograph, "-resize", std::to_string(s.dpi * 5) + "x", ")",
                        "-gravity", "center", "-geometry", "+0+" + std::to_string(s.dpi), "-composite", text.string()});
        made = made && scanOf(text, s.paper, s.noise, dir / (std::string(s.name) + ".pdf"));
        pages.push_back((dir / (std::string(s.name) + ".pdf")).string());
    }
    // A photograph filling a page at 200 dpi, as a phone's scan of a print.
    const fs::path photo = work / "photo.png";
    made = made && run({"convert", kPhotograph, "-resize", "1700x2200^", "-gravity", "center", "-extent", "1700x2200",
                        photo.string()});
    made = made && scanOf(photo, "rgb(255,255,255)", "0.2", dir / "photo-200dpi.pdf");
    // The mixed document: the text with a photo first (the page the PSNR is
    // read from), then the others.
    std::vector<std::string> merge{"qpdf", "--empty", "--pages", pages.back()};
    merge.insert(merge.end(), pages.begin(), pages.end() - 1);
    merge.push_back((dir / "photo-200dpi.pdf").string());
    merge.insert(merge.end(), {"--", (dir / "mixed.pdf").string()});
    made = made && run(merge);
    fs::remove_all(work);
    if (!made)
        return 1;
    std::printf("inputs in %s: scan-150dpi.pdf, scan-200dpi.pdf, scan-300dpi.pdf, text-and-photo-300dpi.pdf, "
                "photo-200dpi.pdf, mixed.pdf\n", dir.c_str());
    return 0;
}

// One comparison: our side's program and the tool's command line, each
// writing into a folder of its own.
struct Comparison {
    std::string name;
    std::vector<std::string> ours;
    std::vector<std::string> tool;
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

// A program of ours beside this one.
std::string sibling(const std::string& name)
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The comparisons of `command`, one for each input of compress and one
// otherwise; none for an unknown command.
std::vector<Comparison> comparisons(const std::string& command, const Arguments& a, const fs::path& work)
{
    const fs::path ours = work / "ours", theirs = work / "theirs";
    std::vector<Comparison> out;
    if (command == "merge") {
        Comparison c;
        c.name = "merge " + std::to_string(a.inputs.size()) + " files";
        c.ours = {sibling("bench_pdf_page_ops"), "merge", ours.string()};
        c.ours.insert(c.ours.end(), a.inputs.begin(), a.inputs.end());
        c.tool = {"qpdf", "--empty", "--pages"};
        c.tool.insert(c.tool.end(), a.inputs.begin(), a.inputs.end());
        c.tool.insert(c.tool.end(), {"--", (theirs / "merged.pdf").string()});
        out.push_back(std::move(c));
    } else if (command == "split") {
        Comparison c;
        const fs::path input = a.inputs.at(0);
        c.name = "split " + input.filename().string() + " into pages";
        c.ours = {sibling("bench_pdf_page_ops"), "split", ours.string(), input.string()};
        c.tool = {"qpdf", "--split-pages", input.string(), (theirs / "part-%d.pdf").string()};
        out.push_back(std::move(c));
    } else if (command == "compress") {
        for (const std::string& file : a.inputs) {
            Comparison c;
            const fs::path input = file;
            c.name = "compress " + input.filename().string() + " (balanced vs /ebook at 144 dpi)";
            c.ours = bench::selfCommand({"compress", input.string(), "--once", "--out", ours.string()});
            // Balanced resamples every picture finer than 144 dpi down to it;
            // /ebook's own 150 dpi would leave pictures below 225 dpi alone.
            c.tool = {"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dPDFSETTINGS=/ebook",
                      "-dColorImageResolution=144", "-dGrayImageResolution=144", "-dMonoImageResolution=144",
                      "-dColorImageDownsampleThreshold=1.0", "-dGrayImageDownsampleThreshold=1.0",
                      "-dMonoImageDownsampleThreshold=1.0",
                      "-sOutputFile=" + (theirs / "smaller.pdf").string(), input.string()};
            c.keepFolder = input.stem().string() + "-balanced";
            out.push_back(c);
            // The strongest level beside the optimiser's strongest, which
            // keeps every picture's pixels and re-encodes it; no text
            // recognition, since compressing adds none (and pages that
            // have text already pass through it).
            c.name = "compress " + input.filename().string() + " (strongest vs ocrmypdf --optimize 3)";
            c.ours = bench::selfCommand(
                {"compress", input.string(), "--once", "--level", "aggressive", "--out", ours.string()});
            c.tool = {"ocrmypdf", "-q", "--optimize", "3", "--skip-text", "--tesseract-timeout", "0", "--jobs", "1",
                      input.string(), (theirs / "smaller.pdf").string()};
            c.keepFolder = input.stem().string() + "-strongest";
            out.push_back(std::move(c));
        }
    } else if (command == "watermark") {
        Comparison c;
        const fs::path input = a.inputs.at(0);
        const fs::path stamp = work / "watermark.pdf";
        {
            graphics::PDFContext context(stamp, {612, 792});
            bench::benchWatermark().draw(context.beginPage({612, 792}), {612, 792});
            context.finish();
        }
        c.name = "watermark " + input.filename().string() + " (vs --overlay)";
        c.ours = {sibling("bench_pdf_stamp_ops"), "watermark", ours.string(), input.string()};
        c.tool = {"qpdf", input.string(), "--overlay", stamp.string(), "--repeat=1", "--",
                  (theirs / "marked.pdf").string()};
        out.push_back(std::move(c));
    } else if (command == "page") {
        const fs::path input = a.inputs.at(0);
        const auto count = bench::runProgram({"qpdf", "--show-npages", input.string()}, true);
        const int pages = std::max(1, std::atoi(count.output.c_str()));
        const std::string n = std::to_string(a.page > 0 ? std::min(a.page, pages) : (pages + 1) / 2);
        const std::string of = " of " + input.filename().string() + " (" + std::to_string(pages) + " pages)";
        Comparison text;
        text.name = "text of page " + n + of;
        text.ours = bench::selfCommand({"page-text-once", input.string(), n, (ours / "page.txt").string()});
        text.tool = {"pdftotext", "-f", n, "-l", n, input.string(), (theirs / "page.txt").string()};
        text.keepFolder = "text";
        out.push_back(std::move(text));
        Comparison render;
        render.name = "page " + n + of + " drawn at 110 dpi";
        render.ours = bench::selfCommand({"page-render-once", input.string(), n, (ours / "page.png").string()});
        render.tool = {"pdftoppm", "-r", "110", "-f", n, "-l", n, "-png", input.string(), (theirs / "page").string()};
        render.keepFolder = "render";
        out.push_back(std::move(render));
    } else if (command == "stamp") {
        Comparison c;
        const fs::path input = a.inputs.at(0);
        const fs::path stamp = work / "stamp.pdf";
        writeStamp(stamp);  // only the tool reads it
        c.name = "stamp " + input.filename().string() + " (page numbers vs --overlay)";
        c.ours = {sibling("bench_pdf_stamp_ops"), "stamp", ours.string(), input.string()};
        c.tool = {"qpdf", input.string(), "--overlay", stamp.string(), "--repeat=1", "--",
                  (theirs / "numbered.pdf").string()};
        out.push_back(std::move(c));
    }
    return out;
}

// The peak signal-to-noise ratio of the first page of `compressed` against
// that of `original`, both drawn at 100 dpi by pdftoppm and compared by
// ImageMagick, in dB; 0 when either could not be drawn.
double firstPagePSNR(const fs::path& original, const fs::path& compressed, const fs::path& work)
{
    const auto draw = [&](const fs::path& pdf, const std::string& name) {
        const fs::path base = work / name;
        const auto run = bench::runProgram({"pdftoppm", "-r", "100", "-f", "1", "-l", "1", "-png", "-singlefile",
                                            pdf.string(), base.string()});
        return run.exitCode == 0 ? base.string() + ".png" : std::string();
    };
    const auto a = draw(original, "psnr-original"), b = draw(compressed, "psnr-compressed");
    if (a.empty() || b.empty())
        return 0;
    const auto compared = bench::runProgram({"sh", "-c", "compare -metric PSNR \"$0\" \"$1\" null: 2>&1", a, b}, true);
    return std::atof(compared.output.c_str());
}

// Our side of compress, once, into `out`.
int compressOnce(const Arguments& a)
{
    fs::create_directories(*a.out);
    auto engine = bench::makeBenchEngine(*a.out);
    for (const std::string& file : a.inputs)
        concurrency::syncWait(engine.compress(file, a.level, "Smaller", std::nullopt));
    return 0;
}

// Our side of page, once: page `n`'s text, or its picture at 110 dpi as PNG,
// written to `out`.
int pageOnce(const std::string& file, int n, const fs::path& out, bool render)
{
    const auto document = pdfdoc::Document::open(file);
    const auto page = document ? document->page(n - 1) : std::nullopt;
    if (!page)
        return 1;
    std::vector<std::uint8_t> bytes;
    if (render) {
        const graphics::Rect box = page->bounds(pdfdoc::Box::crop).standardized();
        const int width = static_cast<int>(std::lround(box.width * 110 / 72));
        const int height = static_cast<int>(std::lround(box.height * 110 / 72));
        const auto picture = page->thumbnail(pdfdoc::Box::crop, width, height);
        const auto png = picture ? imaging::encodePNG(*picture) : std::nullopt;
        if (!png)
            return 1;
        bytes = *png;
    } else {
        const std::string text = page->text();
        bytes.assign(text.begin(), text.end());
    }
    bench::writeFile(out, bytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    foundation::configureAllocator();  // as the app has it
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s make-inputs DIR | make-scans DIR | make-long DIR [PAGES] | merge FILE... | split FILE | compress FILE... | stamp FILE | watermark FILE | page FILE [--page N] "
                             "[--runs N] [--warmup N] [--keep DIR]\n", argv[0]);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "make-inputs")
        return makeInputs(argv[2]);
    if (command == "make-scans")
        return makeScans(argv[2]);
    if (command == "make-long")
        return makeLong(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 100'000);
    if (command == "idle")  // what this program costs started
        return 0;
    if ((command == "page-text-once" || command == "page-render-once") && argc == 5)
        return pageOnce(argv[2], std::atoi(argv[3]), argv[4], command == "page-render-once");
    // Ghostscript takes about 40 s over the 50 scanned pages and about three
    // minutes over the 200, so the usual 15 runs and 2 warm-ups (and the one
    // more run for the peak) would keep compress busy for over an hour; its
    // runs vary little, and three give a steady median.
    const bench::Options defaults = command == "compress" ? bench::Options{3, 0} : bench::Options{};
    const Arguments a = parse(argc, argv, 2, defaults);
    if (a.once) {
        if (command != "compress" || !a.out) {
            std::fprintf(stderr, "--once is for compress, with --out DIR\n");
            return 2;
        }
        return compressOnce(a);
    }
    const fs::path work = scratch();
    const auto list = comparisons(command, a, work);
    if (list.empty()) {
        std::fprintf(stderr, "unknown command %s\n", command.c_str());
        fs::remove_all(work);
        return 2;
    }

    std::vector<long> peaks;
    for (const auto& c : list) {
        const auto timed = bench::timeInterleaved(a.timing, c.ours, c.tool, [&] { clean(work / "ours"); },
                                                  [&] { clean(work / "theirs"); });
        // Each folder holds what the last run of its side left.
        peaks.push_back(timed.ours.peakRssKiB);
        bench::printComparison(c.name, timed.ours, timed.theirs);
        const auto ourOutputs = filesIn(work / "ours"), theirOutputs = filesIn(work / "theirs");
        printSizes(command, totalSize(ourOutputs), totalSize(theirOutputs));
        if (command == "compress" && ourOutputs.size() == 1 && theirOutputs.size() == 1) {
            const fs::path input = c.ours.at(2);
            const double ours = firstPagePSNR(input, ourOutputs.front(), work);
            const double theirs = firstPagePSNR(input, theirOutputs.front(), work);
            std::printf("PSNR of page 1 against the input: ours %.1f dB, theirs %.1f dB\n", ours, theirs);
            // The goal: no larger, at no lower a quality (the balanced level
            // needs no more than 40 dB; the strongest may fall 0.5 dB short).
            const bool strongest = c.name.find("strongest") != std::string::npos;
            const double needed = strongest ? theirs - 0.5 : std::min(theirs, 40.0);
            const bool met = totalSize(ourOutputs) <= totalSize(theirOutputs) && ours >= needed;
            std::printf("goal: no larger at %.1f dB or more: %s\n", needed, met ? "met" : "not met");
        }
        keep(a, c.keepFolder, ourOutputs, "ours");
        keep(a, c.keepFolder, theirOutputs, "theirs");
    }
    if (command == "compress")
        std::printf("input %.1f KiB\n", fs::file_size(a.inputs.front()) / 1024.0);
    // What of our side's figures is the program itself: its libraries and
    // their start-up.
    const std::string idleProgram = command == "compress" || command == "page"       ? ""
                                    : command == "stamp" || command == "watermark" ? "bench_pdf_stamp_ops"
                                                                                    : "bench_pdf_page_ops";
    const auto idleCommand = idleProgram.empty()
        ? bench::selfCommand({"idle", "-"})
        : std::vector<std::string>{sibling(idleProgram), "idle", (work / "idle").string()};
    const auto idle = bench::timeProgram(a.timing, idleCommand);
    std::printf("%s started and doing nothing: %.1f ms, peak RSS %.1f MiB\n",
                fs::path(idleCommand.front()).filename().c_str(), idle.median(), idle.peakRssKiB / 1024.0);
    if (command == "compress" && peaks.size() > 1 && peaks.front() > 0 && peaks.back() > 0)
        std::printf("peak RSS of the last input over the first: %.2f\n", double(peaks.back()) / double(peaks.front()));
    fs::remove_all(work);
    return 0;
}
