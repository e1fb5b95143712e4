/*
 * Holds the text and geometry helpers with which a two-column page is read. One group compares
 * text by keys, by canonical equivalence or by a common subsequence, so that recognised text and
 * file text can be matched and respaced. Another repairs lines: vocabulary() collects the words of
 * the page, mergeWrappedLines() finds lines that continue each other, and joinWrapped() decides
 * whether the words at the break are one. The rest counts, filters and measures words, lines and
 * bands. None of the functions keeps state between calls apart from the constant stop word list.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "QuilloConvert/layout/Characters.h"
#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <unordered_map>

namespace quillo::convert::BilingualPage {

namespace unicode = foundation::unicode;
using layout::characters;

namespace {

// The stroke that stretches Arabic words. respace() removes it from the text before aligning, as a
// stretched spelling would otherwise differ from the plain one.
constexpr char32_t kTatweel = 0x0640;

std::size_t characterCount(std::string_view text)
{
    return unicode::graphemeCount(text);
}

bool anyCharacter(std::string_view text, bool (*test)(std::string_view))
{
    for (const std::string_view c : unicode::graphemes(text))
        if (test(c))
            return true;
    return false;
}

std::string joined(std::span<const std::string> pieces, std::size_t from = 0)
{
    std::string out;
    for (std::size_t i = from; i < pieces.size(); ++i)
        out += pieces[i];
    return out;
}

}  // namespace

double cellHeight(const ResolvedLine& line)
{
    // The glyph height is used when it is known, that is above zero; otherwise the height of the
    // box stands in.
    return line.glyphHeight > 0 ? line.glyphHeight : layout::height(line.box);
}

double leftFraction(double columnBoundary, double contentLeft, double contentRight)
{
    // Content from 50 to 550 with the boundary at 300 gives 0.5, and a boundary at 100 gives 0.2
    // less than the floor, so 0.3. The divisor is at least 1, which covers content without width.
    return std::clamp((columnBoundary - contentLeft) / std::max(1.0, contentRight - contentLeft), 0.3, 0.7);
}

// Reduces a text to its lower-case letters and numbers, so that spacing and punctuation do not
// matter: "Art. 12-B" becomes "art12b". A text of punctuation alone gives an empty key.
std::string matchKey(std::string_view text)
{
    const std::string lowered = unicode::lowercased(text);
    std::string out;
    for (const std::string_view c : unicode::graphemes(lowered))
        if (TextGrouping::isLetter(c) || TextGrouping::isNumber(c))
            out += c;
    return out;
}

bool containsArabicLetter(std::string_view text)
{
    return anyCharacter(text, TextGrouping::isArabicLetter);
}

// Turns "2024/05/31" into "31/05/2024". Tokens that are not at least three numbers joined by
// separators come back unchanged, as does "(2024/05/31)", which starts with a bracket.
std::string reverseNumericDate(std::string_view token)
{
    if (token.empty())
        return {};
    std::vector<std::string> parts;
    std::vector<char> separators;
    std::string current;
    // Going byte by byte is sound in UTF-8, since '-' and '/' never occur inside a longer
    // sequence.
    for (const char c : token) {
        if (c == '-' || c == '/') {
            separators.push_back(c);
            if (!current.empty())
                parts.push_back(std::move(current));
            // After the move the string holds an unspecified value, so it is cleared before it is
            // filled again.
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    const auto chars = unicode::graphemes(token);
    const bool numeric = std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        const auto digits = unicode::graphemes(part);
        return std::all_of(digits.begin(), digits.end(), [](std::string_view c) { return TextGrouping::isNumber(c); });
    });
    // Two separators in a row leave an empty part; reversed, its separators
    // would no longer stand between the same numbers, so such a token is kept.
    if (parts.size() < 3 || separators.size() != parts.size() - 1 || !TextGrouping::isNumber(chars.front())
        || !TextGrouping::isNumber(chars.back()) || !numeric)
        return std::string(token);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The numbers are reversed but the separators keep their order: "31/05-2024" becomes
        // "2024/05-31".
        out += parts[parts.size() - 1 - i];
        if (i < separators.size())
            out += separators[i];
    }
    return out;
}

// Short words that stand on their own, which joinWrapped() must not glue to the word before. The
// entries are in composed form, so a lookup has to compose its word first.
const std::unordered_set<std::string>& arabicStopWords()
{
    static const std::unordered_set<std::string> words{
        "\u0641\u064A", "\u0645\u0646", "\u0627\u0646", "\u0623\u0646", "\u0644\u0627", "\u0645\u0627",
        "\u0644\u0645", "\u0644\u0646", "\u0642\u062F", "\u0627\u0648", "\u0623\u0648", "\u0647\u0648",
        "\u0647\u064A", "\u0643\u0644", "\u0644\u0649", "\u0627\u0644\u0649", "\u0639\u0644\u0649", "\u0639\u0646",
        "\u0627\u064A", "\u0623\u064A", "\u0630\u0627", "\u0628\u0646",
    };
    return words;
}

std::size_t visibleCharacterCount(std::span<const ResolvedLine> lines)
{
    std::size_t count = 0;
    for (const auto& line : lines)
        for (const std::string_view c : unicode::graphemes(line.text))
            count += TextGrouping::isWhitespace(c) ? 0 : 1;
    return count;
}

std::vector<double> leftEdges(std::span<const ResolvedLine> lines)
{
    std::vector<double> out;
    for (const auto& line : lines)
        out.push_back(line.box.minX());
    return out;
}

std::vector<double> edges(std::span<const VisionWords::Word> words, const std::function<double(const Rect&)>& measure)
{
    std::vector<double> out;
    for (const auto& word : words)
        out.push_back(measure(word.box));
    return out;
}

std::vector<VisionWords::Word> arabicWords(std::span<const VisionWords::Word> words)
{
    std::vector<VisionWords::Word> out;
    std::copy_if(words.begin(), words.end(), std::back_inserter(out),
                 [](const VisionWords::Word& w) { return containsArabicLetter(w.text); });
    return out;
}

std::vector<VisionWords::Word> wordsWithLetters(std::span<const VisionWords::Word> words)
{
    std::vector<VisionWords::Word> out;
    std::copy_if(words.begin(), words.end(), std::back_inserter(out),
                 [](const VisionWords::Word& w) { return anyCharacter(w.text, TextGrouping::isLetter); });
    return out;
}

std::vector<ExtractedChar> visibleChars(std::span<const ExtractedChar> chars)
{
    std::vector<ExtractedChar> out;
    std::copy_if(chars.begin(), chars.end(), std::back_inserter(out),
                 [](const ExtractedChar& c) { return !TextGrouping::isWhitespace(c.value); });
    return out;
}

// Only bands with lines on both sides remain. A full-width band has an empty right cell and
// therefore drops out.
std::vector<Band> pairedBands(std::span<const Band> bands)
{
    std::vector<Band> out;
    std::copy_if(bands.begin(), bands.end(), std::back_inserter(out),
                 [](const Band& b) { return !b.left.lines.empty() && !b.right.lines.empty(); });
    return out;
}

// Accepts equal sequences, one replaced element, or two neighbours swapped, as in "abcd" and
// "abdc". Insertions and deletions are refused through the length test.
bool withinOneEdit(std::span<const std::string> a, std::span<const std::string> b)
{
    if (a.size() != b.size())
        return false;
    std::vector<std::size_t> differ;
    // A third difference already settles the answer, so the search stops there.
    for (std::size_t i = 0; i < a.size() && differ.size() < 3; ++i)
        if (!unicode::canonicallyEquivalent(a[i], b[i]))
            differ.push_back(i);
    if (differ.size() <= 1)
        return true;
    if (differ.size() == 2) {
        const std::size_t p = differ[0], q = differ[1];
        return q == p + 1 && unicode::canonicallyEquivalent(a[p], b[q]) && unicode::canonicallyEquivalent(a[q], b[p]);
    }
    return false;
}

namespace {

// The characters of a text that are not white space, each as a number that
// is equal for canonically equivalent characters, with whether white space
// follows it.
struct Spaced {
    std::vector<std::string> chars;
    std::vector<int> ids;
    std::vector<bool> spaceAfter;
};

// The caller passes the same map for both texts; only then do equal numbers mean equal characters
// across them.
Spaced spaced(std::string_view text, std::unordered_map<std::string, int>& ids)
{
    Spaced out;
    for (const std::string_view c : unicode::graphemes(text)) {
        if (TextGrouping::isWhitespace(c)) {
            // White space before the first character has nothing to follow and is dropped. A run
            // of spaces sets the same flag once.
            if (!out.chars.empty())
                out.spaceAfter.back() = true;
            continue;
        }
        // NFC is a canonical form: equivalent characters share it.
        const auto [at, inserted] = ids.try_emplace(unicode::composedNFC(c), static_cast<int>(ids.size()));
        (void)inserted;
        out.chars.emplace_back(c);
        out.ids.push_back(at->second);
        out.spaceAfter.push_back(false);
    }
    return out;
}

}  // namespace

// Keeps the characters of the text but adds the spaces that the reference has between the same
// characters: "openingdate" with "opening date" becomes "opening date". If the two cannot be
// aligned well enough, the text is returned untouched, stretching strokes included.
std::string respace(std::string_view text, std::string_view reference)
{
    if (reference.empty())
        return std::string(text);
    std::u32string scalars = unicode::decodeUtf8(text);
    std::erase(scalars, kTatweel);
    const std::string withoutTatweel = unicode::encodeUtf8(scalars);
    std::unordered_map<std::string, int> ids;
    const Spaced t = spaced(withoutTatweel, ids);
    const Spaced r = spaced(reference, ids);
    const std::size_t n = t.chars.size(), m = r.chars.size();
    if (n == 0 || m == 0)
        return std::string(text);
    // The table below grows with the product of the two lengths, so long pairs are skipped.
    if ((n + 1) * (m + 1) > kRespaceCellBudget)
        return std::string(text);

    // D[i][j]: the longest common subsequence of t[i…] and r[j…].
    const std::size_t w = m + 1;
    // The extra row and column stay 0 and stand for an exhausted text. Filling runs backwards
    // because each cell needs those at i + 1 and j + 1.
    std::vector<int> D((n + 1) * w, 0);
    auto at = [&](std::size_t i, std::size_t j) -> int& { return D[i * w + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = t.ids[i] == r.ids[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    const int L = at(0, 0);
    // More than 5 characters must match, and at least 85% of the shorter text: 17 of 20 are
    // enough.
    if (!(L > 5 && L >= 0.85 * static_cast<double>(std::min(n, m))))
        return std::string(text);

    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> partner(n, kNone);
    // Follows the table from the start and notes for each matched character its place in the
    // reference. Both indices only move forward, so the partners rise strictly, which the loop
    // over k below relies on.
    for (std::size_t i = 0, j = 0; i < n && j < m;) {
        if (t.ids[i] == r.ids[j]) {
            partner[i] = j;
            ++i;
            ++j;
        } else if (at(i + 1, j) < at(i, j + 1)) {
            ++j;
        } else {
            ++i;
        }
    }
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += t.chars[i];
        if (i + 1 == n)
            break;
        bool space = t.spaceAfter[i];
        // Spaces already in the text stay. A new one needs partners on both sides of the position,
        // and the search covers reference characters skipped between them, so a space beside a
        // misread character is still found.
        if (!space && partner[i] != kNone && partner[i + 1] != kNone)
            for (std::size_t k = partner[i]; k < partner[i + 1] && !space; ++k)
                space = r.spaceAfter[k];
        if (space)
            out += ' ';
    }
    return out;
}

std::unordered_set<std::string> vocabulary(std::span<const ResolvedLine> lines)
{
    std::unordered_set<std::string> out;
    for (const auto& line : lines) {
        for (const auto& word : layout::spaceSeparatedWords(line.text)) {
            // Held in composed form, so that lookups compare canonically.
            std::string key = unicode::composedNFC(unicode::lowercased(layout::trimmedPunctuation(word)));
            // Words of one or two characters are left out, as they would confirm joins by chance.
            if (characterCount(key) > 2)
                out.insert(std::move(key));
        }
    }
    return out;
}

// Joins "the agree" and "ment of" into "the agreement of" when "agreement" is in the vocabulary;
// otherwise the texts are joined with a space.
std::string joinWrapped(std::string_view upper, std::string_view lower, const std::unordered_set<std::string>& vocabulary)
{
    // mergeWrappedLines() compares the result with this exact form to tell whether a word was
    // mended, so the two must stay alike.
    const std::string plain = std::string(upper) + " " + std::string(lower);
    const auto upperWords = layout::spaceSeparatedWords(upper);
    const auto lowerWords = layout::spaceSeparatedWords(lower);
    if (upperWords.empty() || lowerWords.empty())
        return plain;
    const auto A = characters(upperWords.back());
    const auto B = characters(lowerWords.front());
    // A break next to a hyphen, digit or full stop is not treated as a broken word.
    if (!TextGrouping::isLetter(A.back()) || !TextGrouping::isLetter(B.front()))
        return plain;

    const std::string key = unicode::lowercased(layout::trimmedPunctuation(upperWords.back()));
    std::optional<std::size_t> k;
    if (characterCount(key) >= 2) {
        // Tries the longest beginning of the lower word first, up to 12 characters, so the longest
        // known word wins.
        for (std::size_t n = std::min<std::size_t>(B.size(), 12); n >= 1 && !k; --n) {
            std::string prefix;
            for (std::size_t i = 0; i < n; ++i)
                prefix += B[i];
            const std::string piece = unicode::lowercased(layout::trimmedPunctuation(prefix));
            // The count differs from n when trimming removed punctuation, which rules out a
            // beginning that includes it.
            if (characterCount(piece) == n && vocabulary.contains(unicode::composedNFC(key + piece)))
                k = n;
        }
    }
    // Without support from the vocabulary, an Arabic remnant of one or two letters is still
    // attached, unless it is a word of its own.
    if (!k && TextGrouping::isArabicLetter(A.back()) && TextGrouping::isArabicLetter(B.front()) && B.size() <= 2
        && !arabicStopWords().contains(unicode::composedNFC(lowerWords.front())))
        k = B.size();
    if (!k)
        return plain;

    // The rest of the lower text after its first word (leading spaces included).
    const std::size_t wordStart = lower.find_first_not_of(' ');
    const std::string rest = layout::trimmedSpaces(lower.substr(wordStart + lowerWords.front().size()));
    std::string out(upper);
    out += joined(std::span(B).first(*k));
    if (*k < B.size())
        out += " " + joined(B, *k);
    if (!rest.empty())
        out += " " + rest;
    return out;
}

// Joins lines that continue each other within one column; they must come from top to bottom. For
// right-to-left text the start edge is on the right and the end edge on the left.
std::vector<ResolvedLine> mergeWrappedLines(std::span<const ResolvedLine> lines,
                                            const std::unordered_set<std::string>& vocabulary, bool rightToLeft)
{
    std::vector<ResolvedLine> out;
    if (lines.size() < 2)
        return {lines.begin(), lines.end()};
    const std::size_t n = lines.size();
    std::vector<double> minXs, maxXs, heights;
    for (const auto& line : lines) {
        minXs.push_back(line.box.minX());
        maxXs.push_back(line.box.maxX());
        heights.push_back(layout::height(line.box));
    }
    std::sort(minXs.begin(), minXs.end());
    std::sort(maxXs.begin(), maxXs.end());
    std::sort(heights.begin(), heights.end());
    // Quartiles keep a few short or indented lines from moving the edges. With 8 lines the left
    // edge is the third smallest and the right edge the seventh. The tolerance is 25 for a median
    // height of 10 and never below 12.
    const double endEdge = rightToLeft ? minXs[n / 4] : maxXs[3 * n / 4];
    const double startEdge = rightToLeft ? maxXs[3 * n / 4] : minXs[n / 4];
    const double tolerance = std::max(12.0, 2.5 * heights[n / 2]);

    ResolvedLine merged = lines[0];
    const ResolvedLine* prev = &lines[0];
    for (std::size_t i = 1; i < n; ++i) {
        const ResolvedLine& next = lines[i];
        // A line wraps only if it runs to the end edge and the next begins at the start edge; a
        // short last line therefore ends its paragraph.
        const bool reachesEdges = rightToLeft
            ? prev->box.minX() <= endEdge + tolerance && next.box.maxX() >= startEdge - tolerance
            : prev->box.maxX() >= endEdge - tolerance && next.box.minX() <= startEdge + tolerance;
        // Measured from the line directly above, not from the merged box, whose midpoint shifts as
        // it grows. For a height of 10 the drop must stay under 22.
        const double drop = prev->box.midY() - next.box.midY();
        const bool follows = reachesEdges && next.box.midY() < prev->box.midY()
            && drop < 2.2 * layout::height(prev->box) && next.isFullWidth == merged.isFullWidth;
        bool merge = false;
        std::string joinedText;
        if (follows) {
            joinedText = joinWrapped(merged.text, next.text, vocabulary);
            const bool mended = joinedText != merged.text + " " + next.text;
            const auto nextChars = characters(next.text);
            // A mended word or a single leftover word is proof enough. Otherwise a capital at the
            // start of a left-to-right line marks a new entry: "Within thirty days" stays apart,
            // "within thirty days" is merged.
            if (mended || layout::spaceSeparatedWords(next.text).size() < 2)
                merge = true;
            else if (!rightToLeft)
                merge = nextChars.empty() || !layout::isUppercase(nextChars.front());
            else
                merge = std::any_of(nextChars.begin(), nextChars.end(), [](const std::string& c) {
                    return TextGrouping::isArabicLetter(c) || layout::isLowercase(c);
                });
        }
        if (!merge) {
            out.push_back(std::move(merged));
            merged = next;
            prev = &next;
            continue;
        }
        merged.text = std::move(joinedText);
        // Text, box and the recognition flag are combined; the other fields keep the values of the
        // first line.
        merged.box = merged.box.unionWith(next.box);
        merged.usedVisionText = merged.usedVisionText || next.usedVisionText;
        prev = &next;
    }
    // The line still being built has not been stored yet, so it is added after the loop.
    out.push_back(std::move(merged));
    return out;
}

// Reverses numeric dates only in texts with an Arabic letter. Splitting at each single space and
// writing it back keeps runs of spaces as they were.
std::string reorderArabicDates(std::string_view text)
{
    if (!containsArabicLetter(text))
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(' ', start);
        out += reverseNumericDate(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        out += ' ';
        start = end + 1;
    }
    return out;
}

std::optional<std::string> colourHex(const Rect& box, std::span<const ColourSpot> spots)
{
    // The box is widened by 3 so that spots just outside it count as well. The first spot that
    // fits wins, so the order of the spots matters.
    const Rect reach = layout::grown(box, 3);
    for (const auto& spot : spots)
        if (layout::holds(reach, spot.point))
            return spot.hex;
    return std::nullopt;
}

}  // namespace quillo::convert::BilingualPage
