/*
 * Converts text between UTF-8, Latin-1, big-endian UTF-16 and Unicode scalars, and writes integers
 * as decimal text. Both byte-to-UTF-8 functions hand their scalars to appendUtf8, so the encoding
 * rules stand in one place. Malformed text raises no error: it turns into U+FFFD and decoding goes
 * on behind it. No state is kept between calls.
 */
#include "quillo/pdf/objects/TextCoding.h"

#include <charconv>
#include <cstdint>

namespace quillo::pdf::coding {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

// The lead byte gives the length and the smallest value that length may hold; each continuation
// byte then adds six bits. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
std::vector<char32_t> scalars(std::string_view utf8)
{
    std::vector<char32_t> out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Stops at the first byte that is not a continuation, so that byte is read again as a
        // lead: E2 82 41 gives one U+FFFD and then "A".
        std::size_t taken = 1;
        while (taken < length && i + taken < utf8.size()
            && (static_cast<std::uint8_t>(utf8[i + taken]) & 0xC0) == 0x80) {
            value = (value << 6) | (static_cast<std::uint8_t>(utf8[i + taken]) & 0x3F);
            ++taken;
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80. The upper limit is
        // needed because four bytes can spell values beyond 0x10FFFF.
        const bool valid = taken == length && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        out.push_back(valid ? value : kReplacement);
        i += taken;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t scalar)
{
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        scalar = kReplacement;
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        appendUtf8(out, static_cast<std::uint8_t>(c));
    return out;
}

std::string utf16beToUtf8(std::string_view bytes)
{
    std::string out;
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t k) {
        return static_cast<char16_t>((static_cast<std::uint8_t>(bytes[2 * k]) << 8) | static_cast<std::uint8_t>(bytes[2 * k + 1]));
    };
    for (std::size_t k = 0; k < units; ++k) {
        const char16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const char16_t low = unit(k + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. The extra step of k skips the low half, which would otherwise
                // be read again as unpaired.
                appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                ++k;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    return out;
}

std::string decimal(std::int64_t value)
{
    // The longest value, the smallest 64-bit integer, takes 20 characters with its sign, so
    // to_chars has room for any input.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace quillo::pdf::coding
