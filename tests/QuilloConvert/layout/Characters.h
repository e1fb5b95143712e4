/*
 * Builds positioned characters from plain strings and turns layout results back into strings, so
 * that a test can state both its input and its expectation as text. The builders return vectors
 * that can be nested and joined in whatever order a test wants to feed them. The functions are
 * inline because several test sources include this header.
 */
#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/layout/TextGrouping.h"

#include "platform/foundation/Unicode.h"

#include <string>
#include <vector>

// Characters laid out in code for the layout tests.
namespace quillo::test::layout {

using quillo::convert::ExtractedChar;
using graphics::Rect;

inline ExtractedChar ch(std::string value, double x, double y, double w, double h)
{
    return {std::move(value), {x, y, w, h}};
}

// The text's characters side by side from x, each `advance` wide and
// `height` tall with its bottom at y; running right to left when `advance` is negative.
inline std::vector<ExtractedChar> row(std::string_view text, double x, double y, double advance = 6, double height = 10)
{
    std::vector<ExtractedChar> out;
    // Splitting by grapheme keeps a combining mark in the same box as its letter, so it does not
    // advance x.
    for (const auto c : foundation::unicode::graphemes(text)) {
        // With a negative advance x is the right edge of the character: from x = 84 and -6 the
        // first box covers 78 to 84. The box's width must stay positive, hence the absolute value
        // below.
        const double left = advance >= 0 ? x : x + advance;
        out.push_back({std::string(c), {left, y, std::abs(advance), height}});
        x += advance;
    }
    return out;
}

inline std::vector<ExtractedChar> joined(std::vector<std::vector<ExtractedChar>> parts)
{
    // The parts are appended as given, without sorting by position, so a test controls the input
    // order.
    std::vector<ExtractedChar> out;
    for (auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::string textOf(const std::vector<ExtractedChar>& chars)
{
    // No blanks are added between characters; a space shows up only if it is itself a character of
    // the list.
    std::string out;
    for (const auto& c : chars)
        out += c.value;
    return out;
}

inline std::vector<std::string> textsOf(const std::vector<std::vector<ExtractedChar>>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(textOf(l));
    return out;
}

inline std::vector<std::string> textsOf(const std::vector<quillo::convert::TextWord>& words)
{
    std::vector<std::string> out;
    for (const auto& w : words)
        out.push_back(w.text());
    return out;
}

inline std::vector<std::string> textsOf(const std::vector<quillo::convert::TextLine>& lines)
{
    std::vector<std::string> out;
    for (const auto& l : lines)
        out.push_back(l.text());
    return out;
}

inline quillo::convert::TextWord word(std::string_view text, double x, double y, double advance = 6, double height = 10)
{
    return {row(text, x, y, advance, height)};
}

}  // namespace quillo::test::layout
