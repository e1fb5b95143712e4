// Feeds arbitrary bytes, as a file, to page rendering: each of the first
// pages drawn small as a thumbnail and as a region, and its text layer read,
// all through the renderer with its bounds and its time limit. Any answer but
// a crash or a hang is fine.

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/RenderLimits.h"

#include "tests/fuzz/FuzzInputFile.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

using quillo::pdfdoc::Box;
using quillo::pdfdoc::Document;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Well inside the fuzzer's own timeout, so a page that draws for too
    // long is stopped by the limit under test rather than reported as a hang.
    static const bool limited = [] {
        quillo::pdfdoc::setRenderTimeLimit(std::chrono::seconds(2));
        return true;
    }();
    (void)limited;
    const auto file = quillo::fuzz::writeInput("input.pdf", data, size);
    if (file.empty())
        return 0;
    const auto document = Document::open(file);
    if (!document || document->isLocked())
        return 0;
    const int count = std::min(document->pageCount(), 3);
    for (int i = 0; i < count; ++i) {
        const auto page = document->page(i);
        if (!page)
            continue;
        if (const auto picture = page->thumbnail(Box::media, 48, 64))
            if (picture->width != 48 || picture->height != 64 || picture->pixels.size() != 48u * 64u)
                __builtin_trap();
        const auto box = page->bounds(Box::media);
        (void)page->renderRegion({box.x, box.y, box.width / 2, box.height / 2}, 32, 32);
        (void)page->text();
        const auto layer = page->characters();
        (void)page->words();
        (void)layer;
    }
    return 0;
}
