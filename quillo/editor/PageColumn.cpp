/*
 * Stacks the page rectangles once, in the constructor; the lookups then only read that list.
 * Frames run top to bottom in page order, so a page number is an index and a height can be found
 * by binary search. The drop calculation is static and uses the sizes passed in, not the stored
 * frames.
 */
#include "quillo/editor/PageColumn.h"

#include <algorithm>
#include <cmath>

namespace quillo::editor {

PageColumn::PageColumn(double width, std::int64_t pageCount, const std::map<std::int64_t, double>& aspects)
    : m_pageWidth(std::max(width - 2 * margin, 0.0))
{
    double y = 0;
    for (std::int64_t i = 0; i < pageCount; ++i) {
        const double h = m_pageWidth / aspect(aspects, i);
        m_frames.push_back({margin, y, m_pageWidth, h});
        y += h + gap;
    }
}

double PageColumn::aspect(const std::map<std::int64_t, double>& aspects, std::int64_t page)
{
    const auto found = aspects.find(page);
    if (found == aspects.end() || !std::isfinite(found->second))
        return defaultAspect;
    return std::max(found->second, minimumAspect);
}

graphics::Rect PageColumn::frame(std::int64_t page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    return m_frames[static_cast<std::size_t>(page)];
}

std::map<std::int64_t, graphics::Rect> PageColumn::frameMap() const
{
    std::map<std::int64_t, graphics::Rect> out;
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        out.emplace(static_cast<std::int64_t>(i), m_frames[i]);
    return out;
}

double PageColumn::height() const { return m_frames.empty() ? 0 : m_frames.back().maxY(); }

std::optional<std::int64_t> PageColumn::pageAt(graphics::Point point) const
{
    // Finds the first page whose widened top lies below the point, so the page before it is the
    // only candidate. A point exactly mid-gap goes to the lower page.
    const auto after = std::upper_bound(m_frames.begin(), m_frames.end(), point.y,
                                        [](double y, const graphics::Rect& r) { return y < r.y - gap / 2; });
    if (after == m_frames.begin())
        return std::nullopt;
    const auto& r = *(after - 1);
    if (point.y > r.maxY() + gap / 2)
        return std::nullopt;
    return static_cast<std::int64_t>(after - 1 - m_frames.begin());
}

PageColumn::Drop PageColumn::drop(std::int64_t source, graphics::Point startCenter, graphics::Size pageSize,
                                  double dx, double dy, std::int64_t pageCount)
{
    Drop out{source, startCenter};
    // The negated comparisons also turn away NaN sizes, leaving the item at its start.
    if (!(pageSize.width > 0) || !(pageSize.height > 0) || pageCount < 1)
        return out;
    const double pitch = pageSize.height + gap;
    const double steps = std::round(dy / pitch);  // halves away from zero
    const auto target = std::clamp<std::int64_t>(source + static_cast<std::int64_t>(steps), 0, pageCount - 1);
    out.page = target;
    out.center.x = startCenter.x + dx / pageSize.width;
    // Takes off the pages really moved, after the clamp, so a drag past either end stays in the
    // fraction. With height 786, centre 0.5 and dy 500, the pitch is 800, one page is crossed and
    // y is (393 + 500 − 800) ÷ 786, about 0.118.
    out.center.y = (pageSize.height * startCenter.y + dy - pitch * static_cast<double>(target - source)) /
        pageSize.height;
    return out;
}

}  // namespace quillo::editor
