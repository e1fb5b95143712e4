/*
 * Judges recognised words by their boxes alone or against the file's own characters. One test
 * tells words that exist only in a picture from words the file also spells; another adds up how
 * much ink height stands over each hundredth of the page width and looks for a valley between two
 * full shoulders; the last gathers words into visual rows. Page y grows upwards, so a larger mid-y
 * means higher on the page. The functions share no state and can be called in any order.
 */
#include "QuilloConvert/layout/BilingualPage.h"

#include "QuilloConvert/extraction/Diagnostics.h"
#include "QuilloConvert/layout/Formatting.h"
#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace quillo::convert::BilingualPage {

namespace unicode = foundation::unicode;
using Word = VisionWords::Word;

namespace {

void rowsDebug(const std::string& text)
{
    if (diagnostics::isSet("QUILLO_BILINGUAL_DEBUG"))
        diagnostics::print("  [bilingual] " + text + "\n");
}

// A bucket index of x; words far off the page land outside either end.
long bucket(double x, double w)
{
    // Clamped before the cast, since converting a double outside the range of long is undefined.
    return static_cast<long>(std::trunc(std::clamp(x / w, -1e9, 1e9)));
}

}  // namespace

bool isArtworkOnlyWord(const Word& word, std::span<const Rect> artwork, const ExtractedPage& page)
{
    const Point c = layout::centre(word.box);
    if (std::none_of(artwork.begin(), artwork.end(), [&](const Rect& r) { return layout::holds(r.standardized(), c); }))
        return false;
    const std::string key = matchKey(word.text);
    // A key of one character or none is too weak to look up, so inside artwork such a word counts
    // as picture-only whatever the file holds.
    if (unicode::graphemeCount(key) < 2)
        return true;
    // The margin of 2 catches file characters whose centres fall just outside the recognised box.
    const Rect reach = layout::grown(word.box.standardized(), 2);
    std::string backing;
    for (const ExtractedChar& ch : page.chars)
        if (layout::holds(reach, layout::centre(ch.box)))
            backing += ch.value;
    const std::string backingKey = matchKey(backing);
    // A substring is enough: "Sales" over the file's "Net sales 4" gives "sales" within
    // "netsales4", so the word is backed.
    if (backingKey.find(key) != std::string::npos)
        return false;
    rowsDebug("artwork drop \u27E6" + word.text + "\u27E7 backing=\u27E6" + unicode::graphemePrefix(backingKey, 40) + "\u27E7");
    return true;
}

std::optional<double> columnBoundary(std::span<const Word> words, double pageWidth)
{
    if (!(pageWidth > 0))
        return std::nullopt;
    const double w = pageWidth / 100;
    std::array<double, 100> buckets{};
    for (const Word& word : words) {
        const Rect box = word.box.standardized();
        // A word wholly off the page gets last below first and adds nothing.
        const long first = std::max(0L, bucket(box.minX(), w)), last = std::min(99L, bucket(box.maxX(), w));
        for (long i = first; i <= last; ++i)
            buckets[static_cast<std::size_t>(i)] += box.height;
    }
    std::string occupancy = "occupancy: [";
    for (std::size_t i = 0; i < buckets.size(); ++i)
        occupancy += (i ? ", " : "") + layout::integer(buckets[i]);
    rowsDebug(occupancy + "]");

    double least = std::numeric_limits<double>::max();
    std::size_t start = 0;
    // Each window covers six buckets, its middle at s + 3, which keeps the result between 28 % and
    // 72 %. The strict comparison keeps the leftmost of equal windows: with buckets 45 to 54
    // empty, start is 45 and x lies at 48 %.
    for (std::size_t s = 25; s <= 69; ++s) {
        const double sum = std::accumulate(buckets.begin() + static_cast<std::ptrdiff_t>(s),
                                           buckets.begin() + static_cast<std::ptrdiff_t>(s + 6), 0.0);
        if (sum < least) {
            least = sum;
            start = s;
        }
    }
    const double x = w * static_cast<double>(start + 3);
    const double mean = std::accumulate(buckets.begin(), buckets.end(), 0.0) / 100;
    // Without words the mean is 0 and there is no boundary.
    if (!(mean > 0) || !(least < std::numeric_limits<double>::max()))
        return std::nullopt;
    const long c = bucket(x, w);
    auto average = [&](long from, long to) {
        double sum = 0;
        for (long i = from; i < to; ++i)
            sum += buckets[static_cast<std::size_t>(i)];
        return to > from ? sum / static_cast<double>(to - from) : 0.0;
    };
    // The shoulders are twelve buckets a side, clear of the valley: for c = 50, buckets 30 to 41
    // and 58 to 69.
    const double L = average(std::max(0L, c - 20), std::max(c, 9L) - 8);
    const double R = average(std::min(c + 8, 99L), std::min(c + 20, 100L));
    const double V = least / 6;
    rowsDebug("valley " + layout::integer(V) + " mean " + layout::integer(mean) + " shoulders " + layout::integer(L) + "/"
          + layout::integer(R));
    // The last test bites when the shoulders are low: with mean 10, shoulders 8.5 and V 5.2, the
    // first three pass, but 5.2 is not below 5.1.
    if (V < 0.55 * mean && L > 0.8 * mean && R > 0.8 * mean && V < 0.6 * std::min(L, R))
        return x;
    return std::nullopt;
}

std::vector<std::vector<Word>> rows(std::span<const Word> words)
{
    std::vector<Word> sorted(words.begin(), words.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Word& a, const Word& b) { return a.box.midY() > b.box.midY(); });
    std::vector<std::vector<Word>> out;
    for (Word& word : sorted) {
        if (!out.empty()) {
            const Rect a = word.box.standardized(), b = out.back().front().box.standardized();
            const double overlap = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
            // Compared with the row's first, highest word only, so a slanting chain of words
            // cannot drag a row downwards. Words spanning y 100 to 110 and 97 to 105 overlap by 5,
            // more than 0.4 × 8, and share a row.
            if (overlap > 0.4 * std::min(a.height, b.height)) {
                out.back().push_back(std::move(word));
                continue;
            }
        }
        out.push_back({std::move(word)});
    }
    // Sorted across only now, because the grouping above relies on front() being the row's highest
    // word.
    for (auto& row : out)
        std::stable_sort(row.begin(), row.end(), [](const Word& a, const Word& b) { return a.box.minX() < b.box.minX(); });
    return out;
}

}  // namespace quillo::convert::BilingualPage
