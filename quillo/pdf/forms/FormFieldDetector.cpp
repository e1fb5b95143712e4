/*
 * Turns the text lines of a page into proposed fill-in boxes with names and labels. `detect`
 * awaits the lines and hands them to `candidates`, which has `rows` group them, reads each line
 * beside its row neighbours and builds boxes through `makeCandidate`; `finish` then drops
 * overlaps, settles names and caps the list. Positions are shares of the page, so a constant such
 * as 0.06 means 6% of its width or height. The steps after the lines are found keep no state
 * between calls; a running number is passed along by reference.
 */
#include "quillo/pdf/forms/FormFieldDetector.h"

#include "platform/foundation/Unicode.h"
#include "quillo/pdf/forms/ArabicScript.h"
#include "quillo/pdf/text/PageTextLines.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace quillo::pdf {

namespace {

namespace unicode = foundation::unicode;
using graphics::Rect;

// Wider than `isLeaderRun`: blanks, dots and bullets count too, so a spaced line such as "_ _ _"
// is a leader as a whole, while the tail of a label must be an unbroken run.
constexpr std::u32string_view kLeaderCharacters = U"._-\u2013\u2014\u2026\u00B7\u2022 \t";
// The ASCII colon, its full-width and small forms, and the Arabic tatweel.
constexpr std::u32string_view kLabelEnds = U":\uFF1A\uFE55\u0640";
constexpr std::u32string_view kLabelLineTrim = U" \t:\uFF1A\uFE55\u0640";
constexpr std::u32string_view kLeaderLabelTrim = U" \t:\uFF1A\u060C";
constexpr std::size_t kShortestLeader = 4;
constexpr std::size_t kMostWords = 8;

// Unicode space separators and tab; line breaks are not trimmed.
bool isBlank(char32_t c)
{
    return c == '\t' || (unicode::isSeparator(c) && c != 0x2028 && c != 0x2029);
}

std::u32string trimmedBy(const std::u32string& text, bool (*test)(char32_t))
{
    std::size_t first = 0, last = text.size();
    while (first < last && test(text[first]))
        ++first;
    while (last > first && test(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::u32string trimmedOf(const std::u32string& text, std::u32string_view set)
{
    const auto first = text.find_first_not_of(set);
    if (first == std::u32string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(set) - first + 1);
}

// Counts user-perceived characters, so a letter with combining marks is one towards the length
// limits, however many code points it takes.
std::size_t characters(const std::u32string& text)
{
    return unicode::graphemeCount(unicode::encodeUtf8(text));
}

// Only U+0020 parts words: "Full  name" gives 2 despite the double space, while a tab or no-break
// space does not start a new word.
std::size_t wordCount(const std::u32string& text)
{
    std::size_t count = 0;
    bool inWord = false;
    for (char32_t c : text) {
        if (c == U' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

bool isLeaderRun(char32_t c)
{
    return c == '.' || c == '_' || c == '-' || c == 0x2013 || c == 0x2014;
}

// Where the trailing leader run ("[._\-–—]{3,}\s*$") begins, if there is one.
std::optional<std::size_t> trailingLeaders(const std::u32string& t)
{
    std::size_t end = t.size();
    while (end > 0 && unicode::isWhitespaceOrNewline(t[end - 1]))
        --end;
    std::size_t begin = end;
    while (begin > 0 && isLeaderRun(t[begin - 1]))
        --begin;
    // One or two marks are taken as ordinary punctuation. For "Name ...." the run spans 5 to 9, so
    // 5 is returned and the text before it is the label.
    if (end - begin < 3)
        return std::nullopt;
    return begin;
}

bool containsArabicScalar(const std::u32string& text)
{
    return std::any_of(text.begin(), text.end(), isArabicScalar);
}

// The number is used before it is advanced, and it advances for every candidate, including those
// named from their label or dropped later by `finish`. Fallback names can therefore skip numbers.
FormFieldDetector::Candidate makeCandidate(const Rect& frame, const std::u32string& label, bool isRTL,
    std::int64_t& counter)
{
    const std::string text = unicode::encodeUtf8(label);
    FormFieldStyle style(FormFieldStyle::Shape::text, counter, isRTL);
    style.name = FormFieldStyle::fieldName(text, counter);
    style.label = text;
    ++counter;
    return { FormFieldDetector::clamp(frame), std::move(style) };
}

}  // namespace

FormFieldDetector::FormFieldDetector(PageTextLines& finder)
    : m_finder(finder)
    , m_executor("com.orvik.quillo.formfielddetector")
{
}

concurrency::Task<std::vector<FormFieldDetector::Candidate>> FormFieldDetector::detect(std::filesystem::path file,
    std::int64_t pageIndex, std::int64_t firstNumber, std::optional<std::string> password)
{
    co_await concurrency::on(m_executor);
    std::vector<FoundTextLine> lines;
    bool failed = false;
    try {
        lines = co_await m_finder.lines(std::move(file), pageIndex, std::move(password));
    } catch (const std::exception&) {
        failed = true;  // the caller reports an empty page either way
    }
    if (failed || lines.empty())
        co_return std::vector<Candidate> {};
    co_return candidates(lines, firstNumber);
}

std::vector<FormFieldDetector::Candidate> FormFieldDetector::candidates(const std::vector<FoundTextLine>& lines,
    std::int64_t firstNumber)
{
    std::vector<Candidate> out;
    std::int64_t counter = firstNumber;
    for (const auto& row : rows(lines)) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const FoundTextLine& line = row[i];
            const Rect r = line.rect.standardized();
            const std::u32string t = trimmedBy(unicode::decodeUtf8(line.string), isBlank);
            const std::size_t length = characters(t);

            const bool leaders = length >= kShortestLeader
                && std::all_of(t.begin(), t.end(), [](char32_t c) { return kLeaderCharacters.find(c) != std::u32string_view::npos; });
            if (leaders) {
                std::u32string label;
                // The label of a leader line is its left neighbour in the row, whichever way the
                // text runs. A neighbour of more than eight words is taken for running text: the
                // field stays, but without a label.
                if (i > 0) {
                    label = trimmedOf(unicode::decodeUtf8(row[i - 1].string), kLeaderLabelTrim);
                    if (wordCount(label) > kMostWords)
                        label.clear();
                }
                // A row of dots can be very flat, so its height is raised to at least 0.012. The
                // box is centred on the line's middle: a height of 0.01 becomes 0.012, giving a
                // box 0.0216 tall that starts 0.0108 above the middle.
                const double hh = std::max(r.height, 0.012);
                const Rect frame { r.x, r.midY() - 0.9 * hh, r.width, 1.8 * hh };
                out.push_back(makeCandidate(frame, label, containsArabicScalar(label), counter));
                continue;
            }

            if (length < 2 || length > 60)
                continue;
            const auto leaderStart = trailingLeaders(t);
            const bool endsAsLabel = !t.empty() && kLabelEnds.find(t.back()) != std::u32string_view::npos;
            if (!leaderStart && !endsAsLabel)
                continue;
            // Cutting the leaders can leave a colon behind, so the trim follows the cut: "Name:
            // ...." is cut to "Name: " and trimmed to "Name". A line of just three dashes, too
            // short for the leader test above, ends up empty here and is rejected next.
            const std::u32string label = trimmedOf(leaderStart ? t.substr(0, *leaderStart) : t, kLabelLineTrim);
            if (characters(label) < 2 || wordCount(label) > kMostWords)
                continue;

            // One Arabic character is enough to make the label right to left. The free room then
            // lies to its left, from the previous line or the 0.06 margin; otherwise it lies to
            // the right, up to the next line or 0.94.
            const bool rightToLeft = containsArabicScalar(label);
            double start = 0, end = 0;
            if (rightToLeft) {
                start = i > 0 ? row[i - 1].rect.standardized().maxX() + 0.006 : 0.06;
                end = r.minX() - 0.008;
            } else {
                start = r.maxX() + 0.008;
                end = i + 1 < row.size() ? row[i + 1].rect.standardized().minX() - 0.006 : 0.94;
            }
            // Keeps a label and the leader line beside it from both giving a field. With the label
            // ending at 0.30 and the leaders starting at 0.32, the room is 0.308 to 0.314, far
            // below 0.1, so the leader line alone gives the box.
            if (!(start < end) || end - start < 0.1)
                continue;
            // Grows the line by 12% of its height above and below, hence 1.24.
            const Rect frame { start, r.minY() - 0.12 * r.height, end - start, 1.24 * r.height };
            out.push_back(makeCandidate(frame, label, rightToLeft, counter));
        }
    }
    return finish(std::move(out));
}

std::vector<std::vector<FoundTextLine>> FormFieldDetector::rows(const std::vector<FoundTextLine>& lines)
{
    std::vector<FoundTextLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const FoundTextLine& a, const FoundTextLine& b) { return a.rect.midY() < b.rect.midY(); });
    std::vector<std::vector<FoundTextLine>> out;
    for (FoundTextLine& line : sorted) {
        if (!out.empty()) {
            // Compares with the row's first line, not its latest, so that slightly lower lines
            // cannot chain into one row. With heights of 0.02 the tolerance is 0.012: middles at
            // 0.100 and 0.110 share a row, but 0.120 starts a new one. Sorting by middle first
            // means only the last row has to be checked.
            const FoundTextLine& first = out.back().front();
            const double tolerance = 0.6 * std::max(std::fabs(line.rect.height), std::fabs(first.rect.height));
            if (std::fabs(line.rect.midY() - first.rect.midY()) < tolerance) {
                out.back().push_back(std::move(line));
                continue;
            }
        }
        out.push_back({ std::move(line) });
    }
    // `candidates` relies on this order when it takes the entries before and after a line as its
    // left and right neighbours.
    for (auto& row : out)
        std::stable_sort(row.begin(), row.end(),
            [](const FoundTextLine& a, const FoundTextLine& b) { return a.rect.minX() < b.rect.minX(); });
    return out;
}

Rect FormFieldDetector::clamp(Rect f)
{
    // Size comes before position, because the position limits depend on the final size. A box at x
    // 0.9 with width 0.3 moves to 0.68, keeping 0.02 free at the right edge. The largest sizes
    // still leave room for both margins.
    f.width = std::min(std::max(f.width, 0.04), 0.9);
    f.height = std::min(std::max(f.height, 0.014), 0.2);
    f.x = std::min(std::max(f.x, 0.02), 1 - f.width - 0.02);
    f.y = std::min(std::max(f.y, 0.02), 1 - f.height - 0.02);
    return f;
}

std::vector<FormFieldDetector::Candidate> FormFieldDetector::finish(std::vector<Candidate> candidates)
{
    std::vector<Candidate> accepted;
    std::set<std::string> names;
    for (Candidate& c : candidates) {
        // The shared part is measured against the new box alone, and the earlier box wins. If half
        // of the new box is covered, 0.5 exceeds 0.4 and it is dropped; a large box over a small
        // accepted one can stay.
        const double area = c.frame.width * c.frame.height;
        const bool overlaps = std::any_of(accepted.begin(), accepted.end(), [&](const Candidate& a) {
            const double w = std::min(c.frame.maxX(), a.frame.maxX()) - std::max(c.frame.minX(), a.frame.minX());
            const double h = std::min(c.frame.maxY(), a.frame.maxY()) - std::max(c.frame.minY(), a.frame.minY());
            return w > 0 && h > 0 && area > 0 && (w * h) / area > 0.4;
        });
        if (overlaps)
            continue;
        // Each try appends to the original name, giving "date", "date_2", "date_3" rather than
        // "date_2_3". Dropped candidates never reach this point, so they reserve no name.
        std::string name = c.style.name;
        for (int n = 2; names.count(name); ++n)
            name = c.style.name + "_" + std::to_string(n);
        names.insert(name);
        c.style.name = name;
        accepted.push_back(std::move(c));
    }
    // Cutting last means overlapping boxes do not use up the limit; what goes is the end of the
    // list.
    if (accepted.size() > kMostCandidates)
        accepted.erase(accepted.begin() + kMostCandidates, accepted.end());
    return accepted;
}

}  // namespace quillo::pdf
