#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// The token level of PDF object syntax, shared by every walk of the object
// layer so that strings, comments and keywords are told apart the same way
// everywhere. Internal to the object layer.
namespace quillo::pdf::lexer {

// PDF white space: NUL, tab, line feed, form feed, carriage return, space.
constexpr bool isWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr bool isDelimiter(char c)
{
    switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
        return true;
    default:
        return false;
    }
}

constexpr bool isBoundary(char c) { return isWhite(c) || isDelimiter(c); }

std::size_t skipWhite(std::string_view text, std::size_t pos);

// Skips white space and comments ("%" to the end of its line).
std::size_t skipWhiteAndComments(std::string_view text, std::size_t pos);

// From just after "(": the position just after the matching ")", honouring
// backslash escapes and nested parentheses, or the end of the text.
std::size_t skipLiteralString(std::string_view text, std::size_t pos);

enum class TokenKind { end, dictOpen, dictClose, arrayOpen, arrayClose, literal, hex, name, regular, other };

struct Token {
    TokenKind kind = TokenKind::end;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The next token at or after `pos`, white space and comments skipped. A
// literal or hexadecimal string is one token with its delimiters; a name
// includes its "/"; a regular token is a number or a keyword.
Token next(std::string_view text, std::size_t pos);

inline std::string_view textOf(std::string_view text, const Token& token)
{
    return text.substr(token.begin, token.end - token.begin);
}

// Decimal digits only, within 64 bits.
std::optional<std::int64_t> unsignedInteger(std::string_view word);

// An optional sign followed by decimal digits, within 64 bits.
std::optional<std::int64_t> signedInteger(std::string_view word);

// True when `keyword` stands at `pos` as a whole token: nothing regular right
// before or right after it.
bool keywordAt(std::string_view text, std::size_t pos, std::string_view keyword);

// The first whole-token occurrence of `keyword` at or after `pos` in raw bytes
// (no strings or comments skipped: for stream data), or npos.
std::size_t findKeyword(std::string_view text, std::size_t pos, std::string_view keyword);

}  // namespace quillo::pdf::lexer
