#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::convert {

// Characters that stand apart from their neighbours by a gap, in line order
// (the order of the extracted text, not the visual order).
struct TextWord {
    std::vector<ExtractedChar> chars;

    Rect box() const;          // union of the character boxes; the zero rectangle when empty
    std::string text() const;  // the values, concatenated
    friend bool operator==(const TextWord&, const TextWord&) = default;
};

struct TextLine {
    std::vector<TextWord> words;
    std::optional<std::string> colourHex;  // "RRGGBB"; grouping never sets it

    Rect box() const;          // union of the word boxes (an empty word counts as the zero rectangle)
    std::string text() const;  // the word texts joined by single spaces
    // The median of the positive character heights; the box's height when none is positive.
    double medianCharHeight() const;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// Lines and words from the positioned characters of a page. Pure functions;
// y grows upwards, so the top line is the one with the larger mid-y.
namespace TextGrouping {

// The characters grouped into lines, top line first, each line in input
// order. A lone letter more than 2.5 times the characters' median height (a
// dropped capital) begins the top line of those beside it, and never joins
// the lines it stands beside into one.
std::vector<std::vector<ExtractedChar>> lines(std::span<const ExtractedChar> chars);
// One line's characters cut into words at gaps and spaces.
std::vector<TextWord> words(std::span<const ExtractedChar> line);
// lines() of the page's characters made into words; lines without words are left out.
std::vector<TextLine> lines(const ExtractedPage& page);

// Horizontal distance between each pair of neighbours, never negative.
std::vector<double> gaps(std::span<const ExtractedChar> chars);
// The gap above which two characters belong to different words: the middle
// of the largest jump among the gaps when it is large against `scale`, or
// when the gaps above it, narrower than `base`, are far wider than those
// below; else `base`.
double wordGapThreshold(std::span<const double> gaps, std::span<const ExtractedChar> chars, bool arabicOnly,
                        double base, double scale);

std::optional<double> median(std::vector<double> values);
Rect unionBox(std::span<const Rect> rects);

// Classes of a character, decided on its first code point.
bool isArabicLetter(std::string_view character);  // U+0621–064A, 0671–06D3, FB50–FDFF, FE70–FEFF
// Whether the text is a Roman numeral from 1 to 39, all in lower case or
// all in capitals ("ii", "XIV"): the numerals that label list items.
bool isRomanNumeral(std::string_view text);
bool isLetter(std::string_view character);        // Alphabetic
bool isNumber(std::string_view character);        // any numeric type
bool isWhitespace(std::string_view character);    // White_Space

// The words of one line cut into runs of one script (Arabic or Latin);
// words of neither script join the run they stand in.
std::vector<std::vector<TextWord>> scriptRuns(std::span<const TextWord> words);
// Moves a fragment of one to four letters that begins a line back to the end
// of the line above, when the two lines are close and of the same script.
std::vector<TextLine> repairLineBreaks(std::vector<TextLine> lines);

}  // namespace TextGrouping

}  // namespace quillo::convert
