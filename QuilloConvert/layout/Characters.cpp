/*
 * Splits UTF-8 text into characters or words, classifies single characters by punctuation and
 * case, and trims the ends of a text. Each helper works on the unit its job needs: punctuation is
 * trimmed by whole graphemes, so a mark goes with its base, spaces by code point, and words are
 * cut at the space byte, which never occurs inside a multi-byte sequence. Nothing is kept between
 * calls.
 */
#include "QuilloConvert/layout/Characters.h"

#include "platform/foundation/Unicode.h"

namespace quillo::convert::layout {

namespace unicode = foundation::unicode;

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> out;
    for (const std::string_view c : unicode::graphemes(text))
        out.emplace_back(c);
    return out;
}

bool isPunctuation(std::string_view character)
{
    const auto c = unicode::firstCodePoint(character);
    // Empty input has no first code point and is not punctuation.
    return c && unicode::isPunctuation(*c);
}

namespace {

enum class Case { upper, lower };

bool hasCase(std::string_view character, Case wanted)
{
    const std::u32string scalars = unicode::decodeUtf8(character);
    if (scalars.empty())
        return false;
    if (scalars.size() == 1)
        return wanted == Case::upper ? unicode::isUppercase(scalars[0]) : unicode::isLowercase(scalars[0]);
    // A base with a combining mark has no single property to ask for, so the mappings decide: "e"
    // plus an acute accent changes only when uppercased and is lowercase; a digit with a mark
    // changes under neither and has no case.
    const bool lowerChanges = unicode::lowercased(character) != character;
    const bool upperChanges = unicode::uppercased(character) != character;
    return wanted == Case::upper ? lowerChanges && !upperChanges : upperChanges && !lowerChanges;
}

}  // namespace

bool isUppercase(std::string_view character)
{
    return hasCase(character, Case::upper);
}

bool isLowercase(std::string_view character)
{
    return hasCase(character, Case::lower);
}

std::string trimmedSpaces(std::string_view text)
{
    const std::u32string scalars = unicode::decodeUtf8(text);
    auto isSpace = [](char32_t c) { return c == U'\t' || unicode::isSpaceSeparator(c); };
    std::size_t first = 0, last = scalars.size();
    while (first < last && isSpace(scalars[first]))
        ++first;
    while (last > first && isSpace(scalars[last - 1]))
        --last;
    // With nothing to trim, the original bytes come back without being re-encoded.
    if (first == 0 && last == scalars.size())
        return std::string(text);
    return unicode::encodeUtf8(std::u32string_view(scalars).substr(first, last - first));
}

// Punctuation inside stays, as in "(don't)", which gives "don't"; a text of nothing but
// punctuation gives an empty string.
std::string trimmedPunctuation(std::string_view text)
{
    const auto chars = unicode::graphemes(text);
    std::size_t first = 0, last = chars.size();
    while (first < last && isPunctuation(chars[first]))
        ++first;
    while (last > first && isPunctuation(chars[last - 1]))
        --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i)
        out += chars[i];
    return out;
}

std::vector<std::string> spaceSeparatedWords(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further space the piece runs to the end of the text, and start then passes
        // size() and ends the loop. In "a  b" the second piece is empty and is dropped.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace quillo::convert::layout
