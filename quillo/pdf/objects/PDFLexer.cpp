/*
 * Splits PDF text into tokens by position: the functions take the text and an offset and give back
 * offsets, with no state kept and nothing copied. `next` skips white space and comments, then
 * decides by the first character what kind of token follows. Input that breaks off inside a string
 * yields a token reaching to the end of the text instead of an error. The keyword functions stand
 * apart and look at raw bytes.
 */
#include "quillo/pdf/objects/PDFLexer.h"

#include <charconv>

namespace quillo::pdf::lexer {

std::size_t skipWhite(std::string_view text, std::size_t pos)
{
    while (pos < text.size() && isWhite(text[pos]))
        ++pos;
    return pos;
}

std::size_t skipWhiteAndComments(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        if (isWhite(text[pos])) {
            ++pos;
        } else if (text[pos] == '%') {
            // Stops at the line end, which the next round skips as white space.
            while (pos < text.size() && text[pos] != '\n' && text[pos] != '\r')
                ++pos;
        } else {
            break;
        }
    }
    return pos;
}

// The depth starts at 1 for the parenthesis already passed. In "a(b)c) d" from 0 it rises to 2,
// falls to 1 at the first ")" and reaches 0 at the second, giving 6.
std::size_t skipLiteralString(std::string_view text, std::size_t pos)
{
    std::size_t depth = 1;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '\\') {
            // Skips the escaped character as well, so "\)" closes nothing. A backslash at the very
            // end takes `pos` past the text, which is why the last line returns the size.
            pos += 2;
            continue;
        }
        ++pos;
        if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth == 0) {
            return pos;
        }
    }
    return text.size();
}

Token next(std::string_view text, std::size_t pos)
{
    pos = skipWhiteAndComments(text, pos);
    const std::size_t n = text.size();
    // The end token is empty and stands at the text's size, so asking again from there gives it
    // again.
    if (pos >= n)
        return { TokenKind::end, n, n };
    const char c = text[pos];
    switch (c) {
    case '<':
        // Tested before the hexadecimal string, which starts with the same character.
        if (pos + 1 < n && text[pos + 1] == '<')
            return { TokenKind::dictOpen, pos, pos + 2 };
        {
            const std::size_t close = text.find('>', pos + 1);
            return { TokenKind::hex, pos, close == std::string_view::npos ? n : close + 1 };
        }
    case '>':
        if (pos + 1 < n && text[pos + 1] == '>')
            return { TokenKind::dictClose, pos, pos + 2 };
        // A stray delimiter still makes a token of one character, so a caller's walk moves on.
        return { TokenKind::other, pos, pos + 1 };
    case '[':
        return { TokenKind::arrayOpen, pos, pos + 1 };
    case ']':
        return { TokenKind::arrayClose, pos, pos + 1 };
    case '(':
        return { TokenKind::literal, pos, skipLiteralString(text, pos + 1) };
    case '/': {
        std::size_t end = pos + 1;
        // "/" is itself a boundary, so "/Type/Page" gives two names.
        while (end < n && !isBoundary(text[end]))
            ++end;
        return { TokenKind::name, pos, end };
    }
    case ')':
    case '{':
    case '}':
        return { TokenKind::other, pos, pos + 1 };
    // White space, comments and the delimiters are dealt with by now, so the token has at least
    // one character.
    default: {
        std::size_t end = pos;
        while (end < n && !isBoundary(text[end]))
            ++end;
        return { TokenKind::regular, pos, end };
    }
    }
}

std::optional<std::int64_t> unsignedInteger(std::string_view word)
{
    // `from_chars` would accept a leading minus, so the first character is checked here.
    if (word.empty() || word[0] < '0' || word[0] > '9')
        return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    // Refuses overflow and a word with anything after its digits, such as "12a".
    if (result.ec != std::errc() || result.ptr != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> signedInteger(std::string_view word)
{
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    // A second sign is refused there, so "+-5" gives nothing. The magnitude is at most the largest
    // signed 64-bit value, so negating it can't overflow.
    const auto magnitude = unsignedInteger(word);
    if (!magnitude)
        return std::nullopt;
    return negative ? -*magnitude : *magnitude;
}

bool keywordAt(std::string_view text, std::size_t pos, std::string_view keyword)
{
    // `pos` is checked first, because the unsigned subtraction would wrap for a position past the
    // end.
    if (pos > text.size() || text.size() - pos < keyword.size() || text.compare(pos, keyword.size(), keyword) != 0)
        return false;
    // The start and the end of the text count as boundaries too.
    if (pos > 0 && !isBoundary(text[pos - 1]))
        return false;
    const std::size_t after = pos + keyword.size();
    return after == text.size() || isBoundary(text[after]);
}

std::size_t findKeyword(std::string_view text, std::size_t pos, std::string_view keyword)
{
    while ((pos = text.find(keyword, pos)) != std::string_view::npos) {
        if (keywordAt(text, pos, keyword))
            return pos;
        // Moves on by one after a hit inside a longer word: "obj" in "endobj obj" is refused at 3
        // and found at 7.
        ++pos;
    }
    return std::string_view::npos;
}

}  // namespace quillo::pdf::lexer
