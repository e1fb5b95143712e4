/*
 * Sorts label ranges into the ascending order that the binary search in labelOfPage depends on,
 * and builds a new document's ranges by looking up each added page's label and extending the last
 * range where it follows on.
 */
#include "platform/pdf/PageLabels.h"

#include <algorithm>

namespace quillo::pdfdoc {

PageLabels orderedLabels(PageLabels ranges, std::int64_t pageCount)
{
    // Stable, so ranges with the same first page keep their given order and the later one replaces
    // the earlier below.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const PageLabelRange& a, const PageLabelRange& b) { return a.firstPage < b.firstPage; });
    PageLabels out;
    for (auto& range : ranges) {
        if (range.firstPage < 0 || range.firstPage >= pageCount)
            continue;
        if (!out.empty() && out.back().firstPage == range.firstPage)
            out.back() = std::move(range);
        else
            out.push_back(std::move(range));
    }
    return out;
}

std::optional<PageLabel> labelOfPage(const PageLabels& labels, std::int64_t index)
{
    const auto after = std::upper_bound(labels.begin(), labels.end(), index,
                                        [](std::int64_t i, const PageLabelRange& range) { return i < range.firstPage; });
    if (after == labels.begin())
        return std::nullopt;
    const PageLabelRange& range = *(after - 1);
    PageLabel label = range.label;
    // A range from page 4 starting at 1 gives page 6 the number 3.
    label.start += index - range.firstPage;
    return label;
}

void PageLabelComposer::add(const PageLabels& labels, std::int64_t index)
{
    const std::int64_t at = m_pages++;
    m_labelled = m_labelled || !labels.empty();
    // A page without a label is labelled as a reader numbers it: by its place.
    const PageLabel label = labelOfPage(labels, index).value_or(PageLabel{"D", {}, at + 1});
    if (!m_ranges.empty()) {
        const PageLabelRange& last = m_ranges.back();
        // A last range from page 2 starting at 5 expects 7 at page 4; any other number opens a new
        // range.
        if (last.label.style == label.style && last.label.prefix == label.prefix
            && last.label.start + (at - last.firstPage) == label.start)
            return;
    }
    m_ranges.push_back({at, label});
}

// Ranges are gathered even while no source has labels, since a later one may.
const PageLabels& PageLabelComposer::labels() const { return m_labelled ? m_ranges : m_none; }

}  // namespace quillo::pdfdoc
