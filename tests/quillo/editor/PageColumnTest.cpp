/*
 * Checks the geometry of a column of pages: the first test lays pages out and maps a height back
 * to a page, the second works out on which page, and where on it, a dragged item lands.
 */
#include "quillo/editor/PageColumn.h"

#include <gtest/gtest.h>

namespace quillo::editor {
namespace {

TEST(PageColumnTest, PagesStackAtTheirAspectWithGapsBetween)
{
    // Page 1 has no size (A4 portrait), page 2 is narrower than 1 : 10.
    const PageColumn column(400, 3, {{0, 2.0}, {2, 0.01}});
    // The width of 400 less a margin of 16 on both sides.
    EXPECT_EQ(column.pageWidth(), 368);
    // An aspect is width over height, so 2.0 gives 368 / 2 = 184.
    EXPECT_EQ(column.frame(0), (graphics::Rect{16, 0, 368, 184}));
    EXPECT_NEAR(column.frame(1).y, 184 + 14, 1e-9);
    EXPECT_NEAR(column.frame(1).height, 368 / (595.0 / 842.0), 1e-9);
    EXPECT_NEAR(column.frame(2).height, 3680, 1e-9) << "raised to 0.1";
    EXPECT_NEAR(column.height(), column.frame(2).maxY(), 1e-9);
    EXPECT_TRUE(column.frame(3).isEmpty());

    struct Case {
        const char* name;
        double y;
        std::optional<std::int64_t> page;
    } cases[] = {
        {"inside the first page", 100, 0},
        {"the upper half of a gap", 184 + 6, 0},
        {"the lower half of a gap", 184 + 8, 1},
        {"above the column", -8, std::nullopt},
        {"below the column", column.height() + 8, std::nullopt},
    };
    // The first gap runs from 184 to 198 and splits at 191: 190 belongs to page 0, 192 to page 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(column.pageAt({100, c.y}), c.page);
    }
}

TEST(PageColumnTest, ADragLandsOnThePageItEndsOver)
{
    const graphics::Size page{368, 476};
    struct Case {
        const char* name;
        std::int64_t source;
        double dy;
        std::int64_t target;
    } cases[] = {
        {"less than half a page stays", 1, 200, 1},
        {"half a page and its gap goes on", 1, 245, 2},
        {"upwards", 2, -490, 1},
        {"past the end stops at the last page", 2, 4900, 3},
        {"past the start stops at the first", 1, -4900, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto drop = PageColumn::drop(c.source, {0.5, 0.5}, page, 36.8, c.dy, 4);
        EXPECT_EQ(drop.page, c.target);
        EXPECT_NEAR(drop.center.x, 0.6, 1e-12);
        // One page and its gap take 476 + 14 = 490. Dragging by 245 from page 1 puts the centre at
        // 238 + 245 - 490 = -7 on page 2, a slightly negative fraction: the centre is not clamped
        // to the page.
        EXPECT_NEAR(drop.center.y, (476 * 0.5 + c.dy - 490.0 * double(c.target - c.source)) / 476, 1e-12);
    }
}

}  // namespace
}  // namespace quillo::editor
