/*
 * Turns a page's loose characters into lines and words from their boxes and character classes.
 * Characters are first sorted by height against the median, so that text, small marks and outsized
 * letters are placed in separate passes; each line is then cut where a gap or space is wide by
 * that line's own measure. Lines are built as indices into the input, which lets a finished line
 * return to input order. Nothing is kept between calls. Script runs and line-break repair work on
 * finished words and lines, and the caller decides when to run them.
 */
#include "QuilloConvert/layout/TextGrouping.h"

#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace quillo::convert {

namespace unicode = foundation::unicode;

Rect TextWord::box() const
{
    if (chars.empty())
        return {};
    Rect box = chars.front().box.standardized();
    for (const auto& c : chars)
        box = box.unionWith(c.box);
    return box;
}

std::string TextWord::text() const
{
    std::string out;
    for (const auto& c : chars)
        out += c.value;
    return out;
}

Rect TextLine::box() const
{
    if (words.empty())
        return {};
    Rect box = words.front().box();
    for (const auto& w : words)
        box = box.unionWith(w.box());
    return box;
}

std::string TextLine::text() const
{
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i)
            out += ' ';
        out += words[i].text();
    }
    return out;
}

double TextLine::medianCharHeight() const
{
    std::vector<double> heights;
    for (const auto& w : words)
        for (const auto& c : w.chars)
            if (layout::height(c.box) > 0)
                heights.push_back(layout::height(c.box));
    if (auto m = TextGrouping::median(std::move(heights)))
        return *m;
    return layout::height(box());
}

namespace TextGrouping {

namespace {

using layout::height;
using layout::width;

bool hasLetterOrNumber(std::span<const std::size_t> line, std::span<const ExtractedChar> chars)
{
    return std::any_of(line.begin(), line.end(),
                       [&](std::size_t i) { return isLetter(chars[i].value) || isNumber(chars[i].value); });
}

}  // namespace

// Taken by value because it is sorted in place. An even count gives the mean of the two middle
// values: 1, 2, 3 and 10 give 2.5.
std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Rect unionBox(std::span<const Rect> rects)
{
    if (rects.empty())
        return {};
    Rect box = rects.front().standardized();
    for (const Rect& r : rects)
        box = box.unionWith(r);
    return box;
}

bool isArabicLetter(std::string_view character)
{
    const auto c = unicode::firstCodePoint(character);
    if (!c)
        return false;
    return unicode::isArabicLetterOrPresentationForm(*c);
}

bool isLetter(std::string_view character)
{
    const auto c = unicode::firstCodePoint(character);
    return c && unicode::isAlphabetic(*c);
}

bool isNumber(std::string_view character)
{
    const auto c = unicode::firstCodePoint(character);
    return c && unicode::isNumeric(*c);
}

bool isWhitespace(std::string_view character)
{
    const auto c = unicode::firstCodePoint(character);
    return c && unicode::isWhiteSpace(*c);
}

// The order of the passes matters: characters of text height found the lines, small marks join the
// nearest one, lines of marks alone are merged away, and outsized letters come last, when the
// lines they may stand beside are complete.
std::vector<std::vector<ExtractedChar>> lines(std::span<const ExtractedChar> chars)
{
    if (chars.empty())
        return {};
    std::vector<double> positive;
    for (const auto& c : chars)
        if (height(c.box) > 0)
            positive.push_back(height(c.box));
    const std::optional<double> M = median(std::move(positive));
    const double m = M.value_or(0);
    // With a median height of 10, characters below 3.5 count as small and those above 25 as
    // outsized.
    const double threshold = M && 0.35 * *M > 0.5 ? 0.35 * *M : 0.5;

    // Characters more than 2.5 times the median height (a dropped capital,
    // a title far larger than the text) would bridge the lines beside them:
    // they are grouped among themselves.
    std::vector<std::size_t> tall, small, outsized;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const double h = height(chars[i].box);
        (M && h > 2.5 * *M ? outsized : h >= threshold ? tall : small).push_back(i);
    }
    // The first pass needs characters to found lines on. When every height is zero, all of them
    // land in `small` and are taken as text here.
    if (tall.empty())
        std::swap(tall, small);
    if (tall.empty())
        std::swap(tall, outsized);

    // Lines as indices into `chars`, in creation order, with their unions.
    using Groups = std::vector<std::vector<std::size_t>>;
    Groups groups, outsizedGroups;
    std::vector<Rect> unions, outsizedUnions;
    auto startLine = [&](std::size_t i) {
        groups.push_back({i});
        unions.push_back(chars[i].box.standardized());
    };
    auto addTo = [&](std::size_t line, std::size_t i) {
        groups[line].push_back(i);
        unions[line] = unions[line].unionWith(chars[i].box);
    };

    // The characters from the top down, each joining the line of the one
    // before when the two stand on one line.
    auto groupInto = [&](std::vector<std::size_t> order, Groups& into, std::vector<Rect>& intoUnions) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return chars[a].box.midY() > chars[b].box.midY(); });
        const std::size_t first = into.size();
        for (const std::size_t i : order) {
            bool same = false;
            if (into.size() > first) {
                // The comparison is with the last character placed, not with the whole line, so a
                // line that drifts gradually up or down still holds together.
                const Rect& a = chars[into.back().back()].box;
                const Rect& b = chars[i].box;
                const double H = std::max(height(a), height(b)), h = std::min(height(a), height(b));
                const double dy = std::abs(a.midY() - b.midY());
                // A character this much shorter than the other says little by its overlap, so the
                // distance of the middles decides: up to 7 when the taller one is 10.
                if (H > 0 && h < 0.3 * H) {
                    same = dy <= 0.7 * H;
                } else if (!(h > 0)) {
                    same = dy <= 1;
                } else {
                    // Half of the shorter character must overlap the taller: heights 10 and 8
                    // sharing 5 give 0.625 and join, sharing 3 give 0.375 and part.
                    const double overlap = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
                    same = overlap > 0 && overlap / h >= 0.5;
                }
            }
            if (same) {
                into.back().push_back(i);
                intoUnions.back() = intoUnions.back().unionWith(chars[i].box);
            } else {
                into.push_back({i});
                intoUnions.push_back(chars[i].box.standardized());
            }
        }
    };
    groupInto(tall, groups, unions);
    groupInto(outsized, outsizedGroups, outsizedUnions);

    // A small mark goes to the line with the nearest middle, as it can be in reach of two. The
    // reach is three quarters of the line's height or of the median, whichever is larger, so a
    // thin line still attracts its marks. A mark with no line in reach founds one that later marks
    // may join.
    for (const std::size_t i : small) {
        std::optional<std::size_t> candidate;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t l = 0; l < groups.size(); ++l) {
            const double d = std::abs(unions[l].midY() - chars[i].box.midY());
            if (d < best && d <= std::max(0.75 * height(unions[l]), 0.75 * m)) {
                best = d;
                candidate = l;
            }
        }
        if (candidate)
            addTo(*candidate, i);
        else
            startLine(i);
    }

    // Lines without a letter or number are folded into the nearest line in reach, which is 12 when
    // both its height and the median are 10. The last remaining line is kept whatever it holds.
    // After a merge `l` stays put, because erasing moves the next line into its place.
    for (std::size_t l = 0; l < groups.size() && groups.size() >= 2;) {
        if (hasLetterOrNumber(groups[l], chars)) {
            ++l;
            continue;
        }
        std::optional<std::size_t> candidate;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t o = 0; o < groups.size(); ++o) {
            if (o == l)
                continue;
            const double d = std::abs(unions[l].midY() - unions[o].midY());
            if (d < best && d <= 1.2 * std::max(height(unions[o]), m)) {
                best = d;
                candidate = o;
            }
        }
        if (!candidate) {
            ++l;
            continue;
        }
        // The characters move before the erase, which would shift the candidate's index if it
        // comes after `l`.
        for (const std::size_t i : groups[l])
            addTo(*candidate, i);
        groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(l));
        unions.erase(unions.begin() + static_cast<std::ptrdiff_t>(l));
    }

    // A lone outsized letter (a dropped capital) begins the top line of
    // those that stand beside it, starting within two median heights right
    // of it, across its height; the line keeps its own place among the
    // others. Any other group of outsized characters is a line.
    for (std::size_t o = 0; o < outsizedGroups.size(); ++o) {
        const Rect cap = outsizedUnions[o];
        std::optional<std::size_t> beside;
        if (outsizedGroups[o].size() == 1 && isLetter(chars[outsizedGroups[o].front()].value))
            for (std::size_t l = 0; l < groups.size(); ++l) {
                const Rect& line = unions[l];
                // With a median of 10 and a letter ending at x = 100, the line may begin anywhere
                // from just above 95 up to 120. Of several such lines the one with the highest
                // middle wins.
                const double after = line.minX() - cap.maxX();
                const bool across = line.minY() < cap.maxY() && line.maxY() > cap.minY();
                if (after > -0.5 * m && after <= 2 * m && across && (!beside || line.midY() > unions[*beside].midY()))
                    beside = l;
            }
        if (beside) {
            // The union is left as it was: with the tall letter in it the line's middle could
            // drop, and the line would be sorted below its neighbours.
            groups[*beside].push_back(outsizedGroups[o].front());
        } else {
            groups.push_back(std::move(outsizedGroups[o]));
            unions.push_back(cap);
        }
    }

    std::vector<std::size_t> order(groups.size());
    for (std::size_t l = 0; l < order.size(); ++l)
        order[l] = l;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return unions[a].midY() > unions[b].midY(); });
    std::vector<std::vector<ExtractedChar>> out;
    out.reserve(groups.size());
    for (const std::size_t l : order) {
        auto& group = groups[l];
        // Ascending indices are input order, so this undoes the top-down order of the passes and
        // puts a dropped capital where the text has it.
        std::sort(group.begin(), group.end());
        auto& line = out.emplace_back();
        line.reserve(group.size());
        for (const std::size_t i : group)
            line.push_back(chars[i]);
    }
    return out;
}

// Measured both ways, so text running leftwards gives real gaps: a character at 50 to 60 followed
// by one at 38 to 46 has forward -22 and backward 4, and yields 4. Overlapping characters yield 0.
// Entry k lies between characters k and k + 1, and the callers index by that.
std::vector<double> gaps(std::span<const ExtractedChar> chars)
{
    std::vector<double> out;
    for (std::size_t i = 1; i < chars.size(); ++i) {
        const Rect& p = chars[i - 1].box;
        const Rect& n = chars[i].box;
        const double forward = n.minX() - p.maxX(), backward = p.minX() - n.maxX();
        out.push_back(forward > 0 ? forward : (backward > 0 ? backward : 0));
    }
    return out;
}

namespace {

// The largest step between neighbours of the ascending values (the first on
// equal steps): its size and the index of the value just above it.
struct Jump {
    double size = 0;
    std::size_t above = 0;
};
// Fewer than two values leave `above` at 0, and the callers read the entry before it, so they
// first make sure of at least four.
Jump largestJump(std::span<const double> sorted)
{
    Jump jump;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const double step = sorted[i] - sorted[i - 1];
        if (i == 1 || step > jump.size)
            jump = {step, i};
    }
    return jump;
}

// Of the line's median character height: the narrowest space that still
// parts words, whatever the line's other spaces.
constexpr double kNarrowestWordSpace = 0.15;

// The width below which a space is only a narrow space inside a word; 0 when
// the line's spaces do not fall into two clear groups.
double spaceThreshold(std::span<const ExtractedChar> chars)
{
    std::vector<double> widths;
    for (const auto& c : chars)
        if (isWhitespace(c.value) && width(c.box) > 0)
            widths.push_back(width(c.box));
    if (widths.size() < 4)
        return 0;
    std::sort(widths.begin(), widths.end());
    const Jump jump = largestJump(widths);
    const double midpoint = (widths[jump.above - 1] + widths[jump.above]) / 2;
    const std::size_t below = static_cast<std::size_t>(
        std::count_if(widths.begin(), widths.end(), [&](double w) { return w < midpoint; }));
    const std::size_t above = static_cast<std::size_t>(
        std::count_if(widths.begin(), widths.end(), [&](double w) { return w > midpoint; }));
    // Widths of 1, 1.2, 3 and 3.2 jump by 1.8, with two on each side, and 1.8 exceeds 0.35 of the
    // range of 2.2, so the threshold is 2.1. A single odd space is no group and gives 0.
    const bool clear = below >= 2 && above >= 2 && jump.size > 0.35 * (widths.back() - widths.front())
        && jump.size > 0.5;
    return clear ? midpoint : 0;
}

}  // namespace

double wordGapThreshold(std::span<const double> gapValues, std::span<const ExtractedChar> chars, bool arabicOnly,
                        double base, double scale)
{
    if (!(scale > 0))
        return base;
    std::vector<double> kept;
    for (std::size_t k = 0; k < gapValues.size(); ++k) {
        // Touching and overlapping characters are left out, as the step from their zeros to the
        // first real gap could pass for the largest jump.
        if (!(gapValues[k] > 0.01))
            continue;
        if (arabicOnly
            && !(k + 1 < chars.size() && isArabicLetter(chars[k].value) && isArabicLetter(chars[k + 1].value)))
            continue;
        kept.push_back(gapValues[k]);
    }
    if (kept.size() < 4)
        return base;
    std::sort(kept.begin(), kept.end());
    const Jump jump = largestJump(kept);
    const double midpoint = (kept[jump.above - 1] + kept[jump.above]) / 2;
    // Word gaps narrower than `base` but far wider than every gap inside a
    // word (glyphs placed one by one, without drawn spaces) part words too.
    const double lower = kept[jump.above - 1], upper = kept[jump.above];
    // With scale 10 and base 2.2, gaps of 0.1, 0.1, 1.5 and 1.6 qualify: two lie above the jump,
    // and 1.5 is at least 0.6 and at least 2.5 times 0.2, so the threshold becomes 0.8. The floor
    // under `lower` stops near-zero gaps from making every small gap look wide.
    if (kept.size() - jump.above >= 2 && upper < base && upper >= 0.06 * scale
        && upper >= 2.5 * std::max(lower, 0.02 * scale))
        return midpoint;
    // With the base that words() passes, this can only raise the threshold: gaps of 0.5, 0.5, 6
    // and 6 at scale 10 give 3.25.
    if (jump.size > 0.12 * scale)
        return std::min(std::max(base, midpoint), 1.2 * scale);
    return base;
}

std::vector<TextWord> words(std::span<const ExtractedChar> line)
{
    if (line.empty())
        return {};
    if (line.size() == 1)
        return {TextWord{{line.front()}}};
    const std::vector<double> g = gaps(line);
    // Keeps an evenly spaced-out line from falling into single letters: with every gap at 3 and a
    // height of 10, the fixed limit of 2.2 is passed everywhere, but 1.8 times the median gap is
    // 5.4 and nothing is cut.
    const double G = 1.8 * median(g).value_or(0);
    std::vector<double> positive;
    for (const auto& c : line)
        if (height(c.box) > 0)
            positive.push_back(height(c.box));
    const double M = median(std::move(positive)).value_or(0);
    auto tiny = [&](const ExtractedChar& c) { return M > 0 && height(c.box) < 0.12 * M; };
    const double B = 0.22 * M;
    // Only gaps between two Arabic letters get a threshold drawn from the line itself; other pairs
    // use the fixed share of the height.
    const double A = wordGapThreshold(g, line, true, B, M);
    const double S = spaceThreshold(line);

    std::vector<TextWord> out;
    TextWord current{{line.front()}};
    // Does nothing while the word is empty, so a run of spaces makes no empty words.
    auto emit = [&] {
        if (!current.chars.empty())
            out.push_back(std::move(current));
        current = {};
    };
    for (std::size_t i = 1; i < line.size(); ++i) {
        const ExtractedChar& c = line[i];
        const ExtractedChar& p = line[i - 1];
        if (isWhitespace(c.value)) {
            // Only a space narrower than a thin space can stand inside a word:
            // a row across justified columns has two groups of word spaces,
            // and the narrower are word spaces too.
            if (S > 0 && width(c.box) < S && width(c.box) < kNarrowestWordSpace * M)
                continue;
            emit();
            continue;
        }
        // After a skipped narrow space `p` is that space, so the gap tested runs from the space to
        // `c`, not from letter to letter.
        const double W = isArabicLetter(p.value) && isArabicLetter(c.value) ? A : B;
        if (!tiny(p) && !tiny(c) && g[i - 1] > std::max(W, G) && !current.chars.empty())
            emit();
        current.chars.push_back(c);
    }
    emit();
    return out;
}

std::vector<TextLine> lines(const ExtractedPage& page)
{
    std::vector<TextLine> out;
    for (const auto& line : lines(page.chars)) {
        auto w = words(line);
        if (!w.empty())
            out.push_back({std::move(w), std::nullopt});
    }
    return out;
}

namespace {

enum class Script { neutral, arabic, latin };

// The majority of letters decides, so a stray letter of the other script does not change a word; a
// tie counts as Latin. ASCII digits and punctuation count for neither, which leaves "2024"
// neutral.
Script scriptOf(const TextWord& word)
{
    int arabic = 0, latin = 0;
    for (const auto& c : word.chars) {
        const auto s = unicode::firstCodePoint(c.value);
        if (!s)
            continue;
        const char32_t v = *s;
        if (unicode::isInArabicBlocks(v))
            ++arabic;
        else if ((v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z') || (v >= 0x00C0 && v <= 0x024F))
            ++latin;
    }
    if (arabic == 0 && latin == 0)
        return Script::neutral;
    return arabic > latin ? Script::arabic : Script::latin;
}

}  // namespace

std::vector<std::vector<TextWord>> scriptRuns(std::span<const TextWord> words)
{
    std::vector<std::vector<TextWord>> runs;
    if (words.empty())
        return runs;
    std::vector<TextWord> current;
    Script script = Script::neutral;
    // `script` remembers the last script seen, past any neutral words, so a neutral word between
    // two scripts stays with the run before it: Latin, "12", Arabic gives two runs, the first
    // holding "12". Neutral words at the start join the first run.
    for (const auto& word : words) {
        const Script s = scriptOf(word);
        if (s != Script::neutral && script != Script::neutral && s != script) {
            runs.push_back(std::move(current));
            current = {};
        }
        if (s != Script::neutral)
            script = s;
        current.push_back(word);
    }
    if (!current.empty())
        runs.push_back(std::move(current));
    return runs;
}

bool isRomanNumeral(std::string_view text)
{
    if (text.empty())
        return false;
    const bool capitals = std::isupper(static_cast<unsigned char>(text.front())) != 0;
    std::string lower;
    for (const char c : text) {
        if ((std::isupper(static_cast<unsigned char>(c)) != 0) != capitals)
            return false;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string_view rest = lower;
    // Up to three leading x count as tens, and the rest must match a listed unit exactly: "xiv"
    // leaves "iv" and passes, "xxxx" leaves "x" and fails.
    for (int tens = 0; tens < 3 && rest.starts_with('x'); ++tens)
        rest.remove_prefix(1);
    for (const std::string_view units : {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"})
        if (rest == units)
            return rest.size() < lower.size() || !rest.empty();
    return false;
}

std::vector<TextLine> repairLineBreaks(std::vector<TextLine> lines)
{
    // Pairs are handled from the top down and changed in place, so a line that has given up its
    // fragment is the upper line of the next pair in its shortened state.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        TextLine& upper = lines[i];
        TextLine& lower = lines[i + 1];
        if (upper.words.empty() || upper.words.back().chars.empty() || lower.words.empty())
            continue;
        const ExtractedChar& last = upper.words.back().chars.back();
        if (!isLetter(last.value))
            continue;
        const double gap = upper.box().minY() - lower.box().maxY();
        const double h = std::max(upper.medianCharHeight(), lower.medianCharHeight());
        // The limit is 1.2 times the larger median height but never below 9.6, its value at height
        // 8. Overlapping lines have a negative gap and count as close.
        const bool close = h <= 8 ? gap < 9.6 : gap < 1.2 * h;
        if (!close)
            continue;
        const bool arabic = isArabicLetter(last.value);
        auto& first = lower.words.front().chars;
        std::size_t prefix = 0;
        while (prefix < first.size() && isLetter(first[prefix].value) && isArabicLetter(first[prefix].value) == arabic)
            ++prefix;
        // A first word made wholly of such letters stays, since nothing marks where a fragment
        // would end; the lower word therefore always keeps a character. Below a line ending in
        // "exampl", the word "e," gives up its e and keeps the comma.
        if (prefix < 1 || prefix > 4 || prefix >= first.size())
            continue;
        // A list label ("ii.", "b)", "IV.") starts its line; it is no piece
        // of the word above.
        std::string letters;
        for (std::size_t k = 0; k < prefix; ++k)
            letters += first[k].value;
        const std::string& after = first[prefix].value;
        if ((after == "." || after == ")") && (prefix == 1 || isRomanNumeral(letters)))
            continue;
        auto& tail = upper.words.back().chars;
        tail.insert(tail.end(), first.begin(), first.begin() + static_cast<std::ptrdiff_t>(prefix));
        first.erase(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(prefix));
    }
    return lines;
}

}  // namespace TextGrouping

}  // namespace quillo::convert
