/*
 * Checks the arithmetic behind the page canvas against worked numbers: frames, snapping, resizing
 * and rotation, then the measures used to draw items, the link between scroll offset and page, and
 * the percent read-outs. The functions get all they need as arguments and return their result, so
 * the tests share no state and can run in any order. Items are given as fractions of the page and
 * most results are in points, with y growing downwards. Where results are compared exactly, the
 * expected values are written so that no rounding difference can arise.
 */
#include "quillo/editor/EditorBars.h"
#include "quillo/editor/ItemLook.h"
#include "quillo/editor/PageCanvas.h"
#include "quillo/editor/PageScroller.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "tests/quillo/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillo::editor::test {
namespace {

using graphics::Point;
using graphics::Rect;
using graphics::Size;
using Axis = SnapGuide::Axis;

// Compares each axis on its own, so a failure shows which one is off. Callers pass a wider
// tolerance where sines and cosines add rounding error.
void expectNear(Point a, Point b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(PageCanvasGeometry, FramesAreWidenedToATouchTargetAboutTheirCentre)
{
    struct Case {
        const char* name;
        Size size;
        // In points on a 600 × 800 page. A width of 0.01 is only 6 points; it becomes 28 and
        // starts at 300 − 14 = 286. A height of 0.01 is 8 points; it becomes 22 and starts at 400
        // − 11 = 389.
        Rect want;
    } cases[] = {
        {"large enough", {0.5, 0.25}, {150, 300, 300, 200}},
        {"too narrow: 28 wide", {0.01, 0.25}, {286, 300, 28, 200}},
        {"too short: 22 tall", {0.5, 0.01}, {150, 389, 300, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = shapeItem({0.5, 0.5}, c.size);
        EXPECT_EQ(PageCanvas::itemFrame(item, {600, 800}), c.want);
    }
    // 100 − 20 = 80 and 200 − 52 = 148 for the corner, 200 + 40 = 240 and 60 + 52 + 20 = 132 for
    // the size.
    EXPECT_EQ(PageCanvas::hitArea({100, 200, 200, 60}), (Rect{80, 148, 240, 132}))
        << "20 points left, right and below, 52 above";
}

TEST(PageCanvasGeometry, AngleBadgeReadsTheAngleInTheHalfOpenTurn)
{
    // Angles are brought into the range above −180 up to and including 180, so 270 reads −90 and
    // −180 reads 180. A value that rounds to zero carries no minus sign: 359.97 is −0.03 and reads
    // 0.0. The minus is the typographic one, U+2212.
    struct Case {
        double degrees;
        const char* want;
    } cases[] = {
        {30, "30.0°"},      {390, "30.0°"},   {-30, "\u221230.0°"}, {330, "\u221230.0°"}, {180, "180.0°"},
        {-180, "180.0°"},   {270, "\u221290.0°"}, {-0.04, "0.0°"}, {359.97, "0.0°"}, {-0.06, "\u22120.1°"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(PageCanvas::angleText(c.degrees), c.want);
    }
}

TEST(PageCanvasGeometry, SnapsEachAxisToTheNearestCandidateStrictlyWithinTheThreshold)
{
    const auto item = shapeItem({0.3, 0.3}, {0.2, 0.1});
    auto other = shapeItem({0.7, 0.42});
    // The moved item is in the list too, as it is on a real page, and has to be left out of the
    // candidates.
    const std::vector<OverlayItem> items{item, other};
    const double t = 0.018;
    // A guide's position is the centre the item would snap to, not the line its edge touches. For
    // the left margin that is half the width plus 5 %, 0.1 + 0.05 = 0.15, and 0.16 is near enough.
    // Guides are compared exactly, so the margins are written as sums instead of rounded results.
    struct Case {
        const char* name;
        Point proposed;
        std::set<SnapGuide> guides;
        Point want;
    } cases[] = {
        {"free", {0.3, 0.3}, {}, {0.3, 0.3}},
        {"centre line", {0.51, 0.3}, {{Axis::vertical, 0.5}}, {0.5, 0.3}},
        {"exactly the threshold away does not snap", {0.5 + t, 0.3}, {}, {0.5 + t, 0.3}},
        {"left margin: the edge 5 % in", {0.16, 0.3}, {{Axis::vertical, 0.2 / 2 + 0.05}}, {0.15, 0.3}},
        {"right margin", {0.84, 0.3}, {{Axis::vertical, 1 - 0.05 - 0.2 / 2}}, {0.85, 0.3}},
        {"another item's centre, both axes", {0.705, 0.415}, {{Axis::vertical, 0.7}, {Axis::horizontal, 0.42}},
         {0.7, 0.42}},
        {"its own centre is no candidate", {0.3, 0.3}, {}, {0.3, 0.3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // If the item's own centre were a candidate, the cases proposing (0.3, 0.3) would return
        // guides there, although the position would look right.
        const auto snap = PageCanvas::snap(item, c.proposed, items, t);
        EXPECT_EQ(snap.guides, c.guides);
        expectNear(snap.center, c.want);
    }
    // A tie, at distances a double holds exactly: the centre line, listed first, wins.
    other.center = {0.75, 0.9};
    // 0.625 is 0.125 away from both 0.5 and 0.75, and the threshold of 0.2 admits both. The right
    // margin at 0.85 is out of reach, so only the order of the candidates decides.
    const std::vector<OverlayItem> tied{item, other};
    const auto guides = PageCanvas::snap(item, {0.625, 0.3}, tied, 0.2).guides;
    EXPECT_TRUE(guides.contains({Axis::vertical, 0.5}));
    EXPECT_FALSE(guides.contains({Axis::vertical, 0.75}));
}

TEST(PageCanvasGeometry, ResizeKeepsTheOppositeSideOrCornerInPlace)
{
    const Rect frame{100, 100, 200, 100};  // centre (200, 150)
    // A factor is the finger's distance from the fixed side now, divided by that at the start. For
    // the trailing handle the fixed side is x = 100: from 300 to 500 is 400 / 200 = 2, and the
    // centre moves to 300 so that the side stays put. At 2000 the factor of 9.5 is cut to 8.
    // Dragging the leading handle across the fixed side at 300 gives −0.5, which becomes 0.1.
    struct Case {
        const char* name;
        double rotation;
        ResizeHandle handle;
        // Both points are on the page, even for a turned item. At 90° the fixed side is at (200,
        // 50), so 400 / 200 = 2 is measured downwards. A start 0.3 points from the fixed side
        // would make the quotient explode, so the factor stays 1 there.
        Point start, location;
        double sx, sy;
        Point center;
    } cases[] = {
        {"trailing doubles the width", 0, ResizeHandle::trailing, {300, 150}, {500, 150}, 2, 1, {300, 150}},
        {"trailing ignores vertical movement", 0, ResizeHandle::trailing, {300, 150}, {500, 400}, 2, 1, {300, 150}},
        {"top halves the height", 0, ResizeHandle::top, {200, 100}, {200, 150}, 1, 0.5, {200, 175}},
        {"bottom-trailing grows both", 0, ResizeHandle::bottomTrailing, {300, 200}, {400, 250}, 1.5, 1.5, {250, 175}},
        {"factors stay within 0.1 … 8", 0, ResizeHandle::trailing, {300, 150}, {2000, 150}, 8, 1, {900, 150}},
        {"a flip is clamped to 0.1", 0, ResizeHandle::leading, {100, 150}, {400, 150}, 0.1, 1, {290, 150}},
        {"a start within half a point of the anchor keeps 1", 0, ResizeHandle::trailing, {100.3, 150}, {300, 150}, 1,
         1, {200, 150}},
        // Turned a quarter: the trailing handle sits below the centre, the anchor above it.
        {"rotated 90°", 90, ResizeHandle::trailing, {200, 250}, {200, 450}, 2, 1, {200, 250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto step = PageCanvas::resizeStep(frame, c.rotation, c.handle, c.start, c.location);
        EXPECT_NEAR(step.sx, c.sx, 1e-9);
        EXPECT_NEAR(step.sy, c.sy, 1e-9);
        expectNear(step.center, c.center, 1e-6);
    }
}

TEST(PageCanvasGeometry, AFinishedResizeStaysWithinTheBoundsOfItsKind)
{
    const Size page{600, 800};
    // Page width over height, 600 / 800. It converts a width given as a fraction of the page width
    // into a height given as a fraction of its height.
    const double aspect = 0.75;
    auto text = textItem("Hi", {0.5, 0.5}, {0.3, 0.05});
    std::get<OverlayItem::Text>(text.kind).style.relativeSize = 0.04;
    // The three factors are the uniform one, then width and height. A text follows the first: the
    // height doubles too although its own factor is 1.
    const auto grown = PageCanvas::applyResize(text, Point{300, 400}, page, 2, 2, 1, aspect);
    EXPECT_NEAR(std::get<OverlayItem::Text>(grown.kind).style.relativeSize, 0.08, 1e-12)
        << "a text scales as a whole, its font with it";
    EXPECT_NEAR(grown.size.width, 0.6, 1e-12);
    EXPECT_NEAR(grown.size.height, 0.1, 1e-12);
    const auto huge = PageCanvas::applyResize(text, std::nullopt, page, 40, 40, 40, aspect);
    // However large the factor, the font ends at 0.5 of the page width and the box at 1.6 pages
    // each way.
    EXPECT_EQ(std::get<OverlayItem::Text>(huge.kind).style.relativeSize, 0.5);
    EXPECT_EQ(huge.size, (Size{1.6, 1.6}));

    // A shape uses the separate factors: 0.01 would make it vanish and is held at a width of 0.03,
    // while 30 is held at a height of 2. The centre (−50, 900) is off the page on both axes.
    const auto shape = PageCanvas::applyResize(shapeItem({0.5, 0.5}), Point{-50, 900}, page, 1, 0.01, 30, aspect);
    EXPECT_EQ(shape.center, (Point{0.02, 0.98})) << "the centre is kept on the page";
    EXPECT_EQ(shape.size, (Size{0.03, 2}));

    // A picture 200 × 100 pixels keeps its proportions under a pinch, frees them for good under unequal factors.
    const auto png = imaging::encodePNG(imaging::Image(200, 100));
    OverlayItem picture{foundation::Uuid::random(), OverlayItem::Image{{*png, false}}, {0.5, 0.5}, {0.4, 0.15}, 0, false, false, std::nullopt};
    const auto pinched = PageCanvas::applyResize(picture, std::nullopt, page, 2, 2, 2, aspect);
    EXPECT_NEAR(pinched.size.width, 0.8, 1e-12);
    // 0.8 of 600 is 480 points wide, so a 2 : 1 picture is 240 points high, 0.3 of 800.
    EXPECT_NEAR(pinched.size.height, 0.8 * aspect / 2, 1e-12);
    EXPECT_FALSE(std::get<OverlayItem::Image>(pinched.kind).payload.stretches);
    // Unequal factors for width and height mark the picture as stretched. From then on the
    // separate factors count and the uniform 1.5 does not: the width doubles and the height stays
    // 0.15.
    const auto stretched = PageCanvas::applyResize(picture, std::nullopt, page, 1.5, 2, 1, aspect);
    EXPECT_TRUE(std::get<OverlayItem::Image>(stretched.kind).payload.stretches);
    EXPECT_EQ(stretched.size, (Size{0.8, 0.15}));
    // Undecodable bytes keep the proportions of the current size.
    OverlayItem broken{foundation::Uuid::random(), OverlayItem::Image{{{1, 2, 3}, false}}, {0.5, 0.5}, {0.2, 0.1}, 0, false, false, std::nullopt};
    const auto kept = PageCanvas::applyResize(broken, std::nullopt, page, 2, 2, 2, aspect);
    EXPECT_NEAR(kept.size.height, 0.4 * aspect / 2, 1e-12);
}

TEST(PageCanvasGeometry, RotationSnapsToFifteenDegreesWithinFour)
{
    const Point c{300, 300};
    // A point 100 points from the centre, in the given direction. As y grows downwards, a positive
    // angle turns clockwise on screen.
    const auto at = [&](double degrees) {
        const double r = degrees * std::numbers::pi / 180;
        return Point{c.x + 100 * std::cos(r), c.y + 100 * std::sin(r)};
    };
    // The snap applies to the resulting angle, not to the turn. 350 + 28 = 378 is 3 from 375 and
    // snaps, whereas snapping the turn to 30 would give 380. 170 + 20 = 190 is 5 from 195 and
    // stays, as does 10, which is 5 from 15.
    struct Case {
        double from, turn, want;
    } cases[] = {
        {0, 13, 15}, {0, 10, 10}, {0, 44, 45}, {0, -11.5, -15}, {170, 20, 190}, {350, 28, 375},
    };
    for (const auto& c2 : cases) {
        SCOPED_TRACE(c2.turn);
        EXPECT_NEAR(PageCanvas::rotationAngle(c2.from, c, at(0), at(c2.turn)), c2.want, 1e-9)
            << "never wrapped into a range";
    }
}

TEST(PageCanvasGeometry, AccessibilityLabelsNameWhatIsThere)
{
    pdf::FormFieldStyle radio(pdf::FormFieldStyle::Shape::radio, 1, false);
    // A choice is told apart from the others by its export value, so that is read out and not the
    // field's name.
    radio.exportValue = "Large";
    pdf::FormFieldStyle text(pdf::FormFieldStyle::Shape::text, 1, false);
    text.name = "first_name";
    struct Case {
        const char* name;
        OverlayItem item;
        const char* want;
    } cases[] = {
        {"text", textItem("Hello", {0.5, 0.5}), "Text: Hello"},
        {"shape", shapeItem({0.5, 0.5}), "Rectangle shape"},
        {"blur", blurItem({0.5, 0.5}, {0.2, 0.2}), "Blurred area"},
        {"radio by its export value", fieldItem(radio, {0.5, 0.5}), "Choice field: Large"},
        {"text field by its name, words apart", fieldItem(text, {0.5, 0.5}), "Text field: first name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageCanvas::accessibilityLabel(c.item), c.want);
    }
}

TEST(ItemLook, ShapesArrowsAndHighlights)
{
    const Size page{600, 848};
    using Form = OverlayItem::ShapeStyle::Form;
    const auto arrow = ItemLook::shape({Form::arrow, 0, 1, 0.004, false}, {200, 40}, page);
    // 0.004 of the page width, 600 points.
    EXPECT_NEAR(arrow.lineWidth, 2.4, 1e-12);
    EXPECT_NEAR(arrow.head, 36, 1e-12);
    // The tip is at the right edge, halfway down: (200, 20). The base of the head is one head
    // length back, 200 − 36 = 164, and spreads 19.8 to either side of the middle. The shaft ends
    // at 178.4, inside the head, so that it does not show at the tip.
    expectNear(arrow.shaftEnd, {178.4, 20}, 1e-9);
    expectNear(arrow.baseTop, {164, 0.2}, 1e-9);
    expectNear(arrow.baseBottom, {164, 39.8}, 1e-9);
    const auto thin = ItemLook::shape({Form::arrow, 0, 1, 0.001, false}, {10, 22}, page);
    // 0.001 × 600 = 0.6 is raised to a line of at least one point.
    EXPECT_EQ(thin.lineWidth, 1);
    EXPECT_EQ(thin.head, 3);
    EXPECT_NEAR(ItemLook::shape({Form::highlight, 0, 1, 0.004, false}, {10, 10}, page).alpha, 0.45, 1e-12);
    // Not in plain proportion to the opacity: 0.4 × 0.45 would be 0.18.
    EXPECT_NEAR(ItemLook::shape({Form::highlight, 0, 0.4, 0.004, false}, {10, 10}, page).alpha, 0.16, 1e-12);
    // Even at strength 0 a blur placeholder is darkened a little, so that it can be seen.
    EXPECT_NEAR(ItemLook::blurDarkness(0), 0.12, 1e-12);
    EXPECT_NEAR(ItemLook::blurDarkness(1), 0.22, 1e-12);
}

TEST(ItemLook, FieldPlaceholdersShowTheirLabelRowFromFifteenPoints)
{
    using S = pdf::FormFieldStyle::Shape;
    pdf::FormFieldStyle date(S::date, 3, false);
    struct Case {
        const char* name;
        pdf::FormFieldStyle style;
        Size frame;
        bool row;
        double font;
        const char* label;
    } cases[] = {
        {"14 points tall: the box only", pdf::FormFieldStyle(S::text, 1, false), {100, 14}, false, 7, "field 1"},
        {"15 points: type of 7.5", pdf::FormFieldStyle(S::text, 1, false), {100, 15}, true, 7.5, "field 1"},
        {"from 22 points: 11", pdf::FormFieldStyle(S::text, 1, false), {100, 40}, true, 11, "field 1"},
        {"a date named field_3", date, {100, 30}, true, 11, "field 3"},
        {"a toggle has no row", pdf::FormFieldStyle(S::checkbox, 1, false), {30, 30}, false, 11, "field 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = ItemLook::field(c.style, c.frame);
        EXPECT_EQ(look.showsLabelRow, c.row);
        // Type is half the frame's height and at most 11: 14 gives 7, 15 gives 7.5, and anything
        // from 22 gives 11.
        EXPECT_NEAR(look.fontSize, c.font, 1e-12);
        EXPECT_EQ(look.labelText, c.label);
    }
    // Without a name the label falls back to the name of the kind, so a placeholder is never
    // blank.
    date.name.clear();
    EXPECT_EQ(ItemLook::field(date, {100, 30}).labelText, "Date");
    const auto radio = ItemLook::field(pdf::FormFieldStyle(S::radio, 1, false), {20, 30});
    EXPECT_TRUE(radio.isCircle);
    EXPECT_EQ(radio.toggleSymbol, "circle");
    EXPECT_EQ(radio.toggleSymbolSize, 12);
    EXPECT_EQ(ItemLook::field(pdf::FormFieldStyle(S::checkbox, 1, false), {20, 30}).cornerRadius, 2);
}

TEST(ItemLook, SkeletonBlocksFollowThePageHeight)
{
    const auto s = ItemLook::skeleton({600, 780});
    // The unit grows with the page's height, 780 giving 30. In the same proportion a page of 100
    // would get less than 4, so the 6 at the end of this test is a lower limit.
    EXPECT_EQ(s.unit, 30);
    // Fatal, because the checks below index up to block 11.
    ASSERT_EQ(s.blocks.size(), 12u);
    EXPECT_EQ(s.blocks[0], (Rect{42, 42, 600 * 0.46 * 0.82, 27}));
    EXPECT_NEAR(s.blocks[1].y - s.blocks[0].maxY(), 42, 1e-9) << "0.45 + 0.5 + 0.45 units";
    EXPECT_EQ(s.blocks[1].height, 15);
    EXPECT_NEAR(s.blocks[7].width, 600 * 0.82 * 0.52, 1e-9);
    EXPECT_NEAR(s.blocks[11].width, 600 * 0.82 * 0.4, 1e-9);
    EXPECT_EQ(ItemLook::skeleton({100, 100}).unit, 6);
}

TEST(ItemLook, TiledCopiesAreTheBurnInsAndBoundedByThePage)
{
    const Size page{600, 848};
    OverlayItem tiled{foundation::Uuid::random(), OverlayItem::TiledText{{"DRAFT", 0.05, 0, 0.3, true}, 0.34},
                      {0.5, 0.5}, {1, 1}, -30, false, true, OverlayItem::AnnotationRole::watermark};
    const auto tiles = ItemLook::tiles(tiled, page);
    EXPECT_EQ(tiles.fontSize, 30);
    // The text is measured with a real font, so its size can differ between machines. The expected
    // count is derived from the measured size, which must not be empty.
    ASSERT_GT(tiles.textSize.width, 0);
    // The spacing is a fraction of the page width: 0.34 × 600 = 204 points. A copy takes at least
    // that much each way, and more when the text with its share of the gap is larger, so copies do
    // not overlap.
    const double gap = 0.34 * 600;
    const double across = std::max(gap, tiles.textSize.width + 0.6 * gap);
    const double down = std::max(gap, tiles.textSize.height + 0.5 * gap);
    const auto rows = static_cast<std::size_t>(std::ceil((848 + 2 * gap) / down));
    // Copies go on until one step past the right edge. If a step were 240 points, a row starting
    // at −240 would hold 1080 / 240, rounded up to 5, and one starting at −120 would hold 960 /
    // 240 = 4. Every second row is shifted by half a step in this way.
    const auto perRow = [&](double start) { return static_cast<std::size_t>(std::ceil((600 + across - start) / across)); };
    std::size_t want = 0;
    for (std::size_t r = 0; r < rows; ++r)
        want += perRow(r % 2 == 0 ? -across : -across / 2);
    EXPECT_EQ(tiles.origins.size(), want);
    // The first copy starts off the page, above and to the left, so that the corner is covered as
    // well.
    expectNear(tiles.origins.front(), {-across, -gap}, 1e-9);

    // The smallest spacing behaves as 0.08; an oversized sidecar item is cut to the page's reach.
    auto tight = tiled;
    std::get<OverlayItem::TiledText>(tight.kind).spacing = 0.02;
    auto floor = tiled;
    std::get<OverlayItem::TiledText>(floor.kind).spacing = 0.08;
    EXPECT_EQ(ItemLook::tiles(tight, page).origins.size(), ItemLook::tiles(floor, page).origins.size());
    auto huge = floor;
    // A thousand pages each way. Without a limit the number of copies would grow with the area,
    // into the millions.
    huge.size = {1000, 1000};
    const auto bounded = ItemLook::tiles(huge, page).origins.size();
    const double diagonal = std::hypot(600.0, 848.0);
    // Steps are at least 0.08 × 600 = 48 points, and no direction needs to reach further than the
    // diagonal of about 1039 points. With 3 to spare that is under 25 per direction, some 607
    // copies in all.
    EXPECT_LT(bounded, static_cast<std::size_t>((diagonal / 48 + 3) * (diagonal / 48 + 3)));
    EXPECT_GT(bounded, ItemLook::tiles(floor, page).origins.size());
}

TEST(PageScroller, VisiblePageAndJumpAreInversesOverTheScrollRange)
{
    // The page is offset / (content − bounds) × (pages − 1), rounded and held to the existing
    // pages. 1500 / 4000 × 4 = 1.5 goes up to page 2, 1499 stays on 1. Content of 800 in a view of
    // 1000 has nothing to scroll; a range of one point avoids a division by zero or less, so an
    // offset of 1 is the last page.
    struct Case {
        const char* name;
        double offset, content, bounds;
        std::int64_t pages;
        std::optional<std::int64_t> want;
    } cases[] = {
        {"one page: nothing", 0, 5000, 1000, 1, std::nullopt},
        {"no pages: nothing", 0, 0, 1000, 0, std::nullopt},
        {"1499 of 4000 over 5 pages", 1499, 5000, 1000, 5, 1},
        {"1500: halves away from zero", 1500, 5000, 1000, 5, 2},
        {"past the end: the last", 9000, 5000, 1000, 5, 4},
        {"above the top: the first", -50, 5000, 1000, 5, 0},
        {"content no taller than the view: a point is the range", 1, 800, 1000, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageScroller::visiblePage(c.offset, c.content, c.bounds, c.pages), c.want);
    }
    // The inverse: 2 of 4 steps over 4000 points.
    EXPECT_EQ(PageScroller::jumpOffset(2, 5, 5000, 1000), 2000);
    EXPECT_EQ(PageScroller::jumpOffset(3, 1, 5000, 1000), 0) << "one page: the top";
    EXPECT_EQ(PageScroller::jumpOffset(1, 2, 800, 1000), 1) << "at most a point";
    EXPECT_TRUE(PageScroller::appliesZoom(1, 2.5, false));
    EXPECT_FALSE(PageScroller::appliesZoom(1, 2.5, true)) << "the pinch keeps control";
    // The two directions have different thresholds: a difference of 0.005 is too small to be
    // pushed into the view, yet large enough to be written back from it.
    EXPECT_FALSE(PageScroller::appliesZoom(2.5, 2.505, false));
    EXPECT_TRUE(PageScroller::writesBackZoom(2.5, 2.505));
}

TEST(EditorBars, ReadOutsRoundToTheNearestPercent)
{
    // 0.29 × 100 is slightly below 29 in binary floating point, so cutting off the decimals would
    // show 28%.
    struct Case {
        double value;
        const char* want;
    } cases[] = {{0.09, "9%"}, {0.03, "3%"}, {0.2, "20%"}, {0.05, "5%"}, {1, "100%"}, {0.3, "30%"}, {0.29, "29%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EditorBars::percentReadout(c.value), c.want);
    }
    const auto arrow = EditorBars::pickedShape(OverlayItem::ShapeStyle::Form::arrow, false);
    EXPECT_EQ(arrow, (OverlayItem::ShapeStyle{OverlayItem::ShapeStyle::Form::arrow, 0xFF6B5E, 1.0, 0.006, false}));
}

}  // namespace
}  // namespace quillo::editor::test
