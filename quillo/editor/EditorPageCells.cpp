/*
 * Keeps a short list of live page rows in step with a band that moves over a long column. New
 * pages or a new width go through relayoutUnderView, which rebuilds m_layout, shifts the band to
 * hold the reader's place and then trims the rows; plain scrolling goes straight to updateLive.
 * There m_live becomes the one run of pages near the band, and pages newly half in view are
 * reported, unless a resize, a jump or a new layout brought them in.
 */
#include "quillo/editor/EditorPageCells.h"

#include "quillo/editor/PageColumn.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quillo::editor {

namespace {

// Before the view has a size, the band of a phone's screen at the top.
constexpr double kDefaultBand = 900;

}  // namespace

EditorPageCells::EditorPageCells(QObject* parent) : QAbstractListModel(parent) { }

int EditorPageCells::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_live.size());
}

QVariant EditorPageCells::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_live.size())
        return {};
    // A model row is a position in m_live: with pages 5 to 8 live, row 0 is page 5, which then
    // indexes the layout.
    const std::int64_t page = m_live[static_cast<std::size_t>(index.row())];
    const Cell& cell = m_layout[static_cast<std::size_t>(page)];
    switch (role) {
    case PageRole: return static_cast<int>(page);
    case XRole: return PageColumn::margin;
    case YRole: return cell.y;
    case WidthRole: return m_pageWidth;
    case HeightRole: return cell.height;
    case AspectRole: {
        const auto found = m_aspects.find(page);
        return found == m_aspects.end() ? PageColumn::defaultAspect : found->second;
    }
    default: return {};
    }
}

QHash<int, QByteArray> EditorPageCells::roleNames() const
{
    return {{PageRole, "page"}, {XRole, "cellX"},           {YRole, "cellY"},
            {WidthRole, "cellWidth"}, {HeightRole, "cellHeight"}, {AspectRole, "aspect"}};
}

void EditorPageCells::setPages(std::int64_t pageCount, const std::map<std::int64_t, double>& aspects)
{
    pageCount = std::max<std::int64_t>(pageCount, 0);
    if (pageCount == m_pageCount && aspects == m_aspects)
        return;
    m_pageCount = pageCount;
    m_aspects = aspects;
    relayoutUnderView({YRole, HeightRole, AspectRole});
}

void EditorPageCells::setViewport(double width, double top, double bottom)
{
    // NaN or infinity would break the comparisons the bisections rest on, so such a report is
    // dropped whole and the last band stays.
    if (!std::isfinite(width) || !std::isfinite(top) || !std::isfinite(bottom))
        return;
    if (bottom - top != m_bottom - m_top)
        m_silent = true;  // the view was resized, not scrolled
    m_top = top;
    m_bottom = bottom;
    // The band is stored first, so a new width keeps the place at the new top.
    if (width != m_width) {
        m_width = width;
        relayoutUnderView({WidthRole, YRole, HeightRole});
        return;
    }
    updateLive();
}

// A page's span runs to the top of the next row, gap included, so the rows cover the column
// without holes and a point in a gap still has a row.
EditorPageCells::Cell EditorPageCells::rowSpan(std::int64_t row) const
{
    if (row < 0)
        return {0, padding};
    if (row >= static_cast<std::int64_t>(m_layout.size()))
        return {tileY(), tileHeight + padding};
    const Cell& page = m_layout[static_cast<std::size_t>(row)];
    const double next = row + 1 < static_cast<std::int64_t>(m_layout.size())
        ? m_layout[static_cast<std::size_t>(row + 1)].y
        : tileY();
    return {page.y, next - page.y};
}

// The tile is tested first; then bisection finds the first page whose top is greater than y and
// steps back one. With tops 16, 430 and 844, y = 500 gives page 1 and the fraction 70 / 414, about
// 0.17. A point above the column is held at row -1, fraction 0.
EditorPageCells::Place EditorPageCells::placeOf(double y) const
{
    std::int64_t row = -1;
    if (y >= tileY())
        row = static_cast<std::int64_t>(m_layout.size());
    else if (!m_layout.empty() && y >= m_layout.front().y)
        row = std::partition_point(m_layout.begin(), m_layout.end(), [&](const Cell& c) { return c.y <= y; })
            - m_layout.begin() - 1;
    const Cell span = rowSpan(row);
    return {row, span.height > 0 ? std::clamp((y - span.y) / span.height, 0.0, 1.0) : 0.0};
}

double EditorPageCells::yOf(Place place) const
{
    const auto tile = static_cast<std::int64_t>(m_layout.size());
    if (place.row > tile)
        place = {tile, 0};  // the page is gone: the tile after the last
    const Cell span = rowSpan(place.row);
    return span.y + place.fraction * span.height;
}

// The place is read from the old layout and turned back into a height in the new one, so relayout
// must stand between placeOf and yOf. If page 1 goes from a span of 414 at 430 to one of 828 at
// 844, a top of 500 becomes 844 + 140 = 984.
void EditorPageCells::relayoutUnderView(const QList<int>& changedRoles)
{
    // The first layout, or one before the view has a size, has no place to keep.
    std::optional<Place> kept;
    if (m_bottom > m_top && m_pageWidth > 0 && !m_layout.empty())
        kept = placeOf(m_top);
    m_relayingOut = true;
    relayout();
    bool moved = false;
    if (kept) {
        const double top = yOf(*kept);
        // Shifts under half a point are dropped; a larger one moves both ends alike, so the band's
        // height is kept.
        if (std::abs(top - m_top) >= 0.5) {
            m_bottom += top - m_top;
            m_top = top;
            moved = true;
        }
    }
    updateLive();
    if (!m_live.empty())  // the cells that stay are at new places
        emit dataChanged(index(0), index(static_cast<int>(m_live.size()) - 1), changedRoles);
    if (moved)
        emit viewportTopMoved(m_top);
    m_relayingOut = false;
}

void EditorPageCells::relayout()
{
    const PageColumn column(m_width, m_pageCount, m_aspects);
    m_pageWidth = column.pageWidth();
    m_layout.clear();
    m_layout.reserve(column.frames().size());
    for (const auto& frame : column.frames())
        m_layout.push_back({padding + frame.y, frame.height});
    emit layoutChanged();
}

void EditorPageCells::updateLive()
{
    // One screen above and one below stay made, so a flick finds its pages drawn.
    const double band = m_bottom > m_top ? m_bottom - m_top : kDefaultBand;
    const double top = m_bottom > m_top ? m_top : 0;
    // With a band from 1000 to 1800 the live range is 200 to 2600. Both searches need tops and
    // bottoms that rise with the page number.
    const double from = top - band, to = top + 2 * band;
    const auto first = std::partition_point(m_layout.begin(), m_layout.end(),
                                            [&](const Cell& c) { return c.y + c.height < from; });
    const auto last = std::partition_point(first, m_layout.end(), [&](const Cell& c) { return c.y <= to; });
    const auto lo = static_cast<std::int64_t>(first - m_layout.begin());
    const auto hi = static_cast<std::int64_t>(last - m_layout.begin());  // one past

    // Rows leave from both ends and arrive at both ends: the live pages are one run.
    int row = 0;
    // Live pages 3 to 6 with a new run of 5 to 8 lose rows 0 and 1, then gain rows 2 and 3. Each
    // begin call comes before m_live changes and counts rows as they stand at that moment, as Qt's
    // models require.
    while (row < static_cast<int>(m_live.size()) && m_live[static_cast<std::size_t>(row)] < lo)
        ++row;
    if (row > 0) {
        beginRemoveRows({}, 0, row - 1);
        m_live.erase(m_live.begin(), m_live.begin() + row);
        endRemoveRows();
    }
    int keep = 0;
    while (keep < static_cast<int>(m_live.size()) && m_live[static_cast<std::size_t>(keep)] < hi)
        ++keep;
    if (keep < static_cast<int>(m_live.size())) {
        beginRemoveRows({}, keep, static_cast<int>(m_live.size()) - 1);
        m_live.resize(static_cast<std::size_t>(keep));
        endRemoveRows();
    }
    if (m_live.empty()) {
        if (hi > lo) {
            beginInsertRows({}, 0, static_cast<int>(hi - lo) - 1);
            for (std::int64_t p = lo; p < hi; ++p)
                m_live.push_back(p);
            endInsertRows();
        }
    } else {
        if (m_live.front() > lo) {
            const std::int64_t count = m_live.front() - lo;
            beginInsertRows({}, 0, static_cast<int>(count) - 1);
            std::vector<std::int64_t> head;
            for (std::int64_t p = lo; p < m_live.front(); ++p)
                head.push_back(p);
            m_live.insert(m_live.begin(), head.begin(), head.end());
            endInsertRows();
        }
        if (m_live.back() + 1 < hi) {
            const int at = static_cast<int>(m_live.size());
            beginInsertRows({}, at, at + static_cast<int>(hi - m_live.back() - 1) - 1);
            for (std::int64_t p = m_live.back() + 1; p < hi; ++p)
                m_live.push_back(p);
            endInsertRows();
        }
    }

    // The cells that came at least half into view, each told once until it leaves.
    std::set<std::int64_t> halfShown;
    // Without a real band nothing counts as shown. A page from 1000 to 1800 in a band from 200 to
    // 1400 shows 400 of its 800 and just counts.
    if (m_bottom > m_top)
        for (const auto page : m_live) {
            const Cell& c = m_layout[static_cast<std::size_t>(page)];
            const double shown = std::min(c.y + c.height, m_bottom) - std::max(c.y, m_top);
            if (c.height > 0 && shown >= 0.5 * c.height)
                halfShown.insert(page);
        }
    std::vector<std::int64_t> arrived;
    std::set_difference(halfShown.begin(), halfShown.end(), m_halfShown.begin(), m_halfShown.end(),
                        std::back_inserter(arrived));
    // Stored before the silent return below, so pages that appeared during a jump or a resize are
    // not told by the next small scroll. The test reads m_silent first, which clears it even while
    // a jump is on.
    m_halfShown = std::move(halfShown);
    // A new layout is no scroll: what shows now is where the reader already is.
    if (std::exchange(m_silent, false) || m_jumping || m_relayingOut)
        return;
    if (m_onShown)
        for (const auto page : arrived)
            m_onShown(static_cast<int>(page));
}

double EditorPageCells::columnHeight() const { return tileY() + tileHeight + padding; }

double EditorPageCells::tileY() const
{
    // An empty document puts the tile right under the padding at 16, which makes columnHeight 182.
    if (m_layout.empty())
        return padding;
    return m_layout.back().y + m_layout.back().height + PageColumn::gap;
}

double EditorPageCells::pageWidth() const { return m_pageWidth; }

double EditorPageCells::pageTop(int page) const
{
    if (page < 0 || static_cast<std::size_t>(page) >= m_layout.size())
        return 0;
    return m_layout[static_cast<std::size_t>(page)].y;
}

std::vector<std::int64_t> EditorPageCells::livePages() const { return m_live; }

}  // namespace quillo::editor
