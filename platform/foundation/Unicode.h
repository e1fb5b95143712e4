#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers over ICU. Text is UTF-8; a malformed byte counts as U+FFFD.
// Call find() and contains() qualified (`unicode::find`): with std::string
// arguments, argument-dependent lookup also finds std::find.
namespace quillo::foundation::unicode {

std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// User-perceived characters (extended grapheme clusters).
std::size_t graphemeCount(std::string_view text);
// The first `count` user-perceived characters (all of them when fewer).
std::string graphemePrefix(std::string_view text, std::size_t count);
// The longest prefix of whole user-perceived characters within `maxBytes`
// bytes of UTF-8: a name cut to fit a file system's limit stays readable.
std::string graphemePrefixWithinBytes(std::string_view text, std::size_t maxBytes);
// The text cut into its user-perceived characters, in order.
std::vector<std::string_view> graphemes(std::string_view text);
// The first code point of a text; absent for the empty text. Inline for
// the common ASCII character: text passes call it for every character.
namespace detail {
std::optional<char32_t> firstCodePointBeyondAscii(std::string_view text);
}
inline std::optional<char32_t> firstCodePoint(std::string_view text)
{
    if (!text.empty() && static_cast<unsigned char>(text.front()) < 0x80)
        return static_cast<char32_t>(text.front());
    return detail::firstCodePointBeyondAscii(text);
}

bool isControlOrFormat(char32_t c);      // general category Cc or Cf
bool isSeparator(char32_t c);            // general category Z (Zs, Zl, Zp)
bool isSpaceSeparator(char32_t c);       // general category Zs
bool isWhitespaceOrNewline(char32_t c);  // Z, U+0009 to U+000D and U+0085
bool isNumeric(char32_t c);              // any numeric type: digits of every script, circled numbers, CJK numerals
bool isDecimalDigit(char32_t c);         // general category Nd: the decimal digits of every script
bool isLetterOrMark(char32_t c);         // general category L or M
bool isLetter(char32_t c);               // general category L (Lu, Ll, Lt, Lm, Lo)
bool isLetterOrNumber(char32_t c);       // general category L or N (Nd, Nl, No)
bool isMarkCategory(char32_t c);         // general category M (Mn, Mc, Me)
bool isAlphabetic(char32_t c);           // the Alphabetic property
bool isWhiteSpace(char32_t c);           // the White_Space property
bool isNonspacingMark(char32_t c);       // general category Mn
bool isPunctuation(char32_t c);          // general category P (Pc, Pd, Ps, Pe, Pi, Pf, Po)
bool isUppercase(char32_t c);            // the Uppercase property
bool isLowercase(char32_t c);            // the Lowercase property
bool isCased(char32_t c);                // the Cased property

// Canonical composition (Normalization Form C).
std::string composedNFC(std::string_view text);
// Compatibility decomposition, then canonical composition (Normalization Form KC).
std::string composedNFKC(std::string_view text);
// Whether two texts are the same once canonically decomposed: "é" as one
// code point equals "e" followed by a combining acute.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

// Full case mapping in the root locale, whatever the process locale is:
// "ß" uppercases to "SS", "İ" lowercases to "i̇".
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

// Without any Cc or Cf character.
std::string removingControlAndFormat(std::string_view text);
// Without white space and line breaks at either end.
std::string trimmingWhitespaceAndNewlines(std::string_view text);
// Without spaces and tabs at either end; line breaks stay.
std::string trimmingBlanks(std::string_view text);
// Without ASCII white space (space, \t, \n, \v, \f, \r) at either end, as a
// view into `text`: for protocol and file syntax, where other spaces are
// text. Inline, for programs that link nothing of ours.
constexpr std::string_view trimmingAsciiSpaces(std::string_view text)
{
    constexpr std::string_view spaces = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// Which differences comparison and search ignore.
enum class TextOptions : unsigned {
    none = 0,
    caseInsensitive = 1,       // full case folding: "STRASSE" matches "straße"
    diacriticInsensitive = 2,  // "é" matches "e"
    widthInsensitive = 4,      // full-width "Ａ" matches "A", half-width kana match full-width
};
constexpr TextOptions operator|(TextOptions a, TextOptions b)
{
    return static_cast<TextOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(TextOptions set, TextOptions option)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

// The text with the ignored differences removed, ready for comparing.
std::string fold(std::string_view text, TextOptions options);
// Orders the folded texts by code point: negative, zero or positive.
int compare(std::string_view a, std::string_view b, TextOptions options);
bool equals(std::string_view a, std::string_view b, TextOptions options);

// Bytes [begin, end) of the haystack.
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The first place where the needle occurs, ignoring the given differences; a
// match always begins and ends between whole characters of the haystack. An
// empty needle is never found.
std::optional<TextRange> find(std::string_view haystack, std::string_view needle, TextOptions options);
bool contains(std::string_view haystack, std::string_view needle, TextOptions options);

}  // namespace quillo::foundation::unicode
