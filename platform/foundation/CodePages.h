#pragma once

#include <cstdint>
#include <optional>

// Single-byte code pages through ICU's converters.
namespace quillo::foundation::codepages {

enum class CodePage { macRoman, windows1252, isoLatin1 };

// The character one byte stands for; absent when the code page leaves the
// byte undefined (the converter fails or yields U+FFFD).
std::optional<char32_t> decodeByte(CodePage page, std::uint8_t byte);

}  // namespace quillo::foundation::codepages
