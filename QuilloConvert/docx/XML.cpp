#include "QuilloConvert/docx/XML.h"

#include <cstdint>

namespace quillo::convert::XML {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// XML 1.0's Char production, for code points above the ASCII range.
bool isXmlChar(char32_t c)
{
    return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            switch (b) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t':
            case '\n':
            case '\r': out += static_cast<char>(b); break;
            default:
                if (b >= 0x20)
                    out += static_cast<char>(b);
            }
            ++i;
            continue;
        }
        // A multi-byte sequence: its length from the lead byte, the smallest
        // value it may encode (no overlong forms) and the code point.
        std::size_t length = 0;
        char32_t c = 0, least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07, least = 0x10000;
        }
        std::size_t k = 1;
        while (length && k < length && i + k < text.size() && isContinuation(static_cast<unsigned char>(text[i + k]))) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            ++k;
        }
        if (length == 0 || k < length || c < least || c > 0x10FFFF) {
            // One replacement for the lead byte and the continuations it took.
            out += kReplacement;
            i += k;
            continue;
        }
        // Encoded surrogates decode here and are dropped with the other non-characters.
        if (isXmlChar(c))
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace quillo::convert::XML
