// Feeds arbitrary bytes, as a file, to the document layer on qpdf: opening
// (with repair), unlocking, the document's information, each page's boxes,
// rotation, annotations and links, copying a page in, and writing the
// document out. A write that reports success must leave a file that opens
// with the page count written; anything else but a crash is fine.

#include "platform/pdf/Document.h"

#include "tests/fuzz/FuzzInputFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using quillo::pdfdoc::Box;
using quillo::pdfdoc::Document;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto file = quillo::fuzz::writeInput("input.pdf", data, size);
    if (file.empty())
        return 0;
    const auto document = Document::open(file);
    if (!document)
        return 0;
    if (document->isLocked() && !document->unlock(""))
        (void)document->unlock("password");
    (void)document->isEncrypted();
    (void)document->accessPermissions();
    (void)document->attributes();
    const int count = std::min(document->pageCount(), 8);
    for (int i = 0; i < count; ++i) {
        const auto page = document->page(i);
        if (!page)
            continue;
        (void)page->bounds(Box::media);
        (void)page->bounds(Box::crop);
        (void)page->rotation();
        (void)page->annotations();
        (void)page->links();
        if (page->index() != i)
            __builtin_trap();
    }
    if (document->isLocked())
        return 0;
    if (count > 0)
        if (const auto first = document->page(0))
            document->insertPage(*first, document->pageCount());
    const int written = document->pageCount();
    const auto out = quillo::fuzz::scratchFolder() / "written.pdf";
    if (document->write(out)) {
        const auto again = Document::open(out);
        if (!again || again->pageCount() != written)
            __builtin_trap();
    }
    return 0;
}
