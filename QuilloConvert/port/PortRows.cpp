/*
 * Splits a line's words into segments at wide gaps and writes tab stops as XML. segments orders
 * the words by left edge and passes each run to segment, which settles the reading direction, the
 * text and the box.
 */
#include "QuilloConvert/port/PortRows.h"

#include "QuilloConvert/layout/BidiOrder.h"

#include <algorithm>

namespace quillo::convert::PortRows {

std::vector<Segment> segments(std::vector<TextWord> words)
{
    std::vector<Segment> result;
    if (words.empty())
        return result;
    // Taken before the loop moves words out, because later steps still need the boxes of words
    // already moved.
    std::vector<Rect> boxes;
    for (const TextWord& w : words)
        boxes.push_back(w.box());
    std::vector<std::size_t> order(words.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return boxes[a].minX() < boxes[b].minX(); });

    double tallest = 0;
    for (const Rect& b : boxes)
        tallest = std::max(tallest, b.height);
    // A tallest word of 12 gives a limit of 7.2; one of 5 would give 3, so 4 holds. Overlapping
    // words have a negative gap and stay together.
    const double gapLimit = std::max(tallest * 0.6, 4.0);

    std::vector<TextWord> open{words[order.front()]};
    for (std::size_t k = 1; k < order.size(); ++k) {
        const Rect& box = boxes[order[k]];
        if (box.minX() - boxes[order[k - 1]].maxX() > gapLimit) {
            result.push_back(segment(open));
            open.clear();
        }
        open.push_back(std::move(words[order[k]]));
    }
    result.push_back(segment(open));
    return result;
}

Segment segment(std::span<const TextWord> words)
{
    std::vector<BidiOrder::Kind> kinds;
    std::vector<std::string> texts;
    for (const TextWord& w : words) {
        texts.push_back(w.text());
        kinds.push_back(BidiOrder::dominantKind(texts.back()));
    }
    Segment s;
    // The direction of the whole run comes first, since the visual order depends on it.
    s.rtl = BidiOrder::isRightToLeft(kinds);
    for (std::size_t i : BidiOrder::visualOrder(kinds, s.rtl)) {
        if (!s.text.empty())
            s.text += ' ';
        s.text += texts[i];
    }
    s.box = words.front().box();
    for (const TextWord& w : words.subspan(1))
        s.box = s.box.unionWith(w.box());
    return s;
}

std::string tabsXML(const std::set<std::int64_t>& left, const std::set<std::int64_t>& right)
{
    if (left.empty() && right.empty())
        return {};
    std::vector<std::pair<std::int64_t, bool>> stops;  // (position, right-aligned)
    for (std::int64_t p : left)
        stops.emplace_back(p, false);
    for (std::int64_t p : right)
        stops.emplace_back(p, true);
    // Left stops were added first, and the stable sort keeps them ahead of right ones at an equal
    // position.
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string xml = "<w:tabs>";
    for (const auto& [position, isRight] : stops) {
        xml += isRight ? "<w:tab w:val=\"right\" w:pos=\"" : "<w:tab w:val=\"left\" w:pos=\"";
        xml += std::to_string(std::max<std::int64_t>(0, position));
        xml += "\"/>";
    }
    xml += "</w:tabs>";
    return xml;
}

}  // namespace quillo::convert::PortRows
