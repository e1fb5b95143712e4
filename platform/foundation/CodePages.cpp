/*
 * Turns single bytes into Unicode characters through lookup tables. The first lookup builds the
 * tables for all three code pages with ICU; later lookups only index them. U+FFFD marks an
 * undefined byte inside the tables and becomes an absent result on the way out.
 */
#include "platform/foundation/CodePages.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <array>
#include <mutex>

namespace quillo::foundation::codepages {

namespace {

// A page's 256 bytes decoded once per process; a converter is costly to open.
using Table = std::array<char32_t, 256>;
constexpr char32_t kUndefined = 0xFFFD;

Table makeTable(const char* converterName)
{
    Table table;
    table.fill(kUndefined);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(converterName, &status);
    if (U_FAILURE(status) || !converter)
        return table;
    // Undefined bytes must fail rather than come back as a substitute.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        UChar out[4];
        // ICU calls do nothing when handed a failed status, so without this reset one undefined
        // byte would make every later byte look undefined too.
        status = U_ZERO_ERROR;
        const std::int32_t length = ucnv_toUChars(converter, out, 4, &byte, 1, &status);
        if (U_FAILURE(status) || length <= 0)
            continue;
        UChar32 c;
        std::int32_t i = 0;
        U16_NEXT(out, i, length, c);
        // Only a byte that yields exactly one character is stored. Byte 0x80 of windows-1252, for
        // instance, puts U+20AC at index 128.
        if (i == length && c >= 0)
            table[static_cast<std::size_t>(b)] = static_cast<char32_t>(c);
    }
    ucnv_close(converter);
    return table;
}

const Table& tableFor(CodePage page)
{
    static std::once_flag once;
    static std::array<Table, 3> tables;
    // Threads that arrive during the first call wait here until all three tables are filled.
    std::call_once(once, [] {
        // The indexes follow the order of the CodePage enumerators, because the enumerator's value
        // selects the table.
        tables[0] = makeTable("macintosh");
        tables[1] = makeTable("windows-1252");
        tables[2] = makeTable("ISO-8859-1");
    });
    return tables[static_cast<std::size_t>(page)];
}

}  // namespace

std::optional<char32_t> decodeByte(CodePage page, std::uint8_t byte)
{
    const char32_t c = tableFor(page)[byte];
    if (c == kUndefined)
        return std::nullopt;
    return c;
}

}  // namespace quillo::foundation::codepages
