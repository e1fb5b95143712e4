/*
 * Looks up recognised text among the characters the file itself holds, so that lines can be built
 * from the file's own characters. The constructor reduces each row to its characters without white
 * space and tatweel; the searches work on positions in those reduced rows and map back to the
 * source where spacing or boxes matter. Three searches of differing strictness claim the window
 * they find, and claimArabicRuns claims whole stretches without a needle. The claim flags are
 * shared state: later searches pass over claimed characters, so the order of calls decides which
 * text gets them.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "QuilloConvert/bench/Scoring.h"
#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/layout/Characters.h"
#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace quillo::convert::BilingualPage {

namespace unicode = foundation::unicode;
using layout::characters;
using Word = VisionWords::Word;
using Chars = std::vector<std::string>;

namespace {

// Tatweel only stretches an Arabic word, so rows are matched without it and a stretched word in
// the file equals its plain form.
constexpr std::string_view kTatweelText = "\u0640";

bool isLetterOrNumber(std::string_view c)
{
    return TextGrouping::isLetter(c) || TextGrouping::isNumber(c);
}

bool anyOf(std::span<const std::string> chars, bool (*test)(std::string_view))
{
    return std::any_of(chars.begin(), chars.end(), [&](const std::string& c) { return test(c); });
}

// The text's characters without white space.
Chars needleOf(std::string_view text)
{
    Chars out;
    for (const std::string_view c : unicode::graphemes(text))
        if (!TextGrouping::isWhitespace(c))
            out.emplace_back(c);
    return out;
}

std::string concatenated(std::span<const std::string> chars)
{
    std::string out;
    for (const auto& c : chars)
        out += c;
    return out;
}

std::size_t lcs(std::span<const std::string> a, std::span<const std::string> b)
{
    return Scoring::lcsLength<std::string>(a, b);
}

double area(const Rect& r)
{
    return layout::width(r) * layout::height(r);
}

}  // namespace

// Fills tables that all take the same row index, so each row must add one entry to every table,
// even when it is empty. The loop reads m_rowSource because `rows` has already been moved from.
FileTextMatcher::FileTextMatcher(std::vector<std::vector<ExtractedChar>> rows) : m_rowSource(std::move(rows))
{
    for (const auto& row : m_rowSource) {
        Chars kept, raw;
        std::vector<std::size_t> index;
        Span y;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const ExtractedChar& c = row[i];
            raw.push_back(c.value);
            const double mid = c.box.midY();
            // The first character sets both ends; starting from the default Span would let its
            // values into the range. White space counts here too, although it is not kept.
            y = i == 0 ? Span{mid, mid} : Span{std::min(y.lower, mid), std::max(y.upper, mid)};
            if (!TextGrouping::isWhitespace(c.value) && c.value != kTatweelText) {
                kept.push_back(c.value);
                // Maps a kept position back to its source position: "a b" keeps a and b with the
                // indices 0 and 2.
                index.push_back(i);
            }
        }
        // Sized from `kept`, so it has to come before `kept` is moved away on the next line.
        m_consumed.emplace_back(kept.size(), false);
        m_rowChars.push_back(std::move(kept));
        m_sourceIndex.push_back(std::move(index));
        m_rowRaw.push_back(std::move(raw));
        m_rowY.push_back(y);
    }
}

// Picks rows by the middle of their vertical span, with a margin of 0.6 of the box height on both
// sides, ends included. A box from 100 to 110 takes rows whose middle lies from 94 to 116.
std::vector<std::size_t> FileTextMatcher::rows(const Rect& near) const
{
    const double h = layout::height(near);
    std::vector<std::size_t> out;
    for (std::size_t r = 0; r < m_rowY.size(); ++r) {
        const double m = (m_rowY[r].lower + m_rowY[r].upper) / 2;
        if (near.minY() - 0.6 * h <= m && m <= near.maxY() + 0.6 * h)
            out.push_back(r);
    }
    return out;
}

// Whether the source has white space between a kept character and the kept one before it. `index`
// must be at least 1. A dropped tatweel between the two does not count as space.
bool FileTextMatcher::spaceBefore(std::size_t row, std::size_t index) const
{
    const std::size_t a = m_sourceIndex[row][index - 1], b = m_sourceIndex[row][index];
    for (std::size_t k = a + 1; k < b; ++k)
        if (TextGrouping::isWhitespace(m_rowRaw[row][k]))
            return true;
    return false;
}

bool FileTextMatcher::adjacentInSource(std::size_t row, std::size_t a, std::size_t b) const
{
    const std::size_t x = m_sourceIndex[row][a], y = m_sourceIndex[row][b];
    // The positions are unsigned, so the smaller is taken from the larger. Any dropped character
    // in between, space or tatweel, makes the difference 2 or more.
    return (x > y ? x - y : y - x) == 1;
}

namespace {

// The first window of the rows, of each length in turn, that `accept` takes
// and that holds no claimed character: its row and start.
template <class Accept>
std::optional<std::pair<std::size_t, std::size_t>> firstWindow(const std::vector<Chars>& rowChars,
                                                                const std::vector<std::vector<bool>>& consumed,
                                                                std::span<const std::size_t> rows,
                                                                std::initializer_list<std::size_t> widths, Accept accept)
{
    // Rows are the outer loop, so a window of the second width in an earlier row wins over one of
    // the first width in a later row.
    for (const std::size_t r : rows) {
        const Chars& chars = rowChars[r];
        for (const std::size_t w : widths) {
            // Skips the empty window, and rows too short to hold one of this width.
            if (w == 0 || chars.size() < w)
                continue;
            for (std::size_t j = 0; j + w <= chars.size(); ++j) {
                const auto flags = consumed[r].begin() + static_cast<std::ptrdiff_t>(j);
                if (std::find(flags, flags + static_cast<std::ptrdiff_t>(w), true) != flags + static_cast<std::ptrdiff_t>(w))
                    continue;
                if (accept(r, j, std::span(chars).subspan(j, w)))
                    return std::pair(r, j);
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// Claims the first unclaimed window equal to the text without its white space, provided it stands
// as a word of its own. Gives nothing for blank text.
std::optional<FileTextMatcher::Piece> FileTextMatcher::exactPiece(std::string_view text, std::span<const std::size_t> rows)
{
    const Chars needle = needleOf(text);
    const std::size_t n = needle.size();
    if (n == 0)
        return std::nullopt;
    const auto found = firstWindow(m_rowChars, m_consumed, rows, {n}, [&](std::size_t r, std::size_t j, std::span<const std::string> window) {
        if (!std::equal(window.begin(), window.end(), needle.begin()))
            return false;
        const Chars& chars = m_rowChars[r];
        const std::size_t end = j + n;
        // A neighbouring letter or number spoils the match unless the source has a space between:
        // "12" is refused in "312" but taken in "3 12".
        const bool left = j == 0 || !isLetterOrNumber(chars[j - 1]) || spaceBefore(r, j);
        const bool right = end == chars.size() || !isLetterOrNumber(chars[end]) || spaceBefore(r, end);
        return left && right;
    });
    if (!found)
        return std::nullopt;
    return claim(found->first, found->second, n);
}

// Compares character by character at equal length. Text needs full equality unless at least half
// of it is numbers, in which case some characters may differ; the piece returned then holds the
// row's characters, not those asked for.
std::optional<FileTextMatcher::Piece> FileTextMatcher::positionalPiece(std::string_view text,
                                                                       std::span<const std::size_t> rows)
{
    const Chars needle = needleOf(text);
    const std::size_t n = needle.size();
    if (n == 0)
        return std::nullopt;
    const std::size_t digits = static_cast<std::size_t>(
        std::count_if(needle.begin(), needle.end(), [](const std::string& c) { return TextGrouping::isNumber(c); }));
    const bool needleArabic = anyOf(needle, TextGrouping::isArabicLetter);
    const auto found = firstWindow(m_rowChars, m_consumed, rows, {n}, [&](std::size_t, std::size_t, std::span<const std::string> window) {
        std::size_t same = 0;
        for (std::size_t k = 0; k < n; ++k)
            same += window[k] == needle[k] ? 1 : 0;
        // With five characters, three of them numbers, four must agree, as 0.7 * 5 is 3.5. Up to
        // three characters, all must agree, because one wrong digit there changes too much of the
        // text.
        if (2 * digits >= n && static_cast<double>(same) >= 0.7 * static_cast<double>(n)) {
            if (n <= 3)
                return same == n;
            // Full equality is impossible here, as the needle has no Arabic letter and the window
            // has one, so this keeps number-heavy text from claiming Arabic.
            if (!needleArabic && anyOf(window, TextGrouping::isArabicLetter))
                return same == n;
            return true;
        }
        return same == n;
    });
    if (!found)
        return std::nullopt;
    return claim(found->first, found->second, n);
}

// Tolerates a small difference in the text, so it refuses needles under three characters, where
// one edit would match almost anything.
std::optional<FileTextMatcher::Piece> FileTextMatcher::loosePiece(std::string_view text, std::span<const std::size_t> rows)
{
    const Chars needle = needleOf(text);
    const std::size_t n = needle.size();
    if (n < 3)
        return std::nullopt;
    const bool needleArabic = anyOf(needle, TextGrouping::isArabicLetter);
    // firstWindow returns only row and start, so the accepting test records here which of the two
    // widths matched, for the claim below.
    std::size_t width = 0;
    const auto found = firstWindow(m_rowChars, m_consumed, rows, {n, n + 1}, [&](std::size_t, std::size_t, std::span<const std::string> window) {
        const std::size_t w = window.size();
        // Cheap tests before the costly comparison: one end must agree, the window must hold a
        // letter, and both sides must have Arabic letters or both have none.
        const bool candidate = (window.front() == needle.front() || window.back() == needle.back())
            && anyOf(window, TextGrouping::isLetter) && anyOf(window, TextGrouping::isArabicLetter) == needleArabic;
        if (!candidate)
            return false;
        // At the longer width the whole needle must appear in order within the window, leaving one
        // extra character: "cat" is found in "cart".
        const bool accepted = w == n ? withinOneEdit(window, needle) : lcs(window, needle) >= n;
        if (accepted)
            width = w;
        return accepted;
    });
    if (!found)
        return std::nullopt;
    return claim(found->first, found->second, width);
}

// Only asks whether something similar stands in the rows. It claims nothing and also looks at
// claimed characters, unlike the searches above.
bool FileTextMatcher::hasNearMatch(std::string_view text, std::span<const std::size_t> rows) const
{
    const Chars needle = needleOf(text);
    const std::size_t n = needle.size();
    if (n < 3)
        return false;
    // Rounded up, so a text of five characters needs four in common, in order.
    const auto need = static_cast<std::size_t>(std::ceil(0.7 * static_cast<double>(n)));
    for (const std::size_t r : rows) {
        const Chars& chars = m_rowChars[r];
        for (std::size_t j = 0; j + n <= chars.size(); ++j)
            if (lcs(std::span(chars).subspan(j, n), needle) >= need)
                return true;
    }
    return false;
}

// Marks the characters as taken and returns them with their row and kept start. Callers must pass
// a window that lies within the row and is still unclaimed, as neither is checked here.
FileTextMatcher::Piece FileTextMatcher::claim(std::size_t row, std::size_t start, std::size_t count)
{
    std::fill_n(m_consumed[row].begin() + static_cast<std::ptrdiff_t>(start), count, true);
    return {concatenated(std::span(m_rowChars[row]).subspan(start, count)), static_cast<std::int64_t>(row), start};
}

// Widens a claimed piece by up to two Arabic letters at each end, claiming them as well, for words
// the recognition cut short. The piece must still carry its real row and start; one whose row is
// not in the table comes back unchanged.
FileTextMatcher::Piece FileTextMatcher::extendArabic(const Piece& piece)
{
    if (piece.row < 0 || static_cast<std::uint64_t>(piece.row) >= m_rowChars.size())
        return piece;
    const auto row = static_cast<std::size_t>(piece.row);
    const Chars& chars = m_rowChars[row];
    std::vector<bool>& consumed = m_consumed[row];
    std::size_t s = piece.start, e = piece.start + unicode::graphemeCount(piece.text);
    auto takes = [&](std::size_t i, std::size_t neighbour) {
        // A neighbour must touch the piece in the source, so a space or a tatweel stops the
        // widening and no letter is taken from the next word.
        return !consumed[i] && TextGrouping::isArabicLetter(chars[i]) && adjacentInSource(row, i, neighbour);
    };
    bool taken = false;
    for (int step = 0; step < 2 && s > 0 && takes(s - 1, s); ++step) {
        consumed[--s] = true;
        taken = true;
    }
    for (int step = 0; step < 2 && e < chars.size() && takes(e, e - 1); ++step) {
        consumed[e++] = true;
        taken = true;
    }
    if (!taken)
        return piece;
    return {concatenated(std::span(chars).subspan(s, e - s)), piece.row, s};
}

// The text of a kept range with its word spacing restored: the source between the first and last
// character is grouped into words again and joined by single spaces. `count` must be at least 1.
std::string FileTextMatcher::sourceText(std::size_t row, std::size_t start, std::size_t count) const
{
    const std::size_t a = m_sourceIndex[row][start], b = m_sourceIndex[row][start + count - 1];
    const auto source = std::span(m_rowSource[row]).subspan(a, b - a + 1);
    std::string out;
    for (const TextWord& word : TextGrouping::words(source)) {
        if (!out.empty())
            out += ' ';
        out += word.text();
    }
    return out;
}

// Claims every stretch of two or more characters that starts with an Arabic letter, row by row.
// Numbers and punctuation inside a stretch go along; another script's letter, a claimed character
// or one too far from `near` ends it. Without `near` the whole row is open.
std::vector<FileTextMatcher::Piece> FileTextMatcher::claimArabicRuns(std::span<const std::size_t> rows,
                                                                     std::string_view guide,
                                                                     const std::optional<Rect>& near)
{
    std::vector<Piece> out;
    for (const std::size_t r : rows) {
        const Chars& chars = m_rowChars[r];
        std::vector<bool>& consumed = m_consumed[r];
        std::vector<std::size_t> run;  // kept positions
        auto end = [&](bool byCharacter) {
            // Characters are claimed as the run grows, so numbers and punctuation left at its end
            // are released for other searches.
            while (!run.empty() && !TextGrouping::isLetter(chars[run.back()])) {
                consumed[run.back()] = false;
                run.pop_back();
            }
            // A lone letter is released too and yields no piece.
            if (run.size() == 1)
                consumed[run.front()] = false;
            if (run.size() < 2) {
                run.clear();
                return;
            }
            const std::string source = sourceText(r, run.front(), run.size());
            std::string text = source;
            const auto parts = layout::spaceSeparatedWords(source);
            // A word of more than nine characters suggests lost spaces, so the whole run is then
            // spaced again with the help of `guide`.
            if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return unicode::graphemeCount(p) > 9; })) {
                text = respace(source, guide);
                if (byCharacter && diagnostics::isSet("QUILLO_BILINGUAL_DEBUG"))
                    diagnostics::print("  [bilingual] respace " + std::string(text == source ? "UNCHANGED" : "ok")
                                       + " seg=\u27E6" + source + "\u27E7 guide=\u27E6" + std::string(guide) + "\u27E7\n");
            }
            out.push_back({std::move(text), static_cast<std::int64_t>(r), run.front()});
            run.clear();
        };
        bool previous = true;  // an unmeasured first character qualifies
        for (std::size_t i = 0; i < chars.size(); ++i) {
            bool qualifies = true;
            if (near) {
                const Rect box = m_rowSource[r][m_sourceIndex[r][i]].box;
                // A box with almost no height gives no usable position, so the character follows
                // the verdict on the one before it.
                if (layout::height(box) < 0.5) {
                    qualifies = previous;
                } else {
                    // With a `near` 8 high, characters pass up to 8 above or below it and, when
                    // sideBound, up to 12 to the left or right. The minimums of 4 and 10 keep very
                    // flat boxes usable.
                    const double h = std::max(4.0, layout::height(*near));
                    const double y = box.midY();
                    qualifies = near->minY() - h <= y && y <= near->maxY() + h;
                    if (qualifies && sideBound) {
                        const double p = std::max(10.0, 1.5 * layout::height(*near));
                        const double x = box.midX();
                        qualifies = near->minX() - p <= x && x <= near->maxX() + p;
                    }
                }
            }
            previous = qualifies;
            const std::string& c = chars[i];
            // Spaces do not end a run, since kept characters have none; sourceText puts them back.
            if (qualifies && !consumed[i]
                && (TextGrouping::isArabicLetter(c) || (!run.empty() && !TextGrouping::isLetter(c)))) {
                consumed[i] = true;
                run.push_back(i);
            } else if (!run.empty()) {
                end(true);
            }
        }
        if (!run.empty())
            end(false);
    }
    return out;
}

// Whether text with this key was already recorded at about the same place. Sharing the key is not
// enough, as the same words may stand elsewhere on the page.
bool FileTextMatcher::wasEmitted(const std::string& key, const Rect& box) const
{
    const auto found = emitted.find(key);
    if (found == emitted.end())
        return false;
    const Rect b = box.standardized();
    for (const Rect& stored : found->second) {
        const Rect r = stored.standardized();
        const double w = std::min(r.maxX(), b.maxX()) - std::max(r.minX(), b.minX());
        const double h = std::min(r.maxY(), b.maxY()) - std::max(r.minY(), b.minY());
        if (w < 0 || h < 0)
            continue;
        const double least = std::min(area(r), area(b));
        // Half of the smaller box must be covered: boxes of 10 by 10 and 20 by 10 sharing 5 by 10
        // just pass, 50 against 50. A box without area never counts.
        if (least > 0 && w * h >= 0.5 * least)
            return true;
    }
    return false;
}

}  // namespace quillo::convert::BilingualPage
