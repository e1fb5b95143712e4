/*
 * Decides whether a page is set in two columns, Latin on the left and Arabic on the right, and if
 * so builds its bands. The work is a chain of gates, cheapest first: script counts, recognised
 * words, a column boundary, then tests for text that runs across that boundary. Words that pass
 * are split into columns and rows, matched with the characters of the file, merged where lines
 * wrap and paired into bands. Any gate that fails returns nullopt, with the reason given through
 * debug(). Later gates check the result itself: how much text was carried over, how much came from
 * recognition and how many bands have both sides.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Formatting.h"
#include "QuilloConvert/layout/Measures.h"
#include "QuilloConvert/layout/PageImage.h"

#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <unordered_map>

namespace quillo::convert::BilingualPage {

namespace unicode = foundation::unicode;
using Word = VisionWords::Word;
using layout::integer;

namespace {

void debug(const std::string& text)
{
    // Printing depends on the setting, but callers build their message either way.
    if (diagnostics::isSet("QUILLO_BILINGUAL_DEBUG"))
        diagnostics::print("  [bilingual] " + text + "\n");
}

bool countsAsArabic(char32_t c)
{
    return unicode::isInArabicBlocks(c);
}

bool countsAsLatin(char32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00C0 && c <= 0x024F);
}

bool holdsLetter(std::string_view text)
{
    for (const std::string_view c : unicode::graphemes(text))
        if (TextGrouping::isLetter(c))
            return true;
    return false;
}

// The pointers refer to the row given to split(), so that row has to outlive them.
struct Parts {
    std::vector<const Word*> left, right;
};

// The midpoint of a word decides its side, and a midpoint exactly on x counts as left.
Parts split(std::span<const Word> row, double x)
{
    Parts out;
    for (const Word& w : row)
        (w.box.midX() <= x ? out.left : out.right).push_back(&w);
    return out;
}

// Reads front() first, so the list must not be empty; callers test both sides of the row before
// calling. The same holds for smallestMinX().
double largestMaxX(std::span<const Word* const> words)
{
    double out = words.front()->box.maxX();
    for (const Word* w : words)
        out = std::max(out, w->box.maxX());
    return out;
}

double smallestMinX(std::span<const Word* const> words)
{
    double out = words.front()->box.minX();
    for (const Word* w : words)
        out = std::min(out, w->box.minX());
    return out;
}

}  // namespace

std::optional<Layout> layout(const ExtractedPage& original, const PageImage& image)
{
    // Everything below reads the normalised copy, so character counts, matching and colours all
    // rest on the same text.
    const ExtractedPage page = ArabicText::normalisePage(original);
    const double pageWidth = page.size.width;

    std::size_t latin = 0, arabic = 0;
    for (const ExtractedChar& c : page.chars) {
        if (TextGrouping::isWhitespace(c.value))
            continue;
        // Only the first code point of a character is classed, so marks that follow a letter do
        // not add to the counts.
        const auto scalar = unicode::firstCodePoint(c.value);
        if (!scalar)
            continue;
        if (countsAsArabic(*scalar))
            ++arabic;
        else if (countsAsLatin(*scalar))
            ++latin;
    }
    const auto total = static_cast<double>(latin + arabic);
    // 400 Latin and 60 Arabic characters fail, as 60 / 460 is about 0.13. The test of the total
    // comes first and keeps an empty page from dividing by zero.
    if (!(total > 300 && static_cast<double>(latin) / total > 0.15 && static_cast<double>(arabic) / total > 0.15)) {
        debug("script gate: latin " + std::to_string(latin) + " arabic " + std::to_string(arabic));
        return std::nullopt;
    }

    std::optional<std::vector<Word>> recognised;
    try {
        recognised = image.words();
    } catch (const std::exception&) {
        // A recognition that cannot run counts as one that read too little.
    }
    if (!recognised || recognised->size() <= 30) {
        debug("vision gate");
        return std::nullopt;
    }
    std::vector<Word> words = std::move(*recognised);

    std::vector<Rect> artwork;
    // Images of 24 or less in either direction are not treated as artwork, so words near small
    // ones stay.
    for (const Rect& r : page.images)
        if (layout::width(r) > 24 && layout::height(r) > 24)
            artwork.push_back(r);
    if (!artwork.empty()) {
        const std::size_t before = words.size();
        // Done before the boundary is sought, so that the dropped words affect neither it nor any
        // later count.
        std::erase_if(words, [&](const Word& w) { return isArtworkOnlyWord(w, artwork, page); });
        debug("dropped " + std::to_string(before - words.size()) + " words inside artwork");
    }
    debug("vision words: " + std::to_string(words.size()));

    const std::optional<double> boundary = columnBoundary(words, pageWidth);
    if (!boundary) {
        debug("no column boundary");
        return std::nullopt;
    }
    const double x = *boundary;
    debug("boundary x=" + integer(x));

    // A word straddles when it reaches more than 4 past the boundary on both sides. Of 200 words,
    // 10 such are tolerated and 11 refuse the page.
    const auto straddling = static_cast<std::size_t>(std::count_if(
        words.begin(), words.end(), [&](const Word& w) { return w.box.minX() < x - 4 && w.box.maxX() > x + 4; }));
    if (static_cast<double>(straddling) > 0.05 * static_cast<double>(words.size())) {
        debug("straddling words " + std::to_string(straddling) + " of " + std::to_string(words.size())
              + " \u2014 full-width lines, not columns");
        return std::nullopt;
    }

    const auto allRows = rows(words);
    std::vector<double> crossingGaps;
    std::vector<std::size_t> switches;
    for (const auto& row : allRows) {
        const Parts parts = split(row, x);
        // Only rows with words on both sides have a gap to measure. Rows whose two halves touch or
        // overlap are left out of the median.
        if (!parts.left.empty() && !parts.right.empty()) {
            const double L = largestMaxX(parts.left), R = smallestMinX(parts.right);
            if (L < R)
                crossingGaps.push_back(R - L);
        }
        if (row.size() >= 3) {
            std::size_t changes = 0;
            std::optional<bool> previous;
            for (const Word& w : row) {
                // Numbers and punctuation neither count as a change nor reset the previous script.
                // A row of Latin, number, Latin, Arabic has one change; Latin, Arabic, Latin,
                // Arabic has three and counts as woven.
                if (!holdsLetter(w.text))
                    continue;
                const bool isArabic = containsArabicLetter(w.text);
                if (previous && *previous != isArabic)
                    ++changes;
                previous = isArabic;
            }
            switches.push_back(changes);
        }
    }
    // With five rows or fewer the share would say too little, so the test is skipped. Of ten rows,
    // one may be woven and two refuse the page.
    if (switches.size() > 5) {
        const auto woven = static_cast<std::size_t>(std::count_if(switches.begin(), switches.end(), [](std::size_t s) { return s > 2; }));
        const std::string counts = std::to_string(woven) + "/" + std::to_string(switches.size());
        if (static_cast<double>(woven) / static_cast<double>(switches.size()) > 0.1) {
            debug("woven lines " + counts + " \u2014 interleaved form, not columns");
            return std::nullopt;
        }
        debug("woven lines " + counts);
    }
    if (crossingGaps.size() >= 4) {
        std::vector<double> sorted = crossingGaps;
        std::sort(sorted.begin(), sorted.end());
        // For an even count this takes the upper of the two middle values. On a page 600 wide a
        // median below 15 is read as ordinary word spacing, not as a gutter.
        const double g = sorted[sorted.size() / 2];
        if (g < 0.025 * pageWidth) {
            debug("median crossing gap " + integer(g) + "pt \u2014 sentences flow through, not columns");
            return std::nullopt;
        }
        debug("median crossing gap " + integer(g) + "pt over " + std::to_string(sorted.size()) + " lines");
    }

    std::size_t arabicWordCount = 0, latinWordCount = 0, arabicLeft = 0, latinRight = 0;
    for (const Word& w : words) {
        // One Arabic letter is enough to make a word Arabic, so mixed words count there and not as
        // Latin.
        if (containsArabicLetter(w.text)) {
            ++arabicWordCount;
            arabicLeft += w.box.midX() <= x ? 1 : 0;
        } else if (holdsLetter(w.text)) {
            ++latinWordCount;
            latinRight += w.box.midX() > x ? 1 : 0;
        }
    }
    // Only Arabic words left of the boundary can refuse the page. Latin words on the right are
    // merely reported, and with fewer than ten Arabic words there is no test.
    if (arabicWordCount >= 10) {
        const double ratio = static_cast<double>(arabicLeft) / static_cast<double>(arabicWordCount);
        if (ratio > 0.1) {
            debug("arabic astray: " + std::to_string(arabicLeft) + " of " + std::to_string(arabicWordCount)
                  + " left of boundary");
            return std::nullopt;
        }
        debug("arabic astray " + layout::fixed(ratio, 2) + ", latin right " + std::to_string(latinRight) + "/"
              + std::to_string(latinWordCount));
    }

    // Maps the order of a word to the column its whole row belongs to, true meaning right. It
    // holds only words of rows taken as full width.
    std::unordered_map<std::int64_t, bool> fullWidth;
    for (const auto& row : allRows) {
        const Parts parts = split(row, x);
        // A distance below 24, negative ones included, means that the row has no gutter at the
        // boundary.
        if (parts.left.empty() || parts.right.empty() || !(smallestMinX(parts.right) - largestMaxX(parts.left) < 24))
            continue;
        const auto lettered = wordsWithLetters(row);
        const auto arabicOnes = arabicWords(lettered);
        // A row of one script is a single line running across. If it mixes scripts, it stays split
        // at the boundary, as it may be two cells standing close together. A row without letters
        // has no Arabic words either and goes left.
        if (arabicOnes.empty() || arabicOnes.size() == lettered.size())
            for (const Word& w : row)
                fullWidth[w.order] = !arabicOnes.empty();
    }
    std::vector<Word> leftWords, rightWords;
    for (const Word& w : words) {
        const auto found = fullWidth.find(w.order);
        // Full-width rows go whole to the side of their script; cutting them at the midpoint would
        // break one sentence into two columns.
        const bool right = found != fullWidth.end() ? found->second : w.box.midX() > x;
        (right ? rightWords : leftWords).push_back(w);
    }
    if (leftWords.size() < 10 || rightWords.size() < 10) {
        debug("column sizes: " + std::to_string(leftWords.size()) + "/" + std::to_string(rightWords.size()));
        return std::nullopt;
    }
    const auto leftRows = rows(leftWords), rightRows = rows(rightWords);
    if (leftRows.size() < 4 || rightRows.size() < 4) {
        debug("line counts: " + std::to_string(leftRows.size()) + "/" + std::to_string(rightRows.size()));
        return std::nullopt;
    }

    FileTextMatcher matcher(TextGrouping::lines(page.chars));
    std::unordered_set<std::int64_t> fullWidthOrders;
    for (const auto& [order, isRight] : fullWidth)
        fullWidthOrders.insert(order);
    // The left column is resolved first, and leftCount marks where the right one begins in the
    // shared list. The same matcher serves both, so its character totals cover the page, while
    // emitted is emptied in between.
    std::vector<ResolvedLine> all = matcher.resolveLines(leftRows, fullWidthOrders);
    const std::size_t leftCount = all.size();
    matcher.emitted.clear();
    for (auto& line : matcher.resolveLines(rightRows, fullWidthOrders))
        all.push_back(std::move(line));
    matcher.appendUnclaimed(all, leftCount);
    // leftCount was fixed before appendUnclaimed(), so lines added at the end of the list fall to
    // the right column.
    std::vector<ResolvedLine> leftLines(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(leftCount));
    std::vector<ResolvedLine> rightLines(all.begin() + static_cast<std::ptrdiff_t>(leftCount), all.end());

    // Built from both columns before merging, so a word broken in one place can be recognised from
    // a whole occurrence elsewhere.
    const auto known = vocabulary(all);
    leftLines = mergeWrappedLines(leftLines, known, false);
    rightLines = mergeWrappedLines(rightLines, known, true);

    const auto lefts = leftEdges(leftLines);
    const double c = lefts.empty() ? 0 : *std::min_element(lefts.begin(), lefts.end());
    for (ResolvedLine& line : leftLines) {
        line.text = reorderArabicDates(line.text);
        line.colourHex = colourHex(line.box, page.colourSpots);
        // With the leftmost edge c at 50 and the boundary at 300, a line starting beyond 175 is
        // set to the right. Full-width lines are exempt, as bands() works out their alignment
        // itself.
        if (!line.isFullWidth && line.box.minX() - c > 0.5 * (x - c))
            line.align = "right";
    }
    for (ResolvedLine& line : rightLines) {
        line.text = reorderArabicDates(line.text);
        line.colourHex = colourHex(line.box, page.colourSpots);
    }

    const std::size_t fileCount = visibleChars(page.chars).size();
    std::vector<ResolvedLine> finished = leftLines;
    finished.insert(finished.end(), rightLines.begin(), rightLines.end());
    const std::size_t carried = visibleCharacterCount(finished);
    // Guards against losing text: at least nine tenths of the visible characters in the file must
    // have reached the lines.
    if (static_cast<double>(carried) < 0.9 * static_cast<double>(fileCount)) {
        debug("carried " + std::to_string(carried) + " of " + std::to_string(fileCount));
        return std::nullopt;
    }
    const auto sum = static_cast<double>(matcher.claimedCharacters + matcher.fallbackCharacters);
    // 780 claimed and 220 fallback characters give 0.22, which still passes. Without any
    // characters the share is 0 and nothing is divided.
    const double share = sum < 1 ? 0 : static_cast<double>(matcher.fallbackCharacters) / sum;
    if (share > 0.22) {
        debug("vision fallback " + integer(100 * share) + "% of characters \u2014 file unmatched");
        return std::nullopt;
    }
    debug("vision fallback " + integer(100 * share) + "% of characters");

    std::vector<Band> result = bands(leftLines, rightLines, pageWidth);
    if (result.size() < 3) {
        debug("bands: " + std::to_string(result.size()));
        return std::nullopt;
    }
    setGapsBelow(result);
    const std::size_t paired = pairedBands(result).size();
    // Both conditions must hold: 8 bands need 5 pairs, and 12 bands need 6. Full-width bands
    // enlarge the total but never count as paired.
    if (!(paired >= 5 && static_cast<double>(paired) >= 0.5 * static_cast<double>(result.size()))) {
        debug("paired bands " + std::to_string(paired) + " of " + std::to_string(result.size()) + " \u2014 not side-by-side");
        return std::nullopt;
    }

    // The extent comes from the recognised words left after the artwork filter, not from the
    // merged lines.
    double contentLeft = 0, contentRight = pageWidth;
    if (!words.empty()) {
        contentLeft = words.front().box.minX();
        contentRight = words.front().box.maxX();
        for (const Word& w : words) {
            contentLeft = std::min(contentLeft, w.box.minX());
            contentRight = std::max(contentRight, w.box.maxX());
        }
    }
    return Layout{std::move(result), leftFraction(x, contentLeft, contentRight), contentLeft, contentRight, x};
}

}  // namespace quillo::convert::BilingualPage
