#include "quillo/pdf/engine/TextHelpers.h"

namespace quillo::pdf {

namespace {

// ASCII white space plus the Unicode spaces and line separators that text
// fields and PDF strings carry.
bool isBlank(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
            ++i;
            continue;
        }
        auto next = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
        if (c == 0xC2 && (next(1) == 0x85 || next(1) == 0xA0)) {  // NEL, no-break space
            i += 2;
            continue;
        }
        if (c == 0xE1 && next(1) == 0x9A && next(2) == 0x80) {  // ogham space
            i += 3;
            continue;
        }
        if (c == 0xE2 && next(1) == 0x80 && (next(2) <= 0x8A || next(2) == 0xA8 || next(2) == 0xA9 || next(2) == 0xAF)) {
            i += 3;  // en/em spaces, line and paragraph separators, narrow no-break space
            continue;
        }
        if (c == 0xE2 && next(1) == 0x81 && next(2) == 0x9F) {  // medium mathematical space
            i += 3;
            continue;
        }
        if (c == 0xE3 && next(1) == 0x80 && next(2) == 0x80) {  // ideographic space
            i += 3;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> nilIfBlank(std::string_view text)
{
    if (isBlank(text))
        return std::nullopt;
    return std::string(text);
}

}  // namespace quillo::pdf
