#pragma once

#include "QuilloConvert/layout/VisionWords.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillo::pdfdoc {
class Page;
}
namespace quillo::convert {
class PageImage;
}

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

// The PDF file's own characters handed out to recognised words, row by row,
// each character at most once on a page. One matcher serves the stage call
// that makes it and is dropped with the page.
class FileTextMatcher final {
public:
    // A stretch of kept characters of row `row` from position `start`. Parts
    // of a line that come from no row carry the row kBeforeRows or kAfterRows.
    struct Piece {
        std::string text;
        std::int64_t row = 0;
        std::size_t start = 0;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    static constexpr std::int64_t kBeforeRows = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kAfterRows = std::numeric_limits<std::int64_t>::max();

    struct Span {  // closed: lower … upper
        double lower = 0;
        double upper = 0;
        friend bool operator==(const Span&, const Span&) = default;
    };

    // The page's character rows, as TextGrouping::lines makes them.
    explicit FileTextMatcher(std::vector<std::vector<ExtractedChar>> rows);

    const std::vector<std::vector<ExtractedChar>>& rowSource() const { return m_rowSource; }
    // Per row, the characters that are neither white space nor tatweel.
    const std::vector<std::vector<std::string>>& rowChars() const { return m_rowChars; }
    // Per row, the lowest and highest mid-y of its characters; 0 … 0 when empty.
    const std::vector<Span>& rowY() const { return m_rowY; }
    const std::vector<std::vector<bool>>& consumed() const { return m_consumed; }
    // Per row, each kept character's index in the row.
    const std::vector<std::vector<std::size_t>>& sourceIndex() const { return m_sourceIndex; }
    const std::vector<std::vector<std::string>>& rowRaw() const { return m_rowRaw; }

    // Match keys of placed recognised texts, to the boxes of the words that carried them.
    std::unordered_map<std::string, std::vector<Rect>> emitted;
    // Arabic runs also bounded across, and lines resolved word by word in
    // recognition order: the table stages' mode.
    bool sideBound = false;
    std::size_t claimedCharacters = 0;   // file characters put into lines
    std::size_t fallbackCharacters = 0;  // recognised characters used for want of file text

    // The rows whose middle lies within 0.6 box heights of the box, ascending.
    std::vector<std::size_t> rows(const Rect& near) const;
    // The text's characters, white space left out, at word boundaries in one of the rows.
    std::optional<Piece> exactPiece(std::string_view text, std::span<const std::size_t> rows);
    // The same, a digit-heavy text allowed 30 % of its positions wrong.
    std::optional<Piece> positionalPiece(std::string_view text, std::span<const std::size_t> rows);
    // A window one edit away, or holding the text with one character inserted.
    std::optional<Piece> loosePiece(std::string_view text, std::span<const std::size_t> rows);
    // Some window shares at least 70 % of the text's characters in order; nothing is claimed.
    bool hasNearMatch(std::string_view text, std::span<const std::size_t> rows) const;
    // Up to two Arabic letters more on each side, where the file has no space between.
    Piece extendArabic(const Piece& piece);
    // The unclaimed Arabic runs of the rows near the region (anywhere without
    // one), each in the file's own word division; long words respaced like `guide`.
    std::vector<Piece> claimArabicRuns(std::span<const std::size_t> rows, std::string_view guide,
                                       const std::optional<Rect>& near);
    // The source characters from kept position `start` through `count` kept
    // characters, cut into words by geometry and joined by spaces.
    std::string sourceText(std::size_t row, std::size_t start, std::size_t count) const;
    bool spaceBefore(std::size_t row, std::size_t index) const;  // index ≥ 1
    bool adjacentInSource(std::size_t row, std::size_t a, std::size_t b) const;
    bool wasEmitted(const std::string& key, const Rect& box) const;

    // One line per row that gives one, in row order.
    std::vector<ResolvedLine> resolveLines(std::span<const std::vector<VisionWords::Word>> rows,
                                           const std::unordered_set<std::int64_t>& fullWidth);
    // The row's words as one line of file text where the file has it;
    // `fullWidth` holds the orders of words in rows across both columns.
    std::optional<ResolvedLine> resolveLine(std::span<const VisionWords::Word> row,
                                            const std::unordered_set<std::int64_t>& fullWidth);
    // File text no line claimed, appended to the nearest line that fits it;
    // the first `leftCount` lines are the left column's.
    void appendUnclaimed(std::vector<ResolvedLine>& lines, std::size_t leftCount) const;

private:
    Piece claim(std::size_t row, std::size_t start, std::size_t count);

    std::vector<std::vector<ExtractedChar>> m_rowSource;
    std::vector<std::vector<std::string>> m_rowChars;
    std::vector<Span> m_rowY;
    std::vector<std::vector<bool>> m_consumed;
    std::vector<std::vector<std::size_t>> m_sourceIndex;
    std::vector<std::vector<std::string>> m_rowRaw;
};

// A recognised word read inside a picture (the first artwork rectangle
// holding its centre) that the file's characters under it do not spell.
bool isArtworkOnlyWord(const VisionWords::Word& word, std::span<const Rect> artwork, const ExtractedPage& page);
// The x of the white channel between two columns, searched between 28 % and
// 72 % of the width; absent when no channel is clearly emptier than its sides.
std::optional<double> columnBoundary(std::span<const VisionWords::Word> words, double pageWidth);
// The words in visual rows, top row first, each row by minX.
std::vector<std::vector<VisionWords::Word>> rows(std::span<const VisionWords::Word> words);

// The left and right columns' lines (top first) paired into bands; every gapBelow 0.
std::vector<Band> bands(std::span<const ResolvedLine> left, std::span<const ResolvedLine> right, double pageWidth);
void appendFullWidthBand(const ResolvedLine& line, std::vector<Band>& bands, double pageWidth);
void appendSideLine(const ResolvedLine& line, std::vector<Band>& bands, bool left);
// Every band's gapBelow: the room between it and the next band beyond its own lines.
void setGapsBelow(std::vector<Band>& bands);

// The page as two side-by-side columns, Latin left and Arabic right, paired
// band by band; absent when any gate finds it is not.
std::optional<Layout> layout(const ExtractedPage& page, const PageImage& image);
// The same with the page recognised by the system's recogniser.
std::optional<Layout> layout(const ExtractedPage& page, const pdfdoc::Page& pdfPage);

}  // namespace quillo::convert::BilingualPage
