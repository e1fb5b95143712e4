/*
 * Works out the order of text that mixes right-to-left and left-to-right characters. Characters
 * are classed as rtl, ltr or neutral, neutral runs take a direction from their neighbours or the
 * base direction, and whole runs are then reordered. The same two steps serve both ways:
 * visualOrder turns reading order into drawing order, while readingOrder starts from characters
 * sorted by position and recovers the order they are read in. No state is kept between calls.
 */
#include "QuilloConvert/layout/BidiOrder.h"

#include "platform/foundation/ScriptBlocks.h"
#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace quillo::convert::BidiOrder {

namespace unicode = foundation::unicode;

namespace {

bool inRightToLeftBlock(char32_t c)
{
    return (c >= 0x0590 && c <= 0x05FF) || unicode::isInArabicBlocks(c);  // Hebrew or Arabic
}

// Opening bracket first in each pair. Lookups compare the whole character, so a bracket with a
// mark attached is not found.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kBrackets{{
    {"(", ")"}, {"[", "]"}, {"{", "}"}, {"<", ">"}, {"\u00AB", "\u00BB"},
}};

std::optional<bool> bracketOpens(std::string_view c)
{
    for (const auto& [open, close] : kBrackets) {
        if (c == open)
            return true;
        if (c == close)
            return false;
    }
    return std::nullopt;
}

// Every run of neutral items takes the kind of its strong neighbours when
// they agree, the one neighbour it has, or the base kind.
std::vector<Kind> resolved(std::span<const Kind> kinds, bool rightToLeft)
{
    const Kind base = rightToLeft ? Kind::rtl : Kind::ltr;
    std::vector<Kind> out(kinds.begin(), kinds.end());
    for (std::size_t i = 0; i < out.size();) {
        if (out[i] != Kind::neutral) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < out.size() && out[end] == Kind::neutral)
            ++end;
        // The item before a neutral run is strong, as earlier runs are already filled, so the
        // result holds no neutral item. With a left-to-right base, rtl neutral ltr becomes rtl ltr
        // ltr.
        const std::optional<Kind> before = i > 0 ? std::optional(out[i - 1]) : std::nullopt;
        const std::optional<Kind> after = end < out.size() ? std::optional(out[end]) : std::nullopt;
        Kind taken = base;
        if (before && after)
            taken = *before == *after ? *before : base;
        else if (before)
            taken = *before;
        else if (after)
            taken = *after;
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(end), taken);
        i = end;
    }
    return out;
}

// Needs resolved kinds. A right-to-left base reverses the sequence of runs, and each rtl run is
// also reversed inside. With that base, kinds R R L L R form the runs 0 1, 2 3 and 4, and the
// result is 4 2 3 1 0. Applying the rule again to the reordered kinds undoes it, which
// readingOrder relies on.
std::vector<std::size_t> orderOfResolved(std::span<const Kind> kinds, bool rightToLeft)
{
    std::vector<std::vector<std::size_t>> runs;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (runs.empty() || kinds[runs.back().front()] != kinds[i])
            runs.emplace_back();
        runs.back().push_back(i);
    }
    if (rightToLeft)
        std::reverse(runs.begin(), runs.end());
    std::vector<std::size_t> out;
    out.reserve(kinds.size());
    for (auto& run : runs) {
        if (kinds[run.front()] == Kind::rtl)
            std::reverse(run.begin(), run.end());
        out.insert(out.end(), run.begin(), run.end());
    }
    return out;
}

}  // namespace

Kind kind(std::string_view character)
{
    for (const char32_t c : unicode::decodeUtf8(character)) {
        // Tested before the blocks, because these digits lie in an Arabic block yet run left to
        // right.
        if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9))
            return Kind::ltr;
        if (inRightToLeftBlock(c)) {
            // A mark doesn't decide, so the scalars after it are looked at; a mark alone ends up
            // neutral.
            if (unicode::isNonspacingMark(c))
                continue;
            return Kind::rtl;
        }
        if (unicode::isAlphabetic(c) || unicode::isNumeric(c))
            return Kind::ltr;
    }
    return Kind::neutral;
}

bool isRightToLeftText(std::string_view text)
{
    std::size_t rtl = 0, latin = 0;
    for (const char32_t c : unicode::decodeUtf8(text)) {
        if (unicode::isInRightToLeftBlocks(c))
            ++rtl;
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x00C0 && c <= 0x024F))
            ++latin;
    }
    // ASCII digits and punctuation count for neither side; a tie or empty text gives false.
    return latin < rtl;
}

Kind dominantKind(std::string_view text)
{
    std::size_t rtl = 0, ltr = 0;
    for (const std::string_view c : unicode::graphemes(text)) {
        const Kind k = kind(c);
        rtl += k == Kind::rtl ? 1 : 0;
        ltr += k == Kind::ltr ? 1 : 0;
    }
    if (rtl == 0 && ltr == 0)
        return Kind::neutral;
    // Digits count as ltr here, and a tie goes to ltr.
    return ltr >= rtl ? Kind::ltr : Kind::rtl;
}

bool isRightToLeft(std::span<const Kind> kinds)
{
    const auto rtl = std::count(kinds.begin(), kinds.end(), Kind::rtl);
    const auto ltr = std::count(kinds.begin(), kinds.end(), Kind::ltr);
    return rtl > ltr;
}

std::vector<std::size_t> visualOrder(std::span<const Kind> kinds, std::optional<bool> rightToLeft)
{
    if (kinds.size() < 2)
        return kinds.empty() ? std::vector<std::size_t>{} : std::vector<std::size_t>{0};
    const bool base = rightToLeft.value_or(isRightToLeft(kinds));
    return orderOfResolved(resolved(kinds, base), base);
}

std::string mirrored(std::string_view character)
{
    for (const auto& [open, close] : kBrackets) {
        if (character == open)
            return std::string(close);
        if (character == close)
            return std::string(open);
    }
    return std::string(character);
}

// False for an empty string too, so readingOrder handles an empty character as a mark.
bool hasBaseScalar(std::string_view character)
{
    const std::u32string scalars = unicode::decodeUtf8(character);
    return std::any_of(scalars.begin(), scalars.end(), [](char32_t c) { return !unicode::isNonspacingMark(c); });
}

// Expects the characters of one line: sorting compares horizontal middles only.
std::vector<MuRaw::Char> readingOrder(std::span<const MuRaw::Char> chars)
{
    const std::vector<MuRaw::Char> input(chars.begin(), chars.end());
    if (chars.size() < 2)
        return input;
    std::vector<std::vector<MuRaw::Char>> clusters;
    std::vector<MuRaw::Char> marks;
    for (const auto& c : chars) {
        if (!hasBaseScalar(c.c)) {
            marks.push_back(c);
            continue;
        }
        if (!clusters.empty()) {
            const Point& last = clusters.back().back().origin;
            // Characters drawn at one origin stay one cluster in their given order, so reversing a
            // run cannot swap them.
            if (std::abs(last.x - c.origin.x) < 0.01 && std::abs(last.y - c.origin.y) < 0.01) {
                clusters.back().push_back(c);
                continue;
            }
        }
        clusters.push_back({c});
    }
    if (clusters.empty())
        return input;
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const auto& a, const auto& b) { return a.front().bbox.midX() < b.front().bbox.midX(); });
    // Marks join after the sort, at the end of the cluster whose first character is nearest, so
    // each follows its base in the output. On equal distance the left cluster wins: with middles
    // at 10 and 20, a mark at 15 goes to the one at 10.
    for (const auto& mark : marks) {
        std::size_t nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            const double d = std::abs(clusters[i].front().bbox.midX() - mark.bbox.midX());
            if (d < best) {
                best = d;
                nearest = i;
            }
        }
        clusters[nearest].push_back(mark);
    }

    std::vector<Kind> kinds;
    kinds.reserve(clusters.size());
    for (const auto& cluster : clusters) {
        Kind k = Kind::neutral;
        for (const auto& c : cluster) {
            k = kind(c.c);
            if (k != Kind::neutral)
                break;
        }
        kinds.push_back(k);
    }
    const bool base = isRightToLeft(kinds);
    // Resolved here rather than through visualOrder because the bracket step below needs the kinds
    // as well.
    const std::vector<Kind> resolvedKinds = resolved(kinds, base);
    const std::vector<std::size_t> order = clusters.size() < 2 ? std::vector<std::size_t>{0}
                                                               : orderOfResolved(resolvedKinds, base);

    std::vector<MuRaw::Char> out;
    std::vector<std::size_t> rightToLeft;
    out.reserve(chars.size());
    for (const std::size_t i : order) {
        for (const auto& c : clusters[i]) {
            if (resolvedKinds[i] == Kind::rtl)
                rightToLeft.push_back(out.size());
            out.push_back(c);
        }
    }
    // The first bracket in right-to-left text, in reading order, decides for all of them. If it is
    // a closing one, every bracket there is swapped, so a pair read as ) then ( becomes ( then ).
    // If it opens, they stay as they are. Brackets in ltr runs are not touched.
    for (const std::size_t at : rightToLeft) {
        const auto opens = bracketOpens(out[at].c);
        if (!opens)
            continue;
        if (!*opens)
            for (const std::size_t p : rightToLeft)
                out[p].c = mirrored(out[p].c);
        break;
    }
    return out;
}

}  // namespace quillo::convert::BidiOrder
