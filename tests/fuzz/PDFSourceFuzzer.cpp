// Feeds arbitrary bytes to the PDF object reader and to every walk that the
// form and stamp code runs over untrusted bodies.

#include "quillo/pdf/objects/ObjectWriter.h"
#include "quillo/pdf/objects/PDFFormWriter.h"
#include "quillo/pdf/objects/PDFSource.h"

#include <cstddef>
#include <cstdint>
#include <string>

using quillo::pdf::ObjectWriter;
using quillo::pdf::PDFSource;

namespace {

void walk(std::string_view text)
{
    (void)PDFSource::keys(text);
    (void)PDFSource::mentionsEncryption(text);
    (void)PDFSource::references(text);
    if (const auto entry = PDFSource::value("T", text)) {
        if (entry->begin > entry->end || entry->end > text.size())
            __builtin_trap();
        (void)PDFSource::text(entry->value.text);
    }
    (void)ObjectWriter::addingEntry("/X 1", text);
    (void)ObjectWriter::removingKey("AP", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    walk(bytes);
    try {
        const PDFSource source(bytes);
        for (const auto& widget : source.widgets())
            walk(widget.body);
        for (const std::int64_t page : source.pageNumbers()) {
            if (!source.body(page))
                __builtin_trap();  // pages are only ever taken from indexed objects
        }
        if (!source.trailer().encrypted) {
            ObjectWriter writer(source);
            writer.set(source.catalogNumber(), std::string(*source.body(source.catalogNumber())));
            writer.set(writer.takeNumber(), "null");
            (void)writer.finish(source.trailer());
        }
    } catch (const quillo::pdf::PDFFormWriter::Failure&) {
    }
    return 0;
}
