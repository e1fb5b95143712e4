#include "extensions/HandOff.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: quillo-handoff --action WORD FILE...\n"
               "  WORD is one of watermark, combine, compress, split, markup, sign, fill, edit\n",
               stderr);
    return 2;
}

}  // namespace

// Hands PDFs and pictures from another program to Quillo: writes them into
// the shared Inbox and opens the app on the tool.
int main(int argc, char** argv)
{
    using namespace quillo::extensions;
    if (argc < 3 || std::string_view(argv[1]) != "--action")
        return usage();
    const HandOffTool* tool = handOffTool(argv[2]);
    if (!tool)
        return usage();
    std::vector<Path> inputs(argv + 3, argv + argc);
    bool opened = true;
    handOff(*tool, inputs, quillo::storage::FileStore::shared(),
            [&](const std::string& url) { opened = openWithDesktop(url); });
    if (!opened) {
        std::fputs("quillo-handoff: xdg-open could not be started\n", stderr);
        return 1;
    }
    return 0;
}
