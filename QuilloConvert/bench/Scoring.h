#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

// How much of a page's known text a conversion got back: words, lines and
// characters compared in order, with the first differing lines as examples.
namespace quillo::convert::Scoring {

using Lines = std::vector<std::vector<std::string>>;  // lines of words, words without spaces

// The length of the longest common subsequence, in m × n comparisons and
// two rows of n + 1 counters. Elements compare with ==; callers comparing
// text bring both sides to one normal form first (see score()).
template <class T>
std::size_t lcsLength(std::span<const T> a, std::span<const T> b)
{
    if (a.empty() || b.empty())
        return 0;
    std::vector<std::size_t> previous(b.size() + 1, 0), current(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = a[i - 1] == b[j - 1] ? previous[j - 1] + 1 : std::max(previous[j], current[j - 1]);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Texts (words or user-perceived characters) compared as canonically
// equivalent Unicode: "é" as one code point equals "e" and a combining acute.
std::size_t lcsLength(std::span<const std::string> a, std::span<const std::string> b);

struct Result {
    std::string name;
    double wordAccuracy = 1;  // common words in order ÷ expected words
    double lineAccuracy = 1;  // expected lines matched word for word at their position
    double charAccuracy = 1;  // common characters in order ÷ expected characters, spaces left out
    std::size_t expectedWords = 0;
    std::size_t producedWords = 0;
    // Up to two differing lines, each a "want: a|b" then a "got : a|b" text.
    std::vector<std::string> examples;
    friend bool operator==(const Result&, const Result&) = default;
};

// Text as a tool prints it (pdftotext, say) as lines of whitespace-separated
// words, blank lines left out; format characters, such as the direction
// marks around right-to-left runs, are not text and go.
Lines linesOfText(const std::string& text);

// Every ratio over nothing expected is 1.0.
Result score(const Lines& produced, const Lines& expected, std::string name);

// How alike two texts read, from 0 to 1: twice their longest common
// subsequence over their lengths together, so that both what is missing and
// what is doubled count against it. 1 for two empty texts.
double similarity(std::span<const std::string> a, std::span<const std::string> b);

// The user-perceived characters of the words, after compatibility
// normalisation (presentation forms become their letters).
std::vector<std::string> normalisedCharacters(const Lines& lines);
// The words, after compatibility normalisation.
std::vector<std::string> normalisedWords(const Lines& lines);

// Characters counted as a multiset: how many the produced text has fewer of
// (lost) and more of (doubled) than the expected one, whatever their order.
struct CharacterCensus {
    std::size_t lost = 0;
    std::size_t doubled = 0;
    friend bool operator==(const CharacterCensus&, const CharacterCensus&) = default;
};
CharacterCensus census(std::span<const std::string> produced, std::span<const std::string> expected);

}  // namespace quillo::convert::Scoring
