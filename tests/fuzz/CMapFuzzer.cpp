// Feeds arbitrary bytes to the character-map reader of a two-byte font and
// checks what it keeps: codes of at most two bytes, and every code's text
// valid UTF-8.

#include "QuilloConvert/extraction/CMapTokenizer.h"
#include "QuilloConvert/extraction/PDFFont.h"
#include "platform/foundation/Unicode.h"
#include "platform/pdf/ContentStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

using quillo::convert::CMapTokenizer;
using quillo::convert::PDFFont;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)CMapTokenizer{std::vector<std::uint8_t>(data, data + size)}.tokens();
    static const auto dictionary = quillo::pdfcontent::Object::parse("<< /Subtype /Type0 >>");
    PDFFont font(dictionary, "F");
    font.loadToUnicode(text);
    for (const auto& [code, value] : font.toUnicode) {
        if (code < 0 || code > PDFFont::kMaxCode)
            __builtin_trap();
        if (quillo::foundation::unicode::encodeUtf8(quillo::foundation::unicode::decodeUtf8(value)) != value)
            __builtin_trap();
    }
    (void)font.codes(text);
    return 0;
}
