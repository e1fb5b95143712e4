#pragma once

#include "QuilloConvert/layout/TextGrouping.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace quillo::test::docx {

// A word of a test line: its text laid evenly from `x` over `width` points.
struct WordAt {
    std::string text;
    double x = 0;
    double width = 0;
};

// A line of words whose characters stand on `bottom`, `height` points high.
inline convert::TextLine textLine(std::initializer_list<WordAt> words, double bottom, double height = 10,
                                  std::optional<std::string> colour = std::nullopt)
{
    convert::TextLine line;
    line.colourHex = std::move(colour);
    for (const WordAt& w : words) {
        convert::TextWord word;
        const auto count = static_cast<double>(std::max<std::size_t>(1, w.text.size()));
        for (std::size_t i = 0; i < w.text.size(); ++i)
            word.chars.push_back({w.text.substr(i, 1), {w.x + w.width * static_cast<double>(i) / count, bottom,
                                                        w.width / count, height}});
        line.words.push_back(std::move(word));
    }
    return line;
}

// One word of `width` points at `x`.
inline convert::TextLine textLine(const std::string& text, double x, double width, double bottom, double height = 10,
                                  std::optional<std::string> colour = std::nullopt)
{
    return textLine({{text, x, width}}, bottom, height, std::move(colour));
}

}  // namespace quillo::test::docx
