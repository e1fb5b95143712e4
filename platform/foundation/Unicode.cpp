/*
 * Wraps ICU for UTF-8 text: decoding, character boundaries, normalization, case, code point
 * classes, trimming, and comparing and searching under folding options. Folding is the shared
 * core: each code point is folded on its own, without regard to its neighbours, so compare() can
 * fold whole texts while TextFinder folds a haystack step by step with the same outcome.
 * TextFinder skips ASCII that cannot start a match, tries the needle at each candidate, and
 * accepts a match only when both ends are character boundaries. The break iterator and one cache
 * of folded forms belong to the thread; a TextFinder keeps further folded forms of its own.
 */
#include "platform/foundation/Unicode.h"
#include "platform/foundation/TextFinder.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <stdexcept>
#include <vector>

namespace quillo::foundation::unicode {

namespace {

// Calls `visit(codePoint, begin, end)` for each code point with its byte range.
template <class Visit>
void forEachCodePoint(std::string_view text, Visit&& visit)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t begin = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT gives a negative value for malformed bytes but still moves `i` on, so the loop
        // ends; the visitor gets U+FFFD together with the range of the bytes it stands for.
        if (c < 0)
            c = 0xFFFD;
        visit(static_cast<char32_t>(c), static_cast<std::size_t>(begin), static_cast<std::size_t>(i));
    }
}

// A character break iterator per thread: making one loads rule data.
icu::BreakIterator& graphemeIterator()
{
    // All callers on a thread share this one iterator with its text and position. Whoever sets a
    // text must be done with it before other code on the same thread sets another.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made)
            throw std::runtime_error("ICU character break iterator unavailable");
        return made;
    }();
    return *iterator;
}

// Answers "is this byte offset between two characters?" over one text.
class GraphemeCursor {
public:
    // Only a view is kept, so the text must outlive the cursor. Its answers hold only while
    // nothing else on the thread, such as graphemeBoundaries() or a second cursor, gives the
    // shared iterator another text.
    explicit GraphemeCursor(std::string_view text) : m_text(text) { }
    ~GraphemeCursor()
    {
        if (m_utext)
            utext_close(m_utext);
    }
    // A copy would close the same UText a second time.
    GraphemeCursor(const GraphemeCursor&) = delete;
    GraphemeCursor& operator=(const GraphemeCursor&) = delete;

    bool isBoundary(std::size_t offset)
    {
        // The two ends are boundaries whatever the text holds, so a match that spans all of it is
        // answered without opening a UText.
        if (offset == 0 || offset == m_text.size())
            return true;
        if (!m_utext) {
            UErrorCode status = U_ZERO_ERROR;
            m_utext = utext_openUTF8(nullptr, m_text.data(), static_cast<std::int64_t>(m_text.size()), &status);
            if (U_FAILURE(status))
                throw std::runtime_error("ICU cannot read the text");
            graphemeIterator().setText(m_utext, status);
        }
        // A UText over UTF-8 counts in bytes, so the offset needs no conversion.
        return graphemeIterator().isBoundary(static_cast<std::int32_t>(offset));
    }

private:
    std::string_view m_text;
    UText* m_utext = nullptr;
};

// The byte offsets of every grapheme boundary of the text, 0 and size included.
std::vector<std::size_t> graphemeBoundaries(std::string_view text)
{
    std::vector<std::size_t> boundaries;
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // ASCII has no extending characters: every byte is a character of
        // its own but for CR LF, which is one.
        boundaries.reserve(text.size() + 1);
        // For "a\r\nb" this gives 0, 1 and 3, leaving out 2 between CR and LF; the size, 4, is
        // added after the loop. An empty text ends up with the single entry 0.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (i == 0 || text[i - 1] != '\r' || text[i] != '\n')
                boundaries.push_back(i);
        boundaries.push_back(text.size());
        return boundaries;
    }
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("ICU cannot read the text");
    icu::BreakIterator& iterator = graphemeIterator();
    iterator.setText(utext, status);
    for (std::int32_t b = iterator.first(); b != icu::BreakIterator::DONE; b = iterator.next())
        boundaries.push_back(static_cast<std::size_t>(b));
    // The iterator works on its own shallow clone of the UText, so closing this one is fine, but
    // the clone still refers to the caller's bytes: set a new text before using the iterator
    // again.
    utext_close(utext);
    // Callers take the last entry as the end of the text and the number of entries less one as the
    // number of characters, so the size has to be there.
    if (boundaries.empty() || boundaries.back() != text.size())
        boundaries.push_back(text.size());
    return boundaries;
}

const icu::Normalizer2& normalizer(bool compatibility)
{
    // The instances are singletons owned by ICU and must not be deleted, which is why a reference
    // is handed out.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance
        = compatibility ? icu::Normalizer2::getNFKDInstance(status) : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !instance)
        throw std::runtime_error("ICU normalizer unavailable");
    return *instance;
}

void appendCodePoints(const icu::UnicodeString& text, std::u32string& out)
{
    // ICU strings are UTF-16: a code point above U+FFFF takes two units, and stepping by one would
    // read its second half as a character.
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
}

bool isMark(char32_t c)
{
    // Spacing marks are left out here, so ignoring diacritics keeps them; isMarkCategory() counts
    // all three kinds.
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The folded form of one code point, appended to `out`. Canonical
// decomposition always applies, so precomposed and combining spellings of
// the same letter compare equal.
std::u32string foldOutsideAscii(char32_t c, TextOptions options)
{
    icu::UnicodeString text(static_cast<UChar32>(c));
    UErrorCode status = U_ZERO_ERROR;
    // The compatibility decomposition is used only for wide and narrow forms: fullwidth U+FF21
    // becomes "A", while superscript two, also a compatibility character, stays as it is.
    const bool wide = has(options, TextOptions::widthInsensitive) && [&] {
        const auto type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_DECOMPOSITION_TYPE);
        return type == U_DT_WIDE || type == U_DT_NARROW;
    }();
    text = normalizer(wide).normalize(text, status);
    if (has(options, TextOptions::caseInsensitive))
        text.foldCase(U_FOLD_CASE_DEFAULT);
    // Case folding can produce composed letters again (rarely); decompose once more.
    text = normalizer(false).normalize(text, status);
    std::u32string folded;
    appendCodePoints(text, folded);
    // Marks can be dropped only after the decomposition has split them off. With case and
    // diacritics ignored, U+00C9 becomes "E" and U+0301, then "e" and U+0301, and finally "e". A
    // combining mark on its own folds to nothing, which callers must expect.
    if (has(options, TextOptions::diacriticInsensitive))
        std::erase_if(folded, isMark);
    return folded;
}

void foldCodePoint(char32_t c, TextOptions options, std::u32string& out)
{
    if (c < 0x80) {  // ASCII has nothing to decompose or widen: the common case, kept fast
        // The capitals lie 32 below their small letters: "Q" is 0x51 and "q" is 0x71.
        out.push_back(has(options, TextOptions::caseInsensitive) && c >= U'A' && c <= U'Z' ? c + 32 : c);
        return;
    }
    // A text uses few distinct characters: their folded forms are kept per
    // thread, with a bound so that a text of many scripts cannot grow it.
    thread_local std::unordered_map<std::uint64_t, std::u32string> cache;
    // The options sit above the 32 bits of the code point, so one character folded under two sets
    // of options has two entries.
    const std::uint64_t key = (static_cast<std::uint64_t>(options) << 32) | c;
    auto it = cache.find(key);
    if (it == cache.end()) {
        if (cache.size() >= 8192)
            cache.clear();
        // `it` is assigned anew because clear() may just have invalidated it.
        it = cache.emplace(key, foldOutsideAscii(c, options)).first;
    }
    out += it->second;
}

std::u32string foldedCodePoints(std::string_view text, TextOptions options)
{
    std::u32string folded;
    // One slot per byte is enough for ASCII; the string still grows when characters fold to
    // several code points.
    folded.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t) { foldCodePoint(c, options, folded); });
    return folded;
}

}  // namespace

std::u32string decodeUtf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, std::size_t, std::size_t) { out.push_back(c); });
    return out;
}

std::string encodeUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // U8_APPEND_UNSAFE does no checks of its own, so surrogates and values past U+10FFFF must
        // be replaced first; what remains fits the four-byte buffer.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        std::uint8_t buffer[4];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(c));
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    }
    return out;
}

std::size_t graphemeCount(std::string_view text)
{
    if (text.empty())
        return 0;
    // There is one more boundary than there are characters: "a\r\nb" has the boundaries 0, 1, 3, 4
    // and so three characters.
    return graphemeBoundaries(text).size() - 1;
}

std::string graphemePrefix(std::string_view text, std::size_t count)
{
    if (count == 0)
        return {};
    const auto boundaries = graphemeBoundaries(text);
    // For "a\r\nb", with four boundaries, a count of 3 gives the whole text, while a count of 2
    // cuts at boundaries[2], which is 3, and keeps "a\r\n".
    if (count + 1 >= boundaries.size())
        return std::string(text);
    return std::string(text.substr(0, boundaries[count]));
}

std::string graphemePrefixWithinBytes(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    // Ends at the last boundary that fits: "a" followed by the two-byte U+00E9 with a limit of 2
    // has the boundaries 0, 1, 3 and gives "a". When even the first character is too long, the
    // result is empty.
    std::size_t end = 0;
    for (const std::size_t boundary : graphemeBoundaries(text)) {
        if (boundary > maxBytes)
            break;
        end = boundary;
    }
    return std::string(text.substr(0, end));
}

std::vector<std::string_view> graphemes(std::string_view text)
{
    // The views point into `text` and are valid only as long as its bytes are.
    std::vector<std::string_view> out;
    if (text.empty())
        return out;
    const auto boundaries = graphemeBoundaries(text);
    out.reserve(boundaries.size() - 1);
    for (std::size_t i = 1; i < boundaries.size(); ++i)
        out.push_back(text.substr(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    return out;
}

std::optional<char32_t> detail::firstCodePointBeyondAscii(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = 0;
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), c);
    // Malformed bytes at the start count as U+FFFD, as in decodeUtf8(); only an empty text gives
    // nothing.
    return c < 0 ? char32_t(0xFFFD) : static_cast<char32_t>(c);
}

bool isAlphabetic(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool isWhiteSpace(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

std::string composedNFC(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !nfc)
        throw std::runtime_error("ICU normalizer unavailable");
    const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    const icu::UnicodeString composed = nfc->normalize(source, status);
    // When ICU fails to normalize, the text comes back unchanged instead of an exception; only an
    // unavailable normalizer throws.
    if (U_FAILURE(status))
        return std::string(text);
    std::string out;
    composed.toUTF8String(out);
    return out;
}

namespace {

icu::UnicodeString unicodeOf(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8Of(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string composedNFKC(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || !nfkc)
        throw std::runtime_error("ICU normalizer unavailable");
    const icu::UnicodeString composed = nfkc->normalize(unicodeOf(text), status);
    return U_FAILURE(status) ? std::string(text) : utf8Of(composed);
}

bool canonicallyEquivalent(std::string_view a, std::string_view b)
{
    if (a == b)
        return true;
    const icu::Normalizer2& nfd = normalizer(false);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString da = nfd.normalize(unicodeOf(a), status);
    const icu::UnicodeString db = nfd.normalize(unicodeOf(b), status);
    // ICU calls do nothing once `status` holds an error, so one check covers both normalizations,
    // and a failure counts as not equivalent. U+00E9 and "e" with U+0301 both decompose to the
    // latter and compare equal.
    return U_SUCCESS(status) && da == db;
}

std::string lowercased(std::string_view text)
{
    icu::UnicodeString s = unicodeOf(text);
    // The root locale keeps the result independent of the user's language: "I" becomes "i" even on
    // a Turkish system.
    s.toLower(icu::Locale::getRoot());
    return utf8Of(s);
}

std::string uppercased(std::string_view text)
{
    icu::UnicodeString s = unicodeOf(text);
    // The result can be longer than the input: the German sharp s, U+00DF, becomes "SS".
    s.toUpper(icu::Locale::getRoot());
    return utf8Of(s);
}

bool isNonspacingMark(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_NON_SPACING_MARK;
}

bool isPunctuation(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isUppercase(char32_t c)
{
    // The property reaches beyond letters: the Roman numeral U+2160 and the circled capital U+24B6
    // are uppercase too.
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

bool isLowercase(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool isCased(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_CASED);
}

bool isControlOrFormat(char32_t c)
{
    // Tab and line breaks are control characters, and the zero-width joiner U+200D is a format
    // character, so all of these count.
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isSeparator(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isSpaceSeparator(char32_t c)
{
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c)
{
    // Tab to carriage return and U+0085 are control characters by category, not separators, and
    // have to be named here.
    return isSeparator(c) || (c >= 0x09 && c <= 0x0D) || c == 0x85;
}

bool isLetterOrMark(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool isLetter(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_L_MASK) != 0; }

bool isLetterOrNumber(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isMarkCategory(char32_t c) { return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_M_MASK) != 0; }

bool isNumeric(char32_t c)
{
    // Wider than isDecimalDigit(): the fraction U+00BD has a numeric type but is no decimal digit.
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isDecimalDigit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

std::string removingControlAndFormat(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t end) {
        // The original bytes are copied, not re-encoded, so malformed bytes, seen here as U+FFFD,
        // pass through as they were.
        if (!isControlOrFormat(c))
            out.append(text.substr(begin, end - begin));
    });
    return out;
}

namespace {

// The text without the code points that `isTrimmed` holds for at either end.
template <class Predicate>
std::string trimming(std::string_view text, Predicate isTrimmed)
{
    // One pass finds both ends: `first` is the start of the first kept code point and `last` the
    // end of the latest one. For "  a b " they are 2 and 5, giving "a b"; the space inside stays
    // because `last` moves past it at "b".
    std::size_t first = std::string_view::npos;
    std::size_t last = 0;
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t end) {
        if (isTrimmed(c))
            return;
        if (first == std::string_view::npos)
            first = begin;
        last = end;
    });
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, last - first));
}

}  // namespace

std::string trimmingWhitespaceAndNewlines(std::string_view text) { return trimming(text, isWhitespaceOrNewline); }

std::string trimmingBlanks(std::string_view text)
{
    // Spaces and tabs, without the line and paragraph separators.
    return trimming(text, [](char32_t c) {
        // A line break is not trimmed and also stops the trimming, so blanks on its inner side
        // stay.
        return c == U'\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
    });
}

std::string fold(std::string_view text, TextOptions options)
{
    return encodeUtf8(foldedCodePoints(text, options));
}

int compare(std::string_view a, std::string_view b, TextOptions options)
{
    // The order is that of code point values, not of any language: "Z" (0x5A) comes before "a"
    // (0x61), but after it when case is ignored, since "z" is 0x7A.
    const int order = foldedCodePoints(a, options).compare(foldedCodePoints(b, options));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool equals(std::string_view a, std::string_view b, TextOptions options)
{
    return compare(a, b, options) == 0;
}

std::optional<TextRange> find(std::string_view haystack, std::string_view needle, TextOptions options)
{
    // Each call folds the needle and fills the ASCII table anew; to search many texts for one
    // needle, keep a TextFinder instead.
    return TextFinder(needle, options).find(haystack);
}

namespace {

// The code point at `at` and the offset after it, as forEachCodePoint()
// reads it: a malformed byte is U+FFFD and one byte long.
char32_t codePointAt(std::string_view text, std::size_t& at)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto i = static_cast<std::int32_t>(at);
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    at = static_cast<std::size_t>(i);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of each byte of `word` that equals `byte` (and maybe of some
// bytes after one that does: callers look at each flagged byte again).
std::uint64_t bytesEqual(std::uint64_t word, unsigned char byte)
{
    // A byte equal to `byte` becomes zero, and subtracting one from it sets its high bit. The
    // borrow can wrongly flag the next higher byte if that is 0x01: looking for "a" (0x61), a "`"
    // (0x60) there is flagged as well. Below the lowest real match there is no borrow and so no
    // false flag.
    const std::uint64_t x = word ^ (kOnes * byte);
    return (x - kOnes) & ~x & kHighBits;
}

}  // namespace

TextFinder::TextFinder(std::string_view needle, TextOptions options)
    : m_needle(encodeUtf8(foldedCodePoints(needle, options))), m_options(options)
{
    for (char32_t c = 0; c < 128; ++c) {
        std::u32string folded;
        foldCodePoint(c, options, folded);
        // ASCII folds to exactly one ASCII code point under any options, so at(0) exists and one
        // char holds it.
        m_asciiFolded[c] = static_cast<char>(folded.at(0));
        // Two starts arise when case is ignored: for "quill" both "Q" and "q" fold to "q". A
        // needle that begins outside ASCII has none.
        if (!m_needle.empty() && m_asciiFolded[c] == m_needle[0] && m_asciiStartCount < 2)
            m_asciiStarts[m_asciiStartCount++] = static_cast<unsigned char>(c);
    }
}

const std::string& TextFinder::foldedOutsideAscii(char32_t c)
{
    // `c` must be 0x80 or more, as the index is counted from there: U+00E9 is slot 105 of 1920.
    // The tables are made on first need, so a finder that meets only ASCII never allocates them.
    if (c < 0x800) {
        if (m_twoByteKnown.empty()) {
            m_twoByteKnown.assign(0x800 - 0x80, false);
            m_twoByteFolded.resize(0x800 - 0x80);
        }
        const std::size_t index = c - 0x80;
        // The flag is kept apart from the string because an empty folded form is a valid result,
        // for a mark that is dropped.
        if (!m_twoByteKnown[index]) {
            std::u32string folded;
            foldCodePoint(c, m_options, folded);
            m_twoByteFolded[index] = encodeUtf8(folded);
            m_twoByteKnown[index] = true;
        }
        return m_twoByteFolded[index];
    }
    auto it = m_folded.find(c);
    if (it == m_folded.end()) {
        // A bound, so that a text of many scripts cannot grow it.
        if (m_folded.size() >= 8192)
            m_folded.clear();
        std::u32string folded;
        foldCodePoint(c, m_options, folded);
        it = m_folded.emplace(c, encodeUtf8(folded)).first;
    }
    // Use the reference before the next call, which may clear the map.
    return it->second;
}

std::optional<TextRange> TextFinder::matchAt(std::string_view haystack, std::size_t begin)
{
    // Each code point's folded form must go on with the needle, up to its
    // end exactly: a match takes whole code points. UTF-8 compared byte for
    // byte from code point starts compares the code points.
    std::size_t matched = 0;
    std::size_t at = begin;
    while (matched < m_needle.size()) {
        if (at >= haystack.size())
            return std::nullopt;
        const char32_t c = codePointAt(haystack, at);
        if (c < 0x80) {
            // An ASCII code point folds to a single byte, so one comparison settles it.
            if (m_asciiFolded[c] != m_needle[matched])
                return std::nullopt;
            ++matched;
            continue;
        }
        const std::string& folded = foldedOutsideAscii(c);
        // A code point whose folded form runs past the needle's end is no match: with case
        // ignored, U+00DF folds to "ss" and is found by "ss" but not by "s". An empty form passes
        // and adds nothing, so dropped marks inside a match are stepped over.
        if (folded.size() > m_needle.size() - matched || m_needle.compare(matched, folded.size(), folded) != 0)
            return std::nullopt;
        matched += folded.size();
    }
    // Marks that fold to nothing right after the match are taken along.
    std::size_t end = at;
    // With diacritics ignored, "cafe" in "cafe" plus U+0301 covers six bytes, not four. Stopping
    // at four would split the last character, and find() would reject the match.
    while (end < haystack.size()) {
        std::size_t next = end;
        const char32_t c = codePointAt(haystack, next);
        if (c < 0x80 || !foldedOutsideAscii(c).empty())
            break;
        end = next;
    }
    return TextRange{begin, end};
}

std::optional<TextRange> TextFinder::find(std::string_view haystack)
{
    if (m_needle.empty() || haystack.empty())
        return std::nullopt;
    // Character boundaries are only asked for where a match was found.
    std::optional<GraphemeCursor> cursor;
    const auto* bytes = reinterpret_cast<const unsigned char*>(haystack.data());
    const std::size_t size = haystack.size();
    const unsigned char first = static_cast<unsigned char>(m_needle[0]);
    std::size_t at = 0;
    while (at < size) {
        // ASCII bytes always start a code point: skip those that cannot
        // start a match, a word at a time while none in it can.
        while (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            // Bytes outside ASCII are flagged whatever the needle is, since they may fold to its
            // first byte, as U+00C9 does to "e". It also means that skipped bytes are all ASCII,
            // so `at` stays at the start of a code point.
            std::uint64_t flagged = word & kHighBits;
            for (std::size_t k = 0; k < m_asciiStartCount; ++k)
                flagged |= bytesEqual(word, m_asciiStarts[k]);
            if (flagged != 0) {
                // The lowest flagged byte is a real one: on to it.
                if constexpr (std::endian::native == std::endian::little)
                    at += static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
                break;
            }
            at += 8;
        }
        // Skipping whole words can land exactly on the end, where there is nothing to decode.
        if (at >= size)
            break;
        const std::size_t begin = at;
        // This moves `at` past the candidate, so after a failed match the search resumes at the
        // very next code point and overlapping candidates are not missed.
        const char32_t c = codePointAt(haystack, at);
        const bool starts = c < 0x80 ? m_asciiFolded[c] == m_needle[0] : [&] {
            const std::string& folded = foldedOutsideAscii(c);
            return !folded.empty() && static_cast<unsigned char>(folded[0]) == first;
        }();
        if (!starts)
            continue;
        const auto range = matchAt(haystack, begin);
        if (!range)
            continue;
        if (!cursor)
            cursor.emplace(haystack);
        // Keeps a match from cutting a character apart: with diacritics significant, "e" matches
        // the first byte of "e" plus U+0301, but offset 1 is no boundary, so the search goes on.
        if (cursor->isBoundary(range->begin) && cursor->isBoundary(range->end))
            return range;
    }
    return std::nullopt;
}

bool contains(std::string_view haystack, std::string_view needle, TextOptions options)
{
    return find(haystack, needle, options).has_value();
}

}  // namespace quillo::foundation::unicode
