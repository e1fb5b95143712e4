#include "QuilloConvert/layout/Columns.h"

#include "QuilloConvert/layout/ArabicText.h"
#include "QuilloConvert/layout/Measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillo::convert::Columns {

namespace {

constexpr std::size_t kLeastCharacters = 41;
constexpr int kProbes = 24;
constexpr int kClearProbesNeeded = 22;  // 90 % of the probes
constexpr std::size_t kLeastColumnCharacters = 10;

struct Gutter {
    long start = 0;  // first empty bucket
    long end = 0;    // first bucket after the run
};

// The bucket that holds x, truncated toward zero; clamped first so that a
// coordinate far off the page cannot overflow the conversion.
long bucketOf(double x, double bucketWidth, long count)
{
    const double b = std::clamp(x / bucketWidth, -1.0, static_cast<double>(count));
    return static_cast<long>(b);
}

}  // namespace

std::vector<std::vector<ExtractedChar>> split(std::span<const ExtractedChar> chars, double pageWidth)
{
    auto whole = [&] { return std::vector<std::vector<ExtractedChar>>{{chars.begin(), chars.end()}}; };
    if (chars.size() < kLeastCharacters || !(pageWidth > 0))
        return whole();
    const double a = std::max(1.0, pageWidth / 200);
    const long n = static_cast<long>(std::ceil(pageWidth / a));
    if (n < 5)
        return whole();

    std::vector<double> histogram(static_cast<std::size_t>(n), 0.0);
    std::vector<Rect> boxes;
    boxes.reserve(chars.size());
    for (const auto& c : chars) {
        const Rect box = c.box.standardized();
        boxes.push_back(box);
        const long lo = std::max(0L, bucketOf(box.minX(), a, n));
        const long hi = std::min(n - 1, bucketOf(box.maxX(), a, n));
        for (long i = lo; i <= hi; ++i)
            histogram[static_cast<std::size_t>(i)] += std::max(1.0, box.height);
    }
    const Rect content = TextGrouping::unionBox(boxes);
    const double g = std::max(12.0, 0.035 * pageWidth);

    std::vector<Gutter> candidates;
    auto close = [&](long s, long e) {
        if (a * static_cast<double>(e - s) >= g && a * static_cast<double>(s) > content.minX() + g
            && a * static_cast<double>(e) < content.maxX() - g)
            candidates.push_back({s, e});
    };
    long open = -1;
    for (long i = 0; i < n; ++i) {
        if (histogram[static_cast<std::size_t>(i)] == 0) {
            if (open < 0)
                open = i;
        } else if (open >= 0) {
            close(open, i);
            open = -1;
        }
    }
    if (open >= 0)
        close(open, n);

    std::vector<double> cuts;
    for (const Gutter& gutter : candidates) {
        if (!(content.height > 0))
            continue;
        const double left = a * static_cast<double>(gutter.start), right = a * static_cast<double>(gutter.end);
        int clear = 0;
        for (int m = 0; m < kProbes; ++m) {
            const double y = content.minY() + (m + 0.5) * content.height / kProbes;
            const bool blocked = std::any_of(boxes.begin(), boxes.end(), [&](const Rect& b) {
                return b.minY() <= y && y <= b.maxY() && b.maxX() > left && b.minX() < right;
            });
            clear += blocked ? 0 : 1;
        }
        if (clear >= kClearProbesNeeded)
            cuts.push_back(a * static_cast<double>(gutter.start + (gutter.end - gutter.start) / 2));
    }
    if (cuts.empty())
        return whole();
    std::sort(cuts.begin(), cuts.end());

    std::vector<std::vector<ExtractedChar>> columns(cuts.size() + 1);
    for (std::size_t k = 0; k < chars.size(); ++k) {
        const double mid = boxes[k].midX();
        const auto at = std::lower_bound(cuts.begin(), cuts.end(), mid);  // first cut ≥ mid
        columns[static_cast<std::size_t>(at - cuts.begin())].push_back(chars[k]);
    }
    std::erase_if(columns, [](const auto& column) { return column.size() < kLeastColumnCharacters; });
    if (columns.size() < 2)
        return whole();
    return columns;
}

std::vector<TextLine> textLines(std::span<const ExtractedChar> line)
{
    const std::vector<TextWord> words = TextGrouping::words(line);
    std::vector<std::vector<TextWord>> runs = TextGrouping::scriptRuns(words);
    std::erase_if(runs, [](const auto& run) { return run.empty(); });
    if (runs.empty())
        return {};
    if (runs.size() == 1)
        return {TextLine{std::move(runs.front()), std::nullopt}};
    std::vector<Rect> boxes;
    for (const auto& run : runs) {
        std::vector<Rect> wordBoxes;
        for (const auto& w : run)
            wordBoxes.push_back(w.box());
        boxes.push_back(TextGrouping::unionBox(wordBoxes));
    }
    std::sort(boxes.begin(), boxes.end(), [](const Rect& l, const Rect& r) { return l.minX() < r.minX(); });
    double largest = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < boxes.size(); ++i)
        largest = std::max(largest, boxes[i].minX() - boxes[i - 1].maxX());
    if (largest >= 24) {
        std::vector<TextLine> out;
        for (auto& run : runs)
            out.push_back({std::move(run), std::nullopt});
        return out;
    }
    return {TextLine{words, std::nullopt}};
}

std::vector<TextLine> lines(const ExtractedPage& page, bool normalizingArabic)
{
    ExtractedPage normalised;
    const bool normalise = normalizingArabic && ArabicText::pageNeedsNormalising(page);
    if (normalise)
        normalised = ArabicText::normalisePage(page);
    const ExtractedPage& working = normalise ? normalised : page;
    std::vector<TextLine> out;
    for (const auto& column : split(working.chars, working.size.width))
        for (const auto& line : TextGrouping::lines(column))
            for (auto& textLine : textLines(line))
                out.push_back(std::move(textLine));
    return out;
}

}  // namespace quillo::convert::Columns
