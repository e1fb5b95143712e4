/*
 * Checks the rules behind the editor's bars by calling plain functions with fixed inputs, without
 * a session, a document or a screen. The longer tests walk tables: a row holds a name, the input
 * and the expected result, and SCOPED_TRACE puts that name into a failure. They cover which bottom
 * bar wins when several modes are on, how the page scrubber maps between a touch and a page, what
 * a form mark or shape is armed with, and how boxes and labels are worked out. The tests share
 * nothing but the State builder, so their order does not matter.
 */
#include "quillo/editor/EditorScreenBars.h"

#include <gtest/gtest.h>

namespace quillo::editor {
namespace {

using Form = OverlayItem::ShapeStyle::Form;

// A state with the named modes on.
struct State : BottomBarState {
    // The setters return the object by reference so that calls chain on a temporary; the result is
    // copied into Case::state before that temporary ends. State adds no data to BottomBarState, so
    // nothing is lost when it is passed as one.
    State& text() { editingText = true; return *this; }
    State& pageText() { editingPageText = true; return *this; }
    State& markup() { markingUp = true; return *this; }
    State& watermark() { editingWatermark = true; return *this; }
    State& numbering() { editingNumbering = true; return *this; }
    State& open(EditorPanel p) { panel = p; return *this; }
    State& selected() { hasSelection = true; return *this; }
    State& placing() { isPlacing = true; return *this; }
    State& immersive() { isImmersive = true; return *this; }
};

// Rows with two modes on pin the order between them: page text before markup, then watermark,
// numbering, a panel with its own bar, a selection, placing, and immersive last. The signature and
// paper panels have no bar, so the choice falls through to what comes after panels.
TEST(EditorScreenBarsTest, TheFirstModeThatHoldsChoosesTheBottomBar)
{
    struct Case {
        const char* name;
        State state;
        BottomBar bar;
    } cases[] = {
        {"nothing on", State(), BottomBar::toolbar},
        {"in-place text wins over markup and a panel",
         State().text().markup().open(EditorPanel::shapes).selected(),
         BottomBar::textEditing},
        {"page text over markup", State().pageText().markup(), BottomBar::pageText},
        {"markup over the watermark", State().markup().watermark(), BottomBar::markup},
        {"watermark over numbering", State().watermark().numbering(), BottomBar::watermark},
        {"numbering over a panel", State().numbering().open(EditorPanel::forms), BottomBar::numbering},
        {"the shapes panel over a selection", State().open(EditorPanel::shapes).selected(), BottomBar::shapes},
        {"the fields panel", State().open(EditorPanel::fields), BottomBar::fields},
        {"the forms panel", State().open(EditorPanel::forms).immersive(), BottomBar::forms},
        {"the signature panel chooses nothing: a selection", State().open(EditorPanel::signature).selected(),
         BottomBar::inspector},
        {"the paper panel chooses nothing: placing", State().open(EditorPanel::paperSize).placing(),
         BottomBar::placing},
        {"the paper panel chooses nothing: immersive", State().open(EditorPanel::paperSize).immersive(),
         BottomBar::none},
        {"the signature panel chooses nothing: the toolbar", State().open(EditorPanel::signature), BottomBar::toolbar},
        {"a selection shows while immersive", State().selected().immersive(), BottomBar::inspector},
        {"a selection over an armed tool", State().selected().placing(), BottomBar::inspector},
        {"placing hides the toolbar whatever immersive says", State().placing().immersive(),
         BottomBar::placing},
        {"placing, not immersive", State().placing(), BottomBar::placing},
        {"immersive alone", State().immersive(), BottomBar::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bottomBar(c.state), c.bar);
    }
    // The two lists pin which bars slide in and which do not; placing and none are in neither. The
    // raw value is printed because the loops have no trace name.
    for (const auto bar : {BottomBar::markup, BottomBar::watermark, BottomBar::numbering, BottomBar::shapes,
                           BottomBar::fields, BottomBar::forms})
        EXPECT_TRUE(slidesIn(bar)) << rawValue(bar);
    for (const auto bar : {BottomBar::textEditing, BottomBar::pageText, BottomBar::inspector, BottomBar::toolbar})
        EXPECT_FALSE(slidesIn(bar)) << rawValue(bar);
}

TEST(EditorScreenBarsTest, TheScrubberPlacesItsThumbAndFindsThePageUnderTheFinger)
{
    // A track of 100 points: the scrubber is 156 high with insets of 28.
    constexpr double h = 156;
    // The insets come off both ends: 156 - 28 - 28 = 100.
    EXPECT_EQ(PageScrubber::track(h), 100);
    // The rows fit (y - 28) / track × (pageCount - 1), rounded and held within the pages. For
    // three pages y = 53 gives 0.25 × 2 = 0.5, which rounds to page 1, while y = 52 gives 0.48 and
    // page 0. At y = 400 the result 7.44 is held to page 2, and a document without pages answers
    // 0.
    struct Case {
        const char* name;
        double y;
        std::int64_t pageCount;
        std::int64_t page;
    } cases[] = {
        {"a quarter of three pages rounds half away from zero", 28 + 25, 3, 1},
        {"just short of it", 28 + 24, 3, 0},
        {"above the track", 0, 3, 0},
        {"below the track", 400, 3, 2},
        {"the track's end", 128, 5, 4},
        {"one page", 80, 1, 0},
        {"no pages", 80, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageScrubber::page(c.y, h, c.pageCount), c.page);
    }

    // With one page, pageCount - 1 is zero, so the position cannot come from dividing by it; the
    // thumb rests at the upper inset.
    EXPECT_EQ(PageScrubber::thumbY(h, 1, 0), 28) << "one page: at the track's top";
    // The inverse of page(): 28 + 1/2 × 100 = 78, and the last page lands on the track's end at 28
    // + 100 = 128.
    EXPECT_EQ(PageScrubber::thumbY(h, 3, 1), 78);
    EXPECT_EQ(PageScrubber::thumbY(h, 3, 2), 128);
    // Shorter than the insets: a track of 1 point, every touch the first or last page.
    EXPECT_EQ(PageScrubber::track(40), 1);
    // 40 - 56 would be negative, so the track is held at 1 point. A touch at 10 lies above it and
    // gives page 0; one at 39 lies past its end at 29 and gives the last of nine pages, 8.
    EXPECT_EQ(PageScrubber::page(10, 40, 9), 0);
    EXPECT_EQ(PageScrubber::page(39, 40, 9), 8);

    // Two pages are the least worth scrubbing, and a true first argument hides the scrubber
    // however many pages there are.
    EXPECT_FALSE(PageScrubber::isShown(false, 1));
    EXPECT_TRUE(PageScrubber::isShown(false, 2));
    EXPECT_FALSE(PageScrubber::isShown(true, 200));
}

TEST(EditorScreenBarsTest, TheFormMarksAreSixItemsWithTheirSizesAndHints)
{
    const auto marks = formMarks();
    // This has to stop the test on a mismatch: the loop below indexes cases by marks.size(), so a
    // seventh mark would read past the table.
    ASSERT_EQ(marks.size(), 6u);
    struct Case {
        const char* title;
        const char* symbol;
        OverlayItem::Kind kind;
        graphics::Size size;
        const char* hint;
    } cases[] = {
        {"Tick", "checkmark", OverlayItem::Text{{"\u2713", 0.05, 0x111111, 1, true}}, {0.08, 0.06},
         "Tap where the tick goes."},
        {"Cross", "xmark", OverlayItem::Text{{"\u2717", 0.05, 0x111111, 1, true}}, {0.08, 0.06},
         "Tap where the cross goes."},
        {"Box", "square", OverlayItem::Shape{{Form::rectangle, 0x111111, 1, 0.004, false}}, {0.06, 0.04},
         "Tap where the box goes."},
        {"Filled box", "square.fill", OverlayItem::Shape{{Form::rectangle, 0x111111, 1, 0.006, true}}, {0.05, 0.035},
         "Tap where the filled box goes."},
        {"Rule", "minus", OverlayItem::Shape{{Form::line, 0x111111, 1, 0.003, false}}, {0.4, 0.03},
         "Tap where the rule goes."},
        {"Text box", "textformat", OverlayItem::Text{{"", 0.035, 0x111111, 1, false}}, {0.4, 0.06},
         "Tap where the text box goes."},
    };
    for (std::size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(cases[i].title);
        EXPECT_EQ(marks[i].title, cases[i].title);
        EXPECT_EQ(marks[i].symbol, cases[i].symbol);
        // Compares the whole item style at once, so a changed colour, stroke or glyph fails here
        // as well as a changed kind.
        EXPECT_EQ(marks[i].kind, cases[i].kind);
        EXPECT_EQ(marks[i].size.width, cases[i].size.width);
        EXPECT_EQ(marks[i].size.height, cases[i].size.height);
        // The hint is built around the title in lower case: "Filled box" becomes "Tap where the
        // filled box goes."
        EXPECT_EQ(formMarkHint(marks[i]), cases[i].hint);
    }
}

TEST(EditorScreenBarsTest, AShapeIsArmedAtOneSizeWithItsLowerCasedName)
{
    EXPECT_EQ(kArmedShapeSize.width, 0.4);
    EXPECT_EQ(kArmedShapeSize.height, 0.2);
    EXPECT_EQ(shapeHint(Form::ellipse), "Tap a page to place the ellipse.");
    EXPECT_EQ(shapeHint(Form::highlight), "Tap a page to place the highlight.");
    EXPECT_EQ(shapeHint(Form::arrow), "Tap a page to place the arrow.");
}

TEST(EditorScreenBarsTest, ALineBoxIsTheLineScaledAndAtLeastEightPoints)
{
    struct Case {
        const char* name;
        graphics::Rect fractions;
        graphics::Rect box;
    } cases[] = {
        {"a plain line", {0.1, 0.5, 0.5, 0.02}, {40, 400, 200, 16}},
        {"too thin: 8 high about its centre", {0.1, 0.5, 0.5, 0.0025}, {40, 397, 200, 8}},
        {"too narrow and flat", {0.5, 0.5, 0, 0}, {196, 396, 8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // On a 400 × 800 page the plain line becomes 0.1 × 400 = 40, 0.5 × 800 = 400, 200 wide and
        // 16 high. The thin one is 0.0025 × 800 = 2 high with its centre at 401, so growing it to
        // 8 moves its top to 397. The empty one grows both ways about (200, 400).
        const auto box = lineBox(c.fractions, 400, 800);
        // A tolerance is used because the scaled fractions are floating-point products that need
        // not be exact.
        EXPECT_NEAR(box.x, c.box.x, 1e-9);
        EXPECT_NEAR(box.y, c.box.y, 1e-9);
        EXPECT_NEAR(box.width, c.box.width, 1e-9);
        EXPECT_NEAR(box.height, c.box.height, 1e-9);
    }
    // While the first argument is true the count is ignored, so the 5 does not show.
    EXPECT_EQ(textFindingText(true, 5), "Reading the page…");
    EXPECT_EQ(textFindingText(false, 1), "1 line — tap one to change it");
    EXPECT_EQ(textFindingText(false, 0), "0 lines — tap one to change it");
    EXPECT_EQ(textFindingText(false, 12), "12 lines — tap one to change it");
}

TEST(EditorScreenBarsTest, HistoryRowsReadNewestFirstWithTheirNumbers)
{
    // A row's number is its step's place counted from the oldest, starting at 1, so the newest of
    // three comes first and carries 3.
    EXPECT_EQ(historyRows({"A", "B", "C"}), (std::vector<HistoryRow>{{3, "C"}, {2, "B"}, {1, "A"}}));
    EXPECT_TRUE(historyRows({}).empty());
    EXPECT_EQ(historyTitle(3), "3 steps");
    EXPECT_EQ(historyTitle(1), "1 step");
    EXPECT_EQ(historyTitle(0), "0 steps");
}

TEST(EditorScreenBarsTest, ReadOutsOfTheBars)
{
    EXPECT_EQ(lineWidthAccessibility(3), "Line width 3");
    // The width is cut to a whole number, not rounded: 12.9 reads as 12.
    EXPECT_EQ(lineWidthAccessibility(12.9), "Line width 12");
    // The percentage, by contrast, is rounded: 0.035 is 3.5 percent and reads as 4%.
    EXPECT_EQ(numberSizeReadout(0.035), "4%");
    EXPECT_EQ(numberSizeReadout(0.02), "2%");
    EXPECT_EQ(numberSizeReadout(0.08), "8%");
    EXPECT_EQ(resizeToText("Letter"), "Resize to Letter");
}

}  // namespace
}  // namespace quillo::editor
