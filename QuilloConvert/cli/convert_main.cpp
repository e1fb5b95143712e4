/*
 * Command-line front end for the PDF to Word conversion. It reads the arguments from left to right
 * into options and file names, requires exactly two names, and hands them to
 * DocxWriter::convert(). The exit code is 0 for success, help and version, 1 for a reported
 * conversion failure and 2 for wrong usage.
 */
#include "QuilloConvert/docx/DocxWriter.h"
#include "platform/foundation/Zip.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "platform/foundation/Allocator.h"
#include "platform/foundation/Files.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: quillo-convert [--no-images] IN.pdf OUT.docx\n"
    "  converts as the app's Word job does: lines joined into paragraphs, right-to-left paragraphs\n"
    "  found, pictures kept unless --no-images (--merge-paragraphs, --detect-rtl and --images,\n"
    "  which ask for what is done anyway, are still accepted)\n"
    "  QUILLO_ENGINE=port uses the port engine on every page; unset or hybrid, the hybrid engine\n"
    "  -h, --help     shows this help\n"
    "  -v, --version  shows the version\n";

// Goes to stderr, whereas --help prints the same text to stdout as the requested output.
int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int fail(const std::string& text)
{
    std::fprintf(stderr, "quillo-convert: %s\n", text.c_str());
    return 1;
}

}  // namespace

// Converts one PDF into a .docx through the converter's entry, for checking
// its output and for the bench; the app itself never runs it.
int main(int argc, char** argv)
{
    using namespace quillo::convert;
    quillo::foundation::configureBatchAllocator();
    // Starts from the Word job's settings; --no-images is the one argument that changes them.
    auto options = DocxWriter::Options::wordJob();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == "--version" || a == "-v") {
            std::printf("quillo-convert %s\n", QUILLO_VERSION);
            return 0;
        }
        // These leave the options untouched, so --no-images holds whether it comes before or after
        // --images.
        if (a == "--merge-paragraphs" || a == "--detect-rtl" || a == "--images")
            continue;
        if (a == "--no-images")
            options.includeImages = false;
        else if (a.starts_with("--"))
            return usage();
        else
            files.emplace_back(a);
    }
    // Words that do not start with "--" were collected as names, so an unknown single-dash option
    // such as "-x" counts as a file here.
    if (files.size() != 2)
        return usage();
    // The three failure types carry their text differently, so each is turned into one line for
    // fail().
    try {
        DocxWriter::convert(files[0], files[1], options);
    } catch (const ExtractionError& error) {
        return fail(error.errorDescription());
    } catch (const quillo::foundation::files::FileError& error) {
        return fail(error.description() + " " + error.failureReason());
    } catch (const quillo::foundation::ZipFailure& error) {
        return fail(error.what());
    }
    return 0;
}
