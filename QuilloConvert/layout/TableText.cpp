/*
 * Turns recognised words and the file's own characters into one ordered list of page lines. The
 * words are filtered first, grouped into rows, cut into segments at wide gaps and resolved to
 * lines by the matcher. The file's character runs are then added where no line so far covers their
 * height or repeats their text nearby, provided the page shows ink there. Sorting comes last, once
 * both sources are in the list. Page coordinates grow upward, and the ink test alone flips them to
 * raster rows. The caller's matcher is the one object changed along the way.
 */
#include "QuilloConvert/layout/TableText.h"

#include "QuilloConvert/layout/Characters.h"
#include "QuilloConvert/layout/Measures.h"

#include "platform/foundation/Unicode.h"

#include <algorithm>
#include <cmath>

namespace quillo::convert::TableText {

namespace unicode = foundation::unicode;
using BilingualPage::ResolvedLine;
using BilingualPage::matchKey;
using Word = VisionWords::Word;

namespace {

bool inAny(std::span<const Rect> boxes, Point p, double grownBy)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](const Rect& b) { return layout::holds(layout::grown(b.standardized(), grownBy), p); });
}

// Negative when the boxes are apart: heights 0 to 10 against 14 to 20 give 10 − 14 = −4, which
// fails a positive threshold without a separate test.
double verticalOverlap(const Rect& a, const Rect& b)
{
    return std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
}

// Pictures of 24 points or less in width or height do not count, so a word on a small icon or
// bullet is kept without backing from the file.
bool onPicture(const ExtractedPage& page, Point c)
{
    return std::any_of(page.images.begin(), page.images.end(), [&](const Rect& r) {
        return layout::width(r) > 24 && layout::height(r) > 24 && layout::holds(r.standardized(), c);
    });
}

// Step 1: words over excluded regions, and words on pictures the file does not back, left out.
std::vector<Word> keptWords(std::span<const Word> words, const ExtractedPage& page, const ExtractedPage& normalised,
                            const BilingualPage::FileTextMatcher& matcher, std::span<const Rect> excluding)
{
    std::vector<Word> out;
    for (const Word& word : words) {
        const Point c = layout::centre(word.box);
        // The centre decides, with 3 points of margin: a word whose edge reaches into an excluded
        // region stays as long as its centre is clear of it.
        if (inAny(excluding, c, 3))
            continue;
        if (onPicture(page, c)) {
            const std::string key = matchKey(word.text);
            // A single-character key would be found in almost any backing text, so it proves
            // nothing and the word is dropped.
            if (unicode::graphemeCount(key) < 2)
                continue;
            const Rect reach = layout::grown(word.box.standardized(), 2);
            std::string backing;
            // Characters are joined in the order the page lists them, so the search below depends
            // on that order; the matcher's near match is the second chance when it fails.
            for (const ExtractedChar& ch : normalised.chars)
                if (layout::holds(reach, layout::centre(ch.box)))
                    backing += ch.value;
            if (matchKey(backing).find(key) == std::string::npos
                && !matcher.hasNearMatch(word.text, matcher.rows(word.box)))
                continue;
        }
        out.push_back(word);
    }
    return out;
}

}  // namespace

std::vector<double> wordGaps(std::span<const Word> words)
{
    std::vector<double> out;
    // Written as i + 1 < size because size() − 1 would wrap round for an empty row.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        out.push_back(words[i + 1].box.minX() - words[i].box.maxX());
    return out;
}

std::vector<std::vector<Word>> segments(std::span<const Word> row)
{
    std::vector<Word> sorted(row.begin(), row.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Word& a, const Word& b) { return a.box.minX() < b.box.minX(); });
    const std::vector<double> gaps = wordGaps(sorted);
    std::vector<double> positive;
    // Touching and overlapping words are left out, as their zero or negative gaps would pull the
    // median down.
    std::copy_if(gaps.begin(), gaps.end(), std::back_inserter(positive), [](double g) { return g > 0; });
    std::sort(positive.begin(), positive.end());
    // Gaps of 4, 5 and 40 have the median 5, and 17.5 is raised to 22, so the 40 cuts. Gaps of 8,
    // 10 and 30 give a limit of 35 and the row stays whole. For an even count the upper of the two
    // middle gaps is taken.
    const double limit = positive.empty() ? 22 : std::max(22.0, 3.5 * positive[positive.size() / 2]);
    std::vector<std::vector<Word>> out;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i == 0 || gaps[i - 1] > limit)
            out.emplace_back();
        // The words can be moved out because their gaps were measured beforehand.
        out.back().push_back(std::move(sorted[i]));
    }
    return out;
}

bool hasInk(const Rect& boxIn, const std::optional<PageRaster>& raster, const Rect& pageBounds)
{
    if (!raster)
        return true;
    const Rect box = boxIn.standardized(), bounds = pageBounds.standardized();
    const double s = raster->scale;
    // Clamped before the cast, since converting a double outside the integer's range is undefined.
    auto pixel = [](double v) { return static_cast<long long>(std::trunc(std::clamp(v, -1e12, 1e12))); };
    const long long x0 = pixel(s * (box.minX() - bounds.minX())), x1 = pixel(s * (box.maxX() - bounds.minX()));
    // Raster rows run down from the page's top. At scale 2 on a page 800 high, a box from 700 to
    // 710 covers rows 180 to 200.
    const long long y0 = pixel(s * (bounds.maxY() - box.maxY())), y1 = pixel(s * (bounds.maxY() - box.minY()));
    // The page's own pixels only: a row's padding past the width is never drawn.
    const long long xs = std::max(0LL, x0), xe = std::min(static_cast<long long>(raster->width) - 1, x1);
    const long long ys = std::max(0LL, y0), ye = std::min(static_cast<long long>(raster->height) - 1, y1);
    // Reached by a box off the page, and also by one that covers a single pixel column or row.
    if (xs >= xe || ys >= ye)
        return false;
    std::size_t samples = 0, dark = 0;
    for (long long y = ys; y <= ye; y += 2) {
        const std::uint8_t* row = raster->pixels.data() + static_cast<std::size_t>(y) * raster->bytesPerRow;
        for (long long x = xs; x <= xe; x += 2) {
            ++samples;
            dark += row[x] < 170 ? 1 : 0;
        }
    }
    // A box of 21 by 21 pixels gives 11 × 11 = 121 samples; two dark ones are 1.65 % and pass, one
    // is 0.83 % and does not.
    return samples > 0 && static_cast<double>(dark) / static_cast<double>(samples) > 0.015;
}

std::vector<ResolvedLine> readingOrder(std::vector<ResolvedLine> lines)
{
    // With middles at 100, 98.5 and 97, neighbours compare by left edge but the outer two by
    // height, so the rule can contradict itself and must not be handed to std::sort.
    auto before = [](const ResolvedLine& a, const ResolvedLine& b) {
        const double dy = a.box.midY() - b.box.midY();
        return std::abs(dy) > 2 ? dy > 0 : a.box.minX() < b.box.minX();
    };
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::size_t j = i;
        // The line stays in its place while the search walks back and is moved by the rotate
        // afterwards. The walk stops at the first line it does not precede, so equal lines keep
        // their order.
        while (j > 0 && before(lines[i], lines[j - 1]))
            --j;
        if (j < i)
            std::rotate(lines.begin() + static_cast<std::ptrdiff_t>(j), lines.begin() + static_cast<std::ptrdiff_t>(i),
                        lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
    return lines;
}

std::vector<ResolvedLine> pageLines(std::span<const Word> words, const ExtractedPage& page,
                                    const ExtractedPage& normalised, BilingualPage::FileTextMatcher& matcher,
                                    std::span<const Rect> excluding, const PageImage* image)
{
    std::vector<std::vector<Word>> segmentList;
    for (const auto& row : BilingualPage::rows(keptWords(words, page, normalised, matcher, excluding)))
        for (auto& segment : segments(row))
            segmentList.push_back(std::move(segment));
    // The matcher belongs to the caller and may have been used before, so its record is emptied
    // before this page's lines are resolved.
    matcher.emitted.clear();
    std::vector<ResolvedLine> out = matcher.resolveLines(segmentList, {});

    const Rect bounds = image ? image->bounds() : Rect{0, 0, page.size.width, page.size.height};
    const std::optional<PageRaster> raster = image ? image->raster() : std::nullopt;

    for (const auto& row : TextGrouping::lines(normalised.chars)) {
        std::vector<const ExtractedChar*> visible;
        for (const ExtractedChar& c : row)
            if (!TextGrouping::isWhitespace(c.value))
                visible.push_back(&c);
        if (visible.empty())
            continue;
        std::vector<std::vector<const ExtractedChar*>> clusters{{visible.front()}};
        for (std::size_t i = 1; i < visible.size(); ++i) {
            const Rect previous = visible[i - 1]->box.standardized();
            // The height counts as at least 6, so tiny characters part at gaps above 9.6 points,
            // and characters 12 high above 19.2.
            if (visible[i]->box.minX() - previous.maxX() > 1.6 * std::max(previous.height, 6.0))
                clusters.emplace_back();
            clusters.back().push_back(visible[i]);
        }
        for (const auto& cluster : clusters) {
            Rect box = cluster.front()->box.standardized();
            double tallest = 0;
            std::string raw;
            for (const ExtractedChar* c : cluster) {
                box = box.unionWith(c->box);
                // Kept apart from the box, which can be higher than its tallest character when
                // characters stand at different heights.
                tallest = std::max(tallest, layout::height(c->box));
                raw += c->value;
            }
            if (layout::width(box) <= 8 || layout::height(box) <= 2 || inAny(excluding, layout::centre(box), 3))
                continue;
            // Heights alone are compared: for a run 10 points high, sharing more than 3.5 with a
            // line already in the list leaves it out.
            if (std::any_of(out.begin(), out.end(), [&](const ResolvedLine& l) {
                    return verticalOverlap(l.box, box) > 0.35 * layout::height(box);
                }))
                continue;
            std::string text = layout::trimmedSpaces(raw);
            if (unicode::graphemeCount(text) < 4)
                continue;
            const std::string key = matchKey(text);
            if (unicode::graphemeCount(key) < 2)
                continue;
            // The branches meet at a height of 4, so the reach is 2.5 heights but at least 10
            // points. Within it, a line already containing the run's key makes the run a repeat.
            const double reach = layout::height(box) <= 4 ? 10 : 2.5 * layout::height(box);
            if (std::any_of(out.begin(), out.end(), [&](const ResolvedLine& l) {
                    return std::abs(l.box.midY() - box.midY()) < reach && matchKey(l.text).find(key) != std::string::npos;
                }))
                continue;
            if (!hasInk(box, raster, bounds))
                continue;
            out.push_back({std::move(text), box, false, std::nullopt, tallest, false, std::nullopt});
        }
    }
    // Done after both sources are joined, so the added runs get their colour by the same rule as
    // the resolved lines.
    for (ResolvedLine& line : out)
        line.colourHex = BilingualPage::colourHex(line.box, page.colourSpots);
    return readingOrder(std::move(out));
}

}  // namespace quillo::convert::TableText
