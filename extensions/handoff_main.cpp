/*
 * Command-line front end of the hand-over: it answers the help and version switches itself,
 * otherwise looks up the tool word, passes the remaining arguments to handOff as paths and turns
 * the outcome into messages and an exit status. Status 0 means nothing failed, 1 that a file was
 * not handed over or the link could not be opened, and 2 that the command line was not understood.
 */
#include "extensions/HandOff.h"
#include "quillo/Version.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: quillo-handoff --action WORD FILE...\n"
                               "  Hands PDFs and pictures to Quillo: writes them into its Inbox and opens the app on\n"
                               "  the tool. WORD is one of watermark, combine, compress, split, markup, sign, fill, edit.\n"
                               "  -h, --help     shows this help\n"
                               "  -v, --version  shows the version\n";

int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

// Hands PDFs and pictures from another program to Quillo: writes them into
// the shared Inbox and opens the app on the tool.
int main(int argc, char** argv)
{
    using namespace quillo::extensions;
    // Help and version count only as the sole argument: "--help x" falls through to the --action
    // test and ends with status 2.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && (std::string_view(argv[1]) == "--version" || std::string_view(argv[1]) == "-v")) {
        std::printf("quillo-handoff %s\n", quillo::kVersion);
        return 0;
    }
    if (argc < 3 || std::string_view(argv[1]) != "--action")
        return usage();
    const HandOffTool* tool = handOffTool(argv[2]);
    if (!tool)
        return usage();
    // The files start at argv[3]: for "--action split a.pdf b.pdf" argc is 5 and inputs gets two
    // paths.
    std::vector<Path> inputs(argv + 3, argv + argc);
    // Stays none unless the callback below runs and opening the link fails; otherwise
    // result.failed alone decides the exit status.
    OpenError opened = OpenError::none;
    std::string link;
    const HandOffResult result = handOff(*tool, inputs, quillo::storage::FileStore::shared(), [&](const std::string& url) {
        link = url;
        opened = openWithDesktop(url);
    });
    for (const HandOffFailure& failure : result.failed)
        std::fprintf(stderr, "quillo-handoff: %s was not handed over: %s\n", failure.file.c_str(),
                     failure.reason.c_str());
    if (opened != OpenError::none) {
        // What was written stays in the Inbox: the app takes it on its next start.
        for (const Path& written : result.written)
            std::fprintf(stderr, "quillo-handoff: wrote %s to the Inbox\n", written.c_str());
        if (result.written.empty())
            std::fputs("quillo-handoff: wrote nothing to the Inbox\n", stderr);
        std::fprintf(stderr, "quillo-handoff: could not open %s: %s\n", link.c_str(), openErrorText(opened));
        return 1;
    }
    return result.failed.empty() ? 0 : 1;
}
