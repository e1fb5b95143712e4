#pragma once

#include "platform/foundation/Unicode.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillo::foundation::unicode {

// find() for one needle in many haystacks. The needle is folded once; a
// haystack is never folded as a whole: its code points are folded as the
// search reaches them (those outside ASCII once per finder), a match is tried
// only where one's folded form begins as the needle's does, and runs of ASCII
// that cannot begin one are passed over eight bytes at a time. So searching
// needs no folded copy of the haystacks. One thread at a time.
class TextFinder {
public:
    TextFinder(std::string_view needle, TextOptions options);

    // The needle as it is compared, in UTF-8; empty when it folds to nothing,
    // and then nothing is found.
    const std::string& foldedNeedle() const { return m_needle; }
    // The same as unicode::find(haystack, needle, options).
    std::optional<TextRange> find(std::string_view haystack);

private:
    const std::string& foldedOutsideAscii(char32_t c);
    std::optional<TextRange> matchAt(std::string_view haystack, std::size_t begin);

    std::string m_needle;
    TextOptions m_options;
    char m_asciiFolded[128];
    // The ASCII bytes whose folded form is the needle's first byte (at most two).
    unsigned char m_asciiStarts[2] = {0, 0};
    std::size_t m_asciiStartCount = 0;
    // Folded forms as met: of the two-byte code points (Latin, Greek,
    // Cyrillic, Hebrew, Arabic...) by index, of the rest by look-up.
    std::vector<std::string> m_twoByteFolded;
    std::vector<bool> m_twoByteKnown;
    std::unordered_map<char32_t, std::string> m_folded;
};

}  // namespace quillo::foundation::unicode
