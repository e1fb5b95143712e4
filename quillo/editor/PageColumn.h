#pragma once

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace quillo::editor {

// The one layout of the editor's pages: a column of the view's width W, each
// page W − 32 wide at x 16, as tall as its aspect (width ÷ height, raised to
// 0.1, A4 portrait when unknown) makes it, 14 points between pages. The
// markup canvas's page frames, the move of an item across pages, the page
// list and its scroll offsets all come from here.
struct PageColumn {
    static constexpr double margin = 16;
    static constexpr double gap = 14;
    static constexpr double minimumAspect = 0.1;
    static constexpr double defaultAspect = 595.0 / 842.0;

    PageColumn(double width, std::int64_t pageCount, const std::map<std::int64_t, double>& aspects);

    // The aspect a page is laid out with.
    static double aspect(const std::map<std::int64_t, double>& aspects, std::int64_t page);

    double pageWidth() const { return m_pageWidth; }
    std::int64_t pageCount() const { return static_cast<std::int64_t>(m_frames.size()); }
    // Page i's rectangle in the column (y from the column's top); empty outside the document.
    graphics::Rect frame(std::int64_t page) const;
    const std::vector<graphics::Rect>& frames() const { return m_frames; }
    std::map<std::int64_t, graphics::Rect> frameMap() const;
    // The height of the whole column (no gap after the last page).
    double height() const;
    // The page whose rectangle, widened by half a gap above and below, holds
    // the point's height; none outside the column.
    std::optional<std::int64_t> pageAt(graphics::Point point) const;
    // The top of a page (0 outside the document).
    double offset(std::int64_t page) const { return frame(page).y; }

    // Where an item dragged from `source` by (dx, dy) points lands: the page
    // `round(dy ÷ (height + gap))` pages away (halves away from zero, kept in
    // the document), and its centre in that page's fractions. Page sizes are
    // the source page's, in the same points as the drag.
    struct Drop {
        std::int64_t page = 0;
        graphics::Point center;
    };
    static Drop drop(std::int64_t source, graphics::Point startCenter, graphics::Size pageSize, double dx, double dy,
                     std::int64_t pageCount);

private:
    double m_pageWidth = 0;
    std::vector<graphics::Rect> m_frames;
};

}  // namespace quillo::editor
