#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Conversions between the layer's two text models: user text in UTF-8 and PDF
// bytes. Internal to the object layer.
namespace quillo::pdf::coding {

// The Unicode scalars of UTF-8 text; each malformed or overlong sequence, and
// each encoded surrogate, becomes one U+FFFD.
std::vector<char32_t> scalars(std::string_view utf8);

void appendUtf8(std::string& out, char32_t scalar);

// Bytes taken one per character (ISO Latin-1), as UTF-8.
std::string latin1ToUtf8(std::string_view bytes);

// Big-endian UTF-16 code units (a trailing odd byte dropped) as UTF-8;
// unpaired surrogates become U+FFFD.
std::string utf16beToUtf8(std::string_view bytes);

// A plain decimal integer, written without the locale.
std::string decimal(std::int64_t value);

}  // namespace quillo::pdf::coding
