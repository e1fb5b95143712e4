// Opens a large PDF with the object reader beside `qpdf --show-npages` on the
// same file, and prints the median times, their ratio and each side's peak
// memory. Each side is a whole program, run in turn: ours is this benchmark
// started to open the file once (`open-once FILE`). With --generate it first writes a file of about 200 MB: pages whose
// images hold incompressible bytes, as scans do. The reader maps the file, so
// its peak RSS counts the mapped pages it touched, not a copy.
//
// usage: bench_pdf_objects [--generate] [--runs N] [--warmup N] file.pdf
//        bench_pdf_objects open-once file.pdf
#include "bench/support/Bench.h"
#include "quillo/pdf/objects/PDFSource.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace quillo;

constexpr int kPages = 2000;
constexpr std::size_t kImageBytes = 100 * 1024;

// Writes the benchmark's input: catalogue, page tree, and per page the page,
// its content stream and a 100 KiB image of noise.
bool generate(const std::filesystem::path& file)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::vector<std::size_t> offsets;
    std::size_t written = 0;
    auto put = [&](const std::string& text) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        written += text.size();
    };
    auto object = [&](int number, const std::string& body) {
        if (offsets.size() < static_cast<std::size_t>(number) + 1)
            offsets.resize(static_cast<std::size_t>(number) + 1);
        offsets[static_cast<std::size_t>(number)] = written;
        put(std::to_string(number) + " 0 obj\n" + body + "\nendobj\n");
    };

    put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int p = 0; p < kPages; ++p)
        kids += std::to_string(3 + 3 * p) + " 0 R ";
    object(2, "<< /Type /Pages /Count " + std::to_string(kPages) + " /Kids [ " + kids + "] >>");

    std::string noise(kImageBytes, '\0');
    for (int p = 0; p < kPages; ++p) {
        const int page = 3 + 3 * p;
        object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents " + std::to_string(page + 1)
                + " 0 R /Resources << /XObject << /Im0 " + std::to_string(page + 2) + " 0 R >> >> >>");
        const std::string content = "q 612 0 0 792 0 0 cm /Im0 Do Q";
        object(page + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        for (char& c : noise) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            c = static_cast<char>(state >> 56);
        }
        object(page + 2, "<< /Type /XObject /Subtype /Image /Width 320 /Height 320 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 /Length " + std::to_string(noise.size()) + " >>\nstream\n" + noise + "\nendstream");
    }

    const std::size_t xref = written;
    std::string table = "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    for (std::size_t n = 1; n < offsets.size(); ++n) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[n]);
        table += entry;
    }
    put(table + "trailer\n<< /Size " + std::to_string(offsets.size()) + " /Root 1 0 R >>\nstartxref\n"
        + std::to_string(xref) + "\n%%EOF\n");
    return static_cast<bool>(out);
}

// Our side: open the file as the update code does (a read-only mapping).
std::size_t openWithSource(const std::filesystem::path& file)
{
    return pdf::PDFSource::open(file).pageNumbers().size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "open-once") == 0)
        return bench::runReporting([&] { return openWithSource(argv[2]) > 0 ? 0 : 1; });
    bool wantGenerate = false;
    bench::Options options;
    options.runs = 5;
    options.warmup = 1;
    std::filesystem::path file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--generate") == 0)
            wantGenerate = true;
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--warmup") == 0 && i + 1 < argc)
            options.warmup = std::max(0, std::atoi(argv[++i]));
        else
            file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: %s [--generate] [--runs N] [--warmup N] file.pdf\n", argv[0]);
        return 2;
    }
    if (wantGenerate && !generate(file)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (error) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
    }

    // Both sides must see the same document before anything is timed.
    const auto qpdf = bench::runProgram({ "qpdf", "--show-npages", file.string() }, true);
    std::size_t pages = 0;
    try {
        pages = openWithSource(file);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "PDFSource cannot open %s: %s\n", file.c_str(), failure.what());
        return 1;
    }
    if (qpdf.exitCode != 0 || std::strtoull(qpdf.output.c_str(), nullptr, 10) != pages) {
        std::fprintf(stderr, "page counts differ: PDFSource %zu, qpdf %s\n", pages, qpdf.output.c_str());
        return 1;
    }

    const auto timed = bench::timeInterleaved(options, bench::selfCommand({ "open-once", file.string() }),
                                              { "qpdf", "--show-npages", file.string() });
    char name[128];
    std::snprintf(name, sizeof name, "open %.0f MiB, %zu pages", static_cast<double>(size) / (1 << 20), pages);
    bench::printComparison(name, timed.ours, timed.theirs);
    return 0;
}
