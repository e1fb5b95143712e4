#pragma once

#include "QuilloConvert/layout/VisionWords.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Pages set as two side-by-side columns, a Latin one on the left and an
// Arabic one on the right: the values that describe them and the text
// helpers that compare, repair and join their lines.
namespace quillo::convert::BilingualPage {

// One finished line of text.
struct ResolvedLine {
    std::string text;  // words joined by single spaces; logical order for Arabic
    Rect box;
    bool usedVisionText = false;  // some of the text came from recognition alone
    std::optional<std::string> colourHex;
    double glyphHeight = 0;  // not positive: the box's height stands for it
    bool isFullWidth = false;  // runs across the column boundary
    std::optional<std::string> align;  // "right", or the column's own alignment
    friend bool operator==(const ResolvedLine&, const ResolvedLine&) = default;
};

// The lines of one side of a band; the four arrays run in parallel.
struct Cell {
    std::vector<std::string> lines;
    std::vector<double> heights;
    std::vector<std::optional<std::string>> colours;
    std::vector<std::optional<std::string>> aligns;
    bool isRTL = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// One horizontal slice of the page.
struct Band {
    Cell left;
    Cell right;  // empty for a band that spans both columns
    double top = 0;
    bool spansColumns = false;
    bool centred = false;
    double gapBelow = 0;
    friend bool operator==(const Band&, const Band&) = default;
};

struct Layout {
    std::vector<Band> bands;  // top first
    double leftFraction = 0.5;
    double contentLeft = 0;
    double contentRight = 0;
    double columnBoundary = 0;
    friend bool operator==(const Layout&, const Layout&) = default;
};

// The height a cell gives a line: its glyph height when positive, else its box's.
double cellHeight(const ResolvedLine& line);
// The left column's share of the content width, clamped to [0.3, 0.7].
double leftFraction(double columnBoundary, double contentLeft, double contentRight);

// Texts compared regardless of spacing, case and punctuation: lowercased,
// then only letters and numbers.
std::string matchKey(std::string_view text);
bool containsArabicLetter(std::string_view text);
// "12/05/2023" as "2023/05/12": three or more numeric parts reversed, the
// separators ("-" and "/") in their places; anything else unchanged.
std::string reverseNumericDate(std::string_view token);
// Short Arabic function words, never taken for a word's broken-off end.
const std::unordered_set<std::string>& arabicStopWords();
std::size_t visibleCharacterCount(std::span<const ResolvedLine> lines);
std::vector<double> leftEdges(std::span<const ResolvedLine> lines);
std::vector<double> edges(std::span<const VisionWords::Word> words, const std::function<double(const Rect&)>& measure);
std::vector<VisionWords::Word> arabicWords(std::span<const VisionWords::Word> words);
std::vector<VisionWords::Word> wordsWithLetters(std::span<const VisionWords::Word> words);
std::vector<ExtractedChar> visibleChars(std::span<const ExtractedChar> chars);
std::vector<Band> pairedBands(std::span<const Band> bands);

// Equal, or equal but for one substituted character or one swap of neighbours.
bool withinOneEdit(std::span<const std::string> a, std::span<const std::string> b);
// The text with the spacing of the reference where the two agree on at
// least 85 % of their characters; the text unchanged otherwise.
std::string respace(std::string_view text, std::string_view reference);
// The texts of two rows are aligned in a table of one cell per pair of
// characters; past this many cells the text is returned unchanged.
inline constexpr std::size_t kRespaceCellBudget = 4'000'000;
// The lowercased words of more than two characters, punctuation trimmed, in
// composed form (NFC).
std::unordered_set<std::string> vocabulary(std::span<const ResolvedLine> lines);
// The upper and lower line's texts as one, a word broken by the line end
// joined again when the vocabulary knows it (or it is a short Arabic piece).
std::string joinWrapped(std::string_view upper, std::string_view lower, const std::unordered_set<std::string>& vocabulary);
// The lines of one column, top first, with the lines of wrapped paragraphs merged.
std::vector<ResolvedLine> mergeWrappedLines(std::span<const ResolvedLine> lines,
                                            const std::unordered_set<std::string>& vocabulary, bool rightToLeft);
// Numeric dates of a line holding Arabic letters reversed token by token.
std::string reorderArabicDates(std::string_view text);
// The colour of the first sample within 3 points of the box.
std::optional<std::string> colourHex(const Rect& box, std::span<const ColourSpot> spots);

}  // namespace quillo::convert::BilingualPage
