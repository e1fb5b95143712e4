/*
 * Cuts a character map's bytes into tokens in one forward pass. The loop in tokens() picks a
 * branch by the byte at the cursor, and each branch moves the cursor by at least one byte, so the
 * pass ends on any input. Comments and white space leave no token; literal strings, dictionary
 * brackets and stray delimiters leave one without content. The small helpers sort bytes into
 * classes and read numbers and text.
 */
#include "QuilloConvert/extraction/CMapTokenizer.h"

#include "platform/foundation/Unicode.h"

#include <charconv>
#include <cmath>

namespace quillo::convert {

namespace {

// The zero byte counts as white space, as in PostScript and PDF.
bool isWhite(std::uint8_t b)
{
    return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ';
}

// A name or word ends at any of these bytes without using it up, so "/A/B" gives two names and
// "12[" a number and a bracket.
bool isDelimiter(std::uint8_t b)
{
    switch (b) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
        return true;
    default:
        return isWhite(b);
    }
}

// -1 marks a byte that is no digit; the hex string loop passes over those, so white space between
// the brackets does not disturb the pairs.
int hexValue(std::uint8_t b)
{
    if (b >= '0' && b <= '9')
        return b - '0';
    if (b >= 'A' && b <= 'F')
        return b - 'A' + 10;
    if (b >= 'a' && b <= 'f')
        return b - 'a' + 10;
    return -1;
}

std::string utf8WithReplacement(const std::uint8_t* begin, const std::uint8_t* end)
{
    const std::string_view raw(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    return foundation::unicode::encodeUtf8(foundation::unicode::decodeUtf8(raw));
}

// The whole word as a C-locale floating-point number, or nothing.
bool readNumber(const std::string& word, double& out)
{
    std::string_view text = word;
    // from_chars takes no leading plus, so it is cut off by hand: "+5" reads as 5, while "+-5"
    // keeps its plus and does not read.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    // The number must use up the word: "12abc" stops early and becomes a keyword, as does a value
    // out of a double's range.
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

std::vector<CMapTokenizer::Token> CMapTokenizer::tokens() const
{
    std::vector<Token> out;
    const std::size_t n = bytes.size();
    const std::uint8_t* data = bytes.data();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = data[i];
        if (b == '%') {
            while (i < n && data[i] != '\n' && data[i] != '\r')
                ++i;
        } else if (isWhite(b)) {
            ++i;
        } else if (b == '(') {
            // Parentheses nest, so "(a(b)c)" is one string; a backslash takes the next byte with
            // it, so an escaped parenthesis changes no depth.
            int depth = 1;
            ++i;
            while (i < n && depth > 0) {
                if (data[i] == '\\')
                    i += 2;
                else {
                    if (data[i] == '(')
                        ++depth;
                    else if (data[i] == ')')
                        --depth;
                    ++i;
                }
            }
            // A backslash as the last byte steps one past the end.
            if (i > n)
                i = n;
            out.push_back(Token::of(Token::Kind::other));
        } else if (b == '/') {
            // A slash with nothing after it gives an empty name.
            const std::size_t start = ++i;
            while (i < n && !isDelimiter(data[i]))
                ++i;
            out.push_back(Token::name(utf8WithReplacement(data + start, data + i)));
        } else if (b == '<' && i + 1 < n && data[i + 1] == '<') {
            // Tested ahead of the single bracket; otherwise a dictionary's opening would be read
            // as a hex string up to the next ">".
            out.push_back(Token::of(Token::Kind::other));
            i += 2;
        } else if (b == '<') {
            ++i;
            std::string decoded;
            // Holds the first digit of a pair, -1 between pairs. "<4 8 6>" gives 0x48, and the 6
            // left over becomes 0x60, as if a 0 followed it.
            int high = -1;
            while (i < n && data[i] != '>') {
                const int v = hexValue(data[i++]);
                if (v < 0)
                    continue;
                if (high < 0) {
                    high = v;
                } else {
                    decoded.push_back(static_cast<char>((high << 4) | v));
                    high = -1;
                }
            }
            if (high >= 0)
                decoded.push_back(static_cast<char>(high << 4));
            if (i < n)
                ++i;  // the closing bracket
            out.push_back(Token::hex(std::move(decoded)));
        } else if (b == '>') {
            ++i;
            if (i < n && data[i] == '>')
                ++i;
            out.push_back(Token::of(Token::Kind::other));
        } else if (b == '[') {
            out.push_back(Token::of(Token::Kind::arrayStart));
            ++i;
        } else if (b == ']') {
            out.push_back(Token::of(Token::Kind::arrayEnd));
            ++i;
        } else if (b == '{' || b == '}' || b == ')') {
            out.push_back(Token::of(Token::Kind::other));
            ++i;
        } else {
            const std::size_t start = i;
            while (i < n && !isDelimiter(data[i]))
                ++i;
            std::string word = utf8WithReplacement(data + start, data + i);
            double value = 0;
            if (readNumber(word, value))
                out.push_back(Token::numeric(value));
            else
                out.push_back(Token::keyword(std::move(word)));
        }
    }
    return out;
}

}  // namespace quillo::convert
