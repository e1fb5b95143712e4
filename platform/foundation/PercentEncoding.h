#pragma once

#include "platform/foundation/Hex.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillo::foundation {

// The bytes of a percent-encoded text: every "%" with two hexadecimal digits
// (either case) becomes the byte they spell, everything else, "+" included,
// stays as it is. Nothing when an escape is cut short or not hexadecimal.
// The bytes are not checked to be UTF-8.
inline std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

}  // namespace quillo::foundation
