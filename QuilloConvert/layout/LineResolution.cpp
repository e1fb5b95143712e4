/*
 * Turns rows of recognised words into text lines, taking the file's characters where they match
 * and the recognised text otherwise. resolveLine cuts the words by script, claims characters
 * through the matcher and joins the parts; appendUnclaimed then adds what is still unclaimed to
 * the finished lines, so it belongs after the resolving. Rows share the claim flags, the emitted
 * boxes and the character counters, so their order affects the result. sideBound selects between
 * matching word by word in the words' order and claiming whole Arabic stretches that are sorted
 * into file order afterwards.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "QuilloConvert/layout/Characters.h"
#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace quillo::convert::BilingualPage {

namespace unicode = foundation::unicode;
using layout::characters;
using Word = VisionWords::Word;
using Piece = FileTextMatcher::Piece;

namespace {

// A stretch of one recognised word's text in one script.
struct WordPiece {
    std::string text;
    // The box of the whole word. Pieces cut from one word share it, along with the order and
    // confidence, so none of these tells them apart.
    Rect box;
    std::int64_t order = 0;
    float confidence = 0;
};

// Guards the fallbacks: recognised text made only of punctuation or symbols is dropped when the
// file has no match for it.
bool holdsLetterOrNumber(std::string_view text)
{
    for (const std::string_view c : unicode::graphemes(text))
        if (TextGrouping::isLetter(c) || TextGrouping::isNumber(c))
            return true;
    return false;
}

// Each word's text cut where its letters change between Arabic and not.
std::vector<WordPiece> wordPieces(std::span<const Word> row)
{
    std::vector<WordPiece> out;
    for (const Word& word : row) {
        std::string current;
        std::optional<bool> arabic;  // of the last letter of the word
        for (const std::string_view c : unicode::graphemes(word.text)) {
            if (TextGrouping::isLetter(c)) {
                const bool isArabic = TextGrouping::isArabicLetter(c);
                // Only letters cause a cut. Numbers and punctuation stay with the letters before
                // them, or with the first letters when they open the word.
                if (arabic && *arabic != isArabic && !current.empty()) {
                    out.push_back({std::move(current), word.box, word.order, word.confidence});
                    // A moved-from string has no specified content, so it is emptied before it is
                    // used again.
                    current.clear();
                }
                arabic = isArabic;
            }
            current += c;
        }
        if (!current.empty())
            out.push_back({std::move(current), word.box, word.order, word.confidence});
    }
    return out;
}

std::vector<WordPiece> byOrder(std::vector<WordPiece> pieces)
{
    // Stable, because the pieces of one word have equal order and must stay in the sequence of
    // their text.
    std::stable_sort(pieces.begin(), pieces.end(), [](const WordPiece& a, const WordPiece& b) { return a.order < b.order; });
    return pieces;
}

}  // namespace

std::vector<ResolvedLine> FileTextMatcher::resolveLines(std::span<const std::vector<Word>> rows,
                                                        const std::unordered_set<std::int64_t>& fullWidth)
{
    std::vector<ResolvedLine> out;
    for (const auto& row : rows)
        if (auto line = resolveLine(row, fullWidth))
            out.push_back(std::move(*line));
    return out;
}

// Builds one line from a row of words, claiming characters and updating the counters as it goes.
// Gives nothing for an empty row or when no text comes out.
std::optional<ResolvedLine> FileTextMatcher::resolveLine(std::span<const Word> row,
                                                         const std::unordered_set<std::int64_t>& fullWidth)
{
    if (row.empty())
        return std::nullopt;
    Rect lineBox = row.front().box.standardized();
    for (const Word& w : row)
        lineBox = lineBox.unionWith(w.box);
    const std::vector<std::size_t> lineRows = rows(lineBox);

    const std::vector<WordPiece> pieces = wordPieces(row);
    std::vector<WordPiece> arabicPieces;
    std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(arabicPieces),
                 [](const WordPiece& p) { return containsArabicLetter(p.text); });
    arabicPieces = byOrder(std::move(arabicPieces));
    // The line's Arabic text in word order, which claimArabicRuns uses to put spaces back into
    // long runs. arabicBox bounds the same pieces and limits where runs are looked for.
    std::string guide;
    std::optional<Rect> arabicBox;
    for (const WordPiece& p : arabicPieces) {
        guide += (guide.empty() ? "" : " ") + p.text;
        arabicBox = arabicBox ? arabicBox->unionWith(p.box) : p.box.standardized();
    }

    std::vector<Piece> parts;
    std::unordered_set<std::string> seen;
    bool usedVision = false;
    // Adds a part that has a place instead of a file row. Its start is the number of parts so far,
    // so parts with the same place keep their sequence when sorted by row and start.
    auto sentinel = [&](std::string text, std::int64_t place) { parts.push_back({std::move(text), place, parts.size()}); };
    // Takes the recognised text as it is, counts it as fallback and marks the line as using it.
    auto fallBack = [&](const std::string& text, std::int64_t place) {
        sentinel(text, place);
        fallbackCharacters += unicode::graphemeCount(text);
        usedVision = true;
    };
    auto candidates = [&](const Rect& box) {
        // A box that meets no row widens the search to the rows near the whole line.
        auto near = rows(box);
        return near.empty() ? lineRows : near;
    };

    for (const WordPiece& piece : sideBound ? byOrder(pieces) : pieces) {
        // A doubtful word must match the file exactly to be taken from it. Otherwise its own text
        // is used only if something similar stands nearby, and with no row near its box it is
        // dropped.
        if (sideBound && piece.confidence < 0.4f) {
            const auto near = rows(piece.box);
            if (near.empty())
                continue;
            if (auto found = exactPiece(piece.text, near)) {
                claimedCharacters += unicode::graphemeCount(found->text);
                sentinel(std::move(found->text), kBeforeRows);
            } else if (holdsLetterOrNumber(piece.text) && hasNearMatch(piece.text, near)) {
                fallBack(piece.text, kAfterRows);
            }
            continue;
        }
        const std::string key = matchKey(piece.text);
        const std::size_t keyLength = unicode::graphemeCount(key);
        // A key of eight or more characters is handled once per line. Shorter ones may repeat, as
        // short words and numbers often do.
        if (keyLength > 7 && !seen.insert(key).second)
            continue;
        const bool arabic = containsArabicLetter(piece.text);
        if (arabic && !sideBound) {
            const auto near = arabicBox ? rows(*arabicBox) : lineRows;
            // The first Arabic piece claims the runs for the whole Arabic area of the line, so
            // later ones normally find them taken and add nothing. There is no fallback to the
            // recognised text on this path.
            for (Piece& run : claimArabicRuns(near, guide, arabicBox)) {
                claimedCharacters += unicode::graphemeCount(run.text);
                parts.push_back(std::move(run));
            }
        } else if (arabic) {
            const auto near = candidates(piece.box);
            auto found = positionalPiece(piece.text, near);
            if (!found)
                found = loosePiece(piece.text, near);
            if (found) {
                // Widening needs the real row and start, so it comes before the part is given its
                // place.
                Piece extended = extendArabic(*found);
                claimedCharacters += unicode::graphemeCount(extended.text);
                sentinel(std::move(extended.text), kBeforeRows);
            } else if (holdsLetterOrNumber(piece.text)) {
                fallBack(piece.text, kBeforeRows);
            }
        } else {
            const auto near = candidates(piece.box);
            auto found = positionalPiece(piece.text, near);
            if (!found && sideBound)
                found = loosePiece(piece.text, near);
            if (found) {
                claimedCharacters += unicode::graphemeCount(found->text);
                parts.push_back(std::move(*found));
                // Recorded under the recognised text's key, not that of the characters found,
                // because later rows look it up by their own recognised text.
                if (keyLength >= 6)
                    emitted[key].push_back(piece.box);
                continue;
            }
            // With no match left in the file, a longer text may be a second reading of words
            // already used. It is dropped if it was emitted at an overlapping place or is already
            // a part of this line.
            const bool duplicate = keyLength >= 6
                && (wasEmitted(key, piece.box)
                    || std::any_of(parts.begin(), parts.end(), [&](const Piece& p) { return matchKey(p.text) == key; }));
            if (!holdsLetterOrNumber(piece.text) || duplicate)
                continue;
            fallBack(piece.text, kAfterRows);
            if (keyLength >= 6)
                emitted[key].push_back(piece.box);
        }
    }

    // Only lines with Arabic are put into file order, by row and then by position. Other lines,
    // and all sideBound ones, keep the order in which the parts were added.
    if (!sideBound && std::any_of(parts.begin(), parts.end(), [](const Piece& p) { return containsArabicLetter(p.text); }))
        std::stable_sort(parts.begin(), parts.end(),
                         [](const Piece& a, const Piece& b) { return std::tie(a.row, a.start) < std::tie(b.row, b.start); });

    std::string text;
    const std::string* taken = nullptr;
    for (const Piece& part : parts) {
        // Drops a part equal to the one before it from six characters on: "Article" twice in a row
        // is written once, while "No" twice stays.
        if (taken && unicode::graphemeCount(part.text) >= 6 && part.text == *taken)
            continue;
        text += (taken ? " " : "") + part.text;
        taken = &part.text;
    }
    if (layout::trimmedSpaces(text).empty())
        return std::nullopt;
    // One word listed in `fullWidth` is enough to mark the whole line.
    const bool spans = std::any_of(row.begin(), row.end(), [&](const Word& w) { return fullWidth.contains(w.order); });
    return ResolvedLine{std::move(text), lineBox, usedVision, std::nullopt, layout::height(lineBox), spans, std::nullopt};
}

namespace {

// Whether every character of `piece` can be taken from the characters of `pool`, each once.
bool drawnFrom(std::span<const std::string> piece, std::string_view pool)
{
    // Counts how often each character occurs in the pool, so "aab" cannot be drawn from "ab".
    // Order does not matter.
    std::unordered_map<std::string, std::size_t> counts;
    for (const std::string_view c : unicode::graphemes(pool))
        ++counts[std::string(c)];
    for (const auto& c : piece) {
        auto found = counts.find(c);
        if (found == counts.end() || found->second == 0)
            return false;
        --found->second;
    }
    return true;
}

// Joins the characters, maps the text and cuts it again, so a mapping that changes the number of
// characters still gives one character per entry.
std::vector<std::string> mapped(std::span<const std::string> chars, std::string (*map)(std::string_view))
{
    return characters(map(std::string_view(std::accumulate(chars.begin(), chars.end(), std::string()))));
}

}  // namespace

// Adds the file's unclaimed runs to the lines nearest in height, unless the lines seem to hold
// them already. The first `leftCount` lines are one side of the page and the rest the other. Only
// line texts change: no line is added and no character is claimed, so a second call would look at
// the same runs again.
void FileTextMatcher::appendUnclaimed(std::vector<ResolvedLine>& lines, std::size_t leftCount) const
{
    const std::size_t L = lines.size();
    // On equal distance the earlier line wins. An empty range gives nothing.
    auto nearest = [&](double y, std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        std::optional<std::size_t> best;
        for (std::size_t i = from; i < to; ++i)
            if (!best || std::abs(lines[i].box.midY() - y) < std::abs(lines[*best].box.midY() - y))
                best = i;
        return best;
    };
    auto keyContains = [&](std::size_t from, std::size_t to, const std::string& key) {
        for (std::size_t i = from; i < to; ++i)
            if (matchKey(lines[i].text).find(key) != std::string::npos)
                return true;
        return false;
    };

    for (std::size_t r = 0; r < m_rowChars.size(); ++r) {
        const auto& chars = m_rowChars[r];
        // Unclaimed runs, cut where the script of their letters changes.
        std::vector<std::vector<std::string>> pieces;
        std::optional<bool> arabic;  // of the last letter of the current piece
        bool open = false;
        for (std::size_t i = 0; i < chars.size(); ++i) {
            // A claimed character ends the piece, so characters from both sides of it are not
            // joined.
            if (m_consumed[r][i]) {
                open = false;
                continue;
            }
            const std::string& c = chars[i];
            const bool letter = TextGrouping::isLetter(c);
            const bool isArabic = TextGrouping::isArabicLetter(c);
            if (!open || (letter && arabic && *arabic != isArabic)) {
                pieces.emplace_back();
                // The new piece has no script until its first letter, so numbers at its start do
                // not cause another cut.
                arabic.reset();
                open = true;
            }
            pieces.back().push_back(c);
            if (letter)
                arabic = isArabic;
        }

        const double y = (m_rowY[r].lower + m_rowY[r].upper) / 2;
        for (const auto& piece : pieces) {
            const std::size_t n = piece.size();
            const bool hasNumber = std::any_of(piece.begin(), piece.end(), [](const std::string& c) { return TextGrouping::isNumber(c); });
            // Single characters are dropped, and pieces of two or three are kept only with a
            // number in them: "a1" stays, "ab" does not.
            if (n < 2 || (n <= 3 && !hasNumber))
                continue;
            std::optional<std::size_t> target = nearest(y, 0, L);
            if (!target)
                continue;
            const std::string text = std::accumulate(piece.begin(), piece.end(), std::string());
            const std::string k = matchKey(text);
            const std::size_t keyLength = unicode::graphemeCount(k);
            // A text this long is checked on each side. Found on both, it is done; found on one,
            // it goes to the nearest line of the other side, or nowhere if that side has no lines.
            // Found on neither, it keeps the nearest line overall.
            if (keyLength >= 8) {
                const bool inLeft = keyContains(0, std::min(leftCount, L), k);
                const bool inRight = keyContains(std::min(leftCount, L), L, k);
                if (inLeft && inRight)
                    continue;
                if (inLeft)
                    target = nearest(y, std::min(leftCount, L), L);
                else if (inRight)
                    target = nearest(y, 0, std::min(leftCount, L));
                if (!target)
                    continue;
            }
            const bool hasLetter = std::any_of(piece.begin(), piece.end(), [](const std::string& c) { return TextGrouping::isLetter(c); });
            // Short pieces in capitals are skipped when the characters of all the lines together
            // could spell them, whatever the order or case. The texts are gathered anew each time,
            // so pieces added earlier count.
            if (n <= 8 && hasLetter
                && std::all_of(piece.begin(), piece.end(), [](const std::string& c) { return !TextGrouping::isLetter(c) || layout::isUppercase(c); })) {
                std::string all;
                for (const auto& line : lines)
                    all += unicode::uppercased(line.text);
                if (drawnFrom(mapped(piece, unicode::uppercased), all))
                    continue;
            }
            // Pieces of up to 20 characters are compared with the six lines nearest in height, or
            // all of them if there are fewer, since their text may have gone into a neighbouring
            // line.
            if (n <= 20) {
                std::vector<std::size_t> order(L);
                std::iota(order.begin(), order.end(), 0);
                std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                    return std::abs(lines[a].box.midY() - y) < std::abs(lines[b].box.midY() - y);
                });
                std::string nearby;
                for (std::size_t i = 0; i < std::min<std::size_t>(6, L); ++i)
                    nearby += (i ? " " : "") + lines[order[i]].text;
                // An empty key would be found in any text, so keys under two characters skip this
                // test.
                if (keyLength >= 2 && matchKey(nearby).find(k) != std::string::npos)
                    continue;
                // A looser test than the one above: the same characters in any order, ignoring
                // case, are enough to skip the piece.
                if (drawnFrom(mapped(piece, unicode::lowercased), unicode::lowercased(nearby)))
                    continue;
            }
            ResolvedLine& line = lines[*target];
            // Still needed after the nearby test, which longer pieces do not go through and whose
            // six lines may not include a target chosen on the other side.
            if (keyLength >= 2 && matchKey(line.text).find(k) != std::string::npos)
                continue;
            // Counts Arabic and other letters to see which script leads in the line, including
            // pieces added before.
            std::size_t a = 0, o = 0;
            for (const std::string_view c : unicode::graphemes(line.text)) {
                if (TextGrouping::isArabicLetter(c))
                    ++a;
                else if (TextGrouping::isLetter(c))
                    ++o;
            }
            const bool pieceArabic = std::any_of(piece.begin(), piece.end(), [](const std::string& c) { return TextGrouping::isArabicLetter(c); });
            const bool allLettersArabic = std::all_of(piece.begin(), piece.end(), [](const std::string& c) {
                return !TextGrouping::isLetter(c) || TextGrouping::isArabicLetter(c);
            });
            // A piece does not go into a line led by the other script: with 10 Arabic and 4 other
            // letters, an English piece is refused and an Arabic one taken. Equal counts accept
            // both, and pieces without letters pass either way.
            if (!pieceArabic && hasLetter && o < a)
                continue;
            if (allLettersArabic && pieceArabic && a < o)
                continue;
            // Later pieces are tested against this longer text, which keeps a repeated run from
            // being added twice to the same line when its key has two or more characters.
            line.text += " " + text;
        }
    }
}

}  // namespace quillo::convert::BilingualPage
