#include "platform/foundation/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <functional>
#include <memory>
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
        if (c < 0)
            c = 0xFFFD;
        visit(static_cast<char32_t>(c), static_cast<std::size_t>(begin), static_cast<std::size_t>(i));
    }
}

// A character break iterator per thread: making one loads rule data.
icu::BreakIterator& graphemeIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made)
            throw std::runtime_error("ICU character break iterator unavailable");
        return made;
    }();
    return *iterator;
}

// The byte offsets of every grapheme boundary of the text, 0 and size included.
std::vector<std::size_t> graphemeBoundaries(std::string_view text)
{
    std::vector<std::size_t> boundaries;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        throw std::runtime_error("ICU cannot read the text");
    icu::BreakIterator& iterator = graphemeIterator();
    iterator.setText(utext, status);
    for (std::int32_t b = iterator.first(); b != icu::BreakIterator::DONE; b = iterator.next())
        boundaries.push_back(static_cast<std::size_t>(b));
    utext_close(utext);
    if (boundaries.empty() || boundaries.back() != text.size())
        boundaries.push_back(text.size());
    return boundaries;
}

const icu::Normalizer2& normalizer(bool compatibility)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance
        = compatibility ? icu::Normalizer2::getNFKDInstance(status) : icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !instance)
        throw std::runtime_error("ICU normalizer unavailable");
    return *instance;
}

void appendCodePoints(const icu::UnicodeString& text, std::u32string& out)
{
    for (std::int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out.push_back(static_cast<char32_t>(c));
        i += U16_LENGTH(c);
    }
}

bool isMark(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The folded form of one code point, appended to `out`. Canonical
// decomposition always applies, so precomposed and combining spellings of
// the same letter compare equal.
void foldCodePoint(char32_t c, TextOptions options, std::u32string& out)
{
    icu::UnicodeString text(static_cast<UChar32>(c));
    UErrorCode status = U_ZERO_ERROR;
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
    for (const char32_t f : folded) {
        if (has(options, TextOptions::diacriticInsensitive) && isMark(f))
            continue;
        out.push_back(f);
    }
}

struct Folded {
    std::u32string text;
    std::vector<std::size_t> source;  // per folded code point: the index of its original code point
};

struct CodePointSpan {
    std::size_t begin;
    std::size_t end;
};

Folded foldWithMap(std::string_view text, TextOptions options, std::vector<CodePointSpan>* spans)
{
    Folded folded;
    std::size_t index = 0;
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t end) {
        const std::size_t before = folded.text.size();
        foldCodePoint(c, options, folded.text);
        folded.source.insert(folded.source.end(), folded.text.size() - before, index);
        if (spans)
            spans->push_back({begin, end});
        ++index;
    });
    return folded;
}

std::u32string foldedCodePoints(std::string_view text, TextOptions options)
{
    return foldWithMap(text, options, nullptr).text;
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
    return graphemeBoundaries(text).size() - 1;
}

std::string graphemePrefix(std::string_view text, std::size_t count)
{
    if (count == 0)
        return {};
    const auto boundaries = graphemeBoundaries(text);
    if (count + 1 >= boundaries.size())
        return std::string(text);
    return std::string(text.substr(0, boundaries[count]));
}

bool isControlOrFormat(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR;
}

bool isSeparator(char32_t c)
{
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isWhitespaceOrNewline(char32_t c)
{
    return isSeparator(c) || (c >= 0x09 && c <= 0x0D) || c == 0x85;
}

std::string removingControlAndFormat(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t end) {
        if (!isControlOrFormat(c))
            out.append(text.substr(begin, end - begin));
    });
    return out;
}

std::string trimmingWhitespaceAndNewlines(std::string_view text)
{
    std::size_t first = std::string_view::npos;
    std::size_t last = 0;
    forEachCodePoint(text, [&](char32_t c, std::size_t begin, std::size_t end) {
        if (isWhitespaceOrNewline(c))
            return;
        if (first == std::string_view::npos)
            first = begin;
        last = end;
    });
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, last - first));
}

std::string fold(std::string_view text, TextOptions options)
{
    return encodeUtf8(foldedCodePoints(text, options));
}

int compare(std::string_view a, std::string_view b, TextOptions options)
{
    const int order = foldedCodePoints(a, options).compare(foldedCodePoints(b, options));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool equals(std::string_view a, std::string_view b, TextOptions options)
{
    return compare(a, b, options) == 0;
}

std::optional<TextRange> find(std::string_view haystack, std::string_view needle, TextOptions options)
{
    const std::u32string pattern = foldedCodePoints(needle, options);
    if (pattern.empty() || haystack.empty())
        return std::nullopt;
    std::vector<CodePointSpan> spans;
    const Folded folded = foldWithMap(haystack, options, &spans);
    const std::vector<std::size_t> boundaries = graphemeBoundaries(haystack);
    const auto isBoundary = [&](std::size_t offset) {
        return std::binary_search(boundaries.begin(), boundaries.end(), offset);
    };

    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
    auto from = folded.text.begin();
    while (from != folded.text.end()) {
        const auto [matchBegin, matchEnd] = searcher(from, folded.text.end());
        if (matchBegin == folded.text.end())
            break;
        const auto first = static_cast<std::size_t>(matchBegin - folded.text.begin());
        const auto last = static_cast<std::size_t>(matchEnd - folded.text.begin()) - 1;
        const std::size_t firstSource = folded.source[first];
        const std::size_t lastSource = folded.source[last];
        // The match must take whole original code points...
        const bool wholeStart = first == 0 || folded.source[first - 1] != firstSource;
        const bool wholeEnd = last + 1 == folded.source.size() || folded.source[last + 1] != lastSource;
        if (wholeStart && wholeEnd) {
            // ...and whole characters: it swallows marks that folded to nothing.
            std::size_t endSource = lastSource + 1;
            const std::size_t nextFolded = last + 1 < folded.source.size() ? folded.source[last + 1] : spans.size();
            endSource = std::max(endSource, nextFolded);
            const TextRange range{spans[firstSource].begin, spans[endSource - 1].end};
            if (isBoundary(range.begin) && isBoundary(range.end))
                return range;
        }
        from = matchBegin + 1;
    }
    return std::nullopt;
}

bool contains(std::string_view haystack, std::string_view needle, TextOptions options)
{
    return find(haystack, needle, options).has_value();
}

}  // namespace quillo::foundation::unicode
