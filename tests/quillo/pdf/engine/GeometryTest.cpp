/*
 * Pins down the arithmetic that carries a rectangle between fractions of the displayed page,
 * measured from its top left, and points in page space, measured from the bottom left, and how a
 * page scope turns into page indexes. BlankPage supplies real pages with a chosen media box and
 * rotation, and the two expect helpers compare results field by field. The tests share no state,
 * so they can run in any order.
 */
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/PageScope.h"
#include "platform/pdf/PageGeometry.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace quillo::pdf {
namespace {

void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

void expectNormalized(const NormalizedRect& actual, const NormalizedRect& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

// A blank page in a document of its own.
struct BlankPage {
    // The page is composed from a size alone, so an origin such as (10, 20) comes in only through
    // setBounds.
    BlankPage(Rect media, int rotation) : document(pdfdoc::Document::create())
    {
        document->insertComposedPage(0, {media.width, media.height}, {});
        page.emplace(*document->page(0));
        page->setBounds(pdfdoc::Box::media, media);
        page->setRotation(rotation);
    }
    // Declared before page so that it is destroyed after it, since members go in reverse order.
    std::unique_ptr<pdfdoc::Document> document;
    std::optional<pdfdoc::Page> page;
};

TEST(NormalizedRectTest, clampingKeepsTheRectangleOnThePage)
{
    struct Case {
        const char* name;
        NormalizedRect in, want;
    };
    // The size is held between 0.01 and 1, and the position gives way to it: a width of 0.2 at x
    // 0.95 would end at 1.15, so x moves back to 1 - 0.2 = 0.8.
    const Case cases[] = {
        {"overhanging right", {0.95, 0.5, 0.2, 0.3}, {0.8, 0.5, 0.2, 0.3}},
        {"too wide and too flat", {-0.2, 0.1, 1.5, 0.005}, {0, 0.1, 1, 0.01}},
        {"inside stays", {0.1, 0.2, 0.3, 0.4}, {0.1, 0.2, 0.3, 0.4}},
        {"exactly a hundredth", {0.5, 0.5, 0.01, 0.01}, {0.5, 0.5, 0.01, 0.01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNormalized(c.in.clamped(), c.want);
    }
    // NaN passes through clamping instead of becoming one of the bounds. EXPECT_NEAR fails on NaN,
    // so these fields need isnan.
    const auto nan = NormalizedRect{std::nan(""), 0.2, 0.5, std::nan("")}.clamped();
    EXPECT_TRUE(std::isnan(nan.x));
    EXPECT_TRUE(std::isnan(nan.height));
    expectNormalized(NormalizedRect::centered(0.5, 0.2), {0.25, 0.4, 0.5, 0.2});
}

TEST(PDFGeometryTest, rotationsFoldToQuarterTurns)
{
    // Halves round up to the next quarter turn, so 45 gives 90 while 44 gives 0. -45 is the same
    // turn as 315, which rounds to 360 and folds to 0.
    const std::pair<int, int> cases[] = {{0, 0}, {90, 90}, {-90, 270}, {45, 90}, {44, 0}, {315, 0},
                                         {450, 90}, {-270, 90}, {135, 180}, {720, 0}, {-45, 0}};
    for (const auto& [in, want] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(pdfdoc::normalizedRotation(in), want);
    }
    BlankPage turned({0, 0, 612, 792}, 90);
    EXPECT_EQ(PDFGeometry::normalizedRotation(*turned.page), 90);
    EXPECT_EQ(PDFGeometry::displaySize(*turned.page), (Size{792, 612}));
    BlankPage upright({0, 0, 612, 792}, 180);
    EXPECT_EQ(PDFGeometry::displaySize(*upright.page), (Size{612, 792}));
}

TEST(PDFGeometryTest, normalizedRectanglesMapToPageSpaceAndBack)
{
    struct Case {
        const char* name;
        Rect media;
        int rotation;
        NormalizedRect normalized;
        Rect page;
    };
    // For the upright page, y is flipped: 792 × (1 - 0.2 - 0.25) = 435.6. A shifted media box adds
    // its origin, giving 455.6. On a page turned by 90 the displayed top left is the page's own
    // bottom left, hence the origin (0, 0).
    const Case cases[] = {
        {"turned page, top-left quarter", {0, 0, 612, 792}, 90, {0, 0, 0.5, 0.5}, {0, 0, 306, 396}},
        {"upright page", {0, 0, 612, 792}, 0, {0.1, 0.2, 0.5, 0.25}, {61.2, 435.6, 306, 198}},
        {"shifted media box", {10, 20, 612, 792}, 0, {0.1, 0.2, 0.5, 0.25}, {71.2, 455.6, 306, 198}},
        {"half turn", {0, 0, 612, 792}, 180, {0, 0, 0.5, 0.25}, {306, 0, 306, 198}},
        {"three quarters, shifted", {10, 20, 612, 792}, 270, {0, 0, 0.5, 0.5}, {316, 416, 306, 396}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlankPage blank(c.media, c.rotation);
        const Rect page = PDFGeometry::pageRect(c.normalized, *blank.page);
        expectRect(page, c.page);
        expectNormalized(PDFGeometry::normalizedRect(page, *blank.page), c.normalized);
    }
}

TEST(PDFGeometryTest, viewRectScalesTheClampedFractions)
{
    BlankPage turned({0, 0, 612, 792}, 90);
    expectRect(PDFGeometry::viewRect({0.9, 0, 0.2, 0.5}, *turned.page), {792 * 0.8, 0, 792 * 0.2, 306});
    // A page without width has nothing to take fractions of, so the result is a zero rectangle
    // rather than a division by zero.
    BlankPage empty({0, 0, 0, 792}, 0);
    expectNormalized(PDFGeometry::normalizedRect({0, 0, 10, 10}, *empty.page), {0, 0, 0, 0});
}

TEST(PDFGeometryTest, displayRectsInvertEachOther)
{
    const Rect bounds{0, 0, 200, 100};
    const Rect r{10, 20, 30, 40};
    for (int rotation : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotation);
        expectRect(PDFGeometry::pageRect(PDFGeometry::displayRect(r, rotation, bounds), rotation, bounds), r);
    }
    // At 90 the old y becomes x, the new y is the width less the old right edge, 200 - (10 + 30) =
    // 160, and the sides swap.
    expectRect(PDFGeometry::displayRect(r, 90, bounds), {20, 200 - 40, 40, 30});
}

TEST(PageScopeTest, resolvesAgainstThePageCount)
{
    // Indexes are zero-based, so with three pages -1 and 7 drop out silently.
    EXPECT_EQ(PageScope::pages({-1, 0, 2, 7}).resolved(3), (std::set<int>{0, 2}));
    EXPECT_TRUE(PageScope::allPages().resolved(0).empty());
    EXPECT_TRUE(PageScope::allPages().resolved(-3).empty());
    EXPECT_EQ(PageScope::allPages().resolved(3), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(PageScope::allPages(), PageScope::allPages());
    EXPECT_EQ(PageScope::pages({1, 2}), PageScope::pages({2, 1}));
    EXPECT_FALSE(PageScope::pages({1}) == PageScope::pages({2}));
    // An empty selection is a different scope from all pages, although both resolve to nothing in
    // an empty document.
    EXPECT_FALSE(PageScope::allPages() == PageScope::pages({}));
    std::unordered_set<PageScope> set{PageScope::allPages(), PageScope::pages({1}), PageScope::pages({1})};
    EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace quillo::pdf
