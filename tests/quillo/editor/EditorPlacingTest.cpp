/*
 * Drives an editor session through arming and tapping: a kind or field shape is armed,
 * placePending puts it on a page, and the outcome is read back through the selection, so the
 * checks rely on a newly placed item being the selected one. Positions and sizes are fractions of
 * the page, with y growing downwards, and pages count from 0. The later tests use the same
 * two-page form for field names, radio groups, blank detection and retyping page text, running the
 * asynchronous calls to their end with syncWait before looking at the state.
 */
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/imaging/Image.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

using quillo::test::pdf::makePNG;
using Shape = pdf::FormFieldStyle::Shape;

class EditorPlacingTest : public EditorTest {
protected:
    // Page 0 holds three labels, which detection turns into three fields; page 1 holds plain
    // words, which must yield no field but can be found as a text line. Changing either text
    // changes the counts and messages expected below.
    EditorPlacingTest() : session(open(makeDocument("Form", std::vector<std::string>{"Name:\nCity:\nPhone:", "Hello World"}))) { }

    std::string nameOfPlaced(Shape shape, std::int64_t page = 0)
    {
        session->startPlacingField(shape);
        session->placePending(page, {0.5, 0.5});
        return session->selectedFieldStyle()->name;
    }

    std::unique_ptr<EditorSession> session;
};

TEST_F(EditorPlacingTest, ATapPlacesTheArmedItemInsideThePage)
{
    session->setPendingKind(OverlayItem::Kind{OverlayItem::Shape{}});
    session->setPendingSize({0.4, 0.2});
    session->setPendingRotation(15);
    // The tap lies nearly in the corner, so the centre is moved in by half the item's size: x from
    // 0.01 to 0.4 / 2 = 0.2, y from 0.99 to 1 - 0.2 / 2 = 0.9. The 15 degree rotation does not
    // enter into these limits.
    session->placePending(1, {0.01, 0.99});
    const auto placed = session->selectedItem();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->center, (graphics::Point{0.2, 0.9})) << "the whole item lies on the page, up to its edges";
    EXPECT_EQ(placed->size, (graphics::Size{0.4, 0.2}));
    EXPECT_EQ(placed->rotation, 15);
    EXPECT_EQ(session->selectedPage(), 1);
    EXPECT_FALSE(session->isPlacing());
    EXPECT_FALSE(session->pendingHint());
    EXPECT_EQ(session->pendingRotation(), 15) << "the armed size and rotation stay";
    EXPECT_EQ(haptics, std::vector<EditorHaptic>{EditorHaptic::selection});

    // Placing disarms the kind, so it must be armed again here. The last tap has nothing armed and
    // leaves the count at 2.
    hapticsOn = false;
    session->setPendingKind(OverlayItem::Kind{OverlayItem::Shape{}});
    session->placePending(1, {0.5, 0.5});
    EXPECT_EQ(haptics.size(), 1u) << "no feedback decided while it is switched off";
    session->placePending(1, {0.5, 0.5});
    EXPECT_EQ(session->itemCount(), 2) << "nothing armed, nothing placed";
}

TEST_F(EditorPlacingTest, APlacedItemStaysOnItsPage)
{
    // The distance kept from an edge is half the item's size but at least 0.05. A width of 0.04
    // would need only 0.02 and gets 0.05; a height of 0.16 stops at 1 - 0.08 = 0.92; a width of
    // 0.55 stops at 1 - 0.275 = 0.725. At a width of 1.2 no such range is left, so x becomes 0.5.
    struct Case {
        const char* name;
        graphics::Size size;
        graphics::Point tap;
        graphics::Point centre;
    } cases[] = {
        {"a small item near a corner keeps 0.05 inside", {0.04, 0.02}, {0.01, 0.99}, {0.05, 0.95}},
        {"a signature tapped at the bottom ends at the bottom edge", {0.42, 0.16}, {0.5, 0.97}, {0.5, 0.92}},
        {"a picture tapped at the right ends at the right edge", {0.55, 0.55}, {0.9, 0.5}, {0.725, 0.5}},
        {"an item tapped inside stays where it was tapped", {0.42, 0.16}, {0.4, 0.6}, {0.4, 0.6}},
        {"an item as wide as the page is centred across it", {1.2, 0.1}, {0.1, 0.5}, {0.5, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session->setPendingKind(OverlayItem::Kind{OverlayItem::Shape{}});
        session->setPendingSize(c.size);
        session->placePending(0, c.tap);
        const auto placed = session->selectedItem();
        ASSERT_TRUE(placed);
        EXPECT_NEAR(placed->center.x, c.centre.x, 1e-12);
        EXPECT_NEAR(placed->center.y, c.centre.y, 1e-12);
    }
}

TEST_F(EditorPlacingTest, PicturesFitTheirShapeInsideTheArmedBox)
{
    // Sizes are fractions of a page that is not square, so a picture's proportions have to be
    // corrected by the page's width over its height. The 4 : 1 picture 0.45 wide on the letter
    // page gets 0.45 * 0.7727 / 4, about 0.087, which fits under 0.14. The 1 : 40 picture is
    // limited by the height instead and is treated as 1 : 20, about 0.009 wide. Page 7 does not
    // exist in this document, which is what makes its size unknown.
    const double letter = 612.0 / 792.0, a4 = 595.0 / 842.0;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::int64_t page;
        graphics::Size want;
    } cases[] = {
        {"a wide picture keeps the width", makePNG(400, 100), 0, {0.45, 0.45 * letter / 4}},
        {"a very tall picture counts as 1 : 20", makePNG(10, 400), 0, {0.14 * 0.05 / letter, 0.14}},
        {"a page of unknown size is A4", makePNG(400, 100), 7, {0.45, 0.45 * a4 / 4}},
        {"what does not decode keeps the armed size", {'n', 'o', 'p', 'e'}, 0, {0.45, 0.14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session->setPendingKind(OverlayItem::Kind{OverlayItem::Image{OverlayItem::ImagePayload(c.data, false)}});
        session->setPendingSize({0.45, 0.14});
        session->placePending(c.page, {0.5, 0.5});
        const auto placed = session->selectedItem();
        ASSERT_TRUE(placed);
        EXPECT_NEAR(placed->size.width, c.want.width, 1e-12);
        EXPECT_NEAR(placed->size.height, c.want.height, 1e-12);
    }
}

TEST_F(EditorPlacingTest, NewFieldsNeverTakeANameInUse)
{
    EXPECT_EQ(nameOfPlaced(Shape::text), "field_1");
    // Copied now, because the next placement moves the selection to another field.
    const auto first = *session->selection();
    EXPECT_EQ(nameOfPlaced(Shape::text), "field_2");
    session->deleteItem(first);
    // The freed field_1 is not handed out again. The number also runs on across kinds: the date
    // field below takes 4 and the radio button 5, although its prefix differs.
    EXPECT_EQ(nameOfPlaced(Shape::text), "field_3") << "field_2 is still there";
    EXPECT_EQ(session->pendingSize(), (graphics::Size{0.42, 0.035}));

    // The first radio after three other fields starts group 4; the next joins it.
    nameOfPlaced(Shape::date);
    EXPECT_EQ(nameOfPlaced(Shape::radio), "choice_5") << "field_2, field_3 and field_4 are in use";
    const auto group = *session->selectedFieldStyle();
    EXPECT_EQ(group.exportValue, "option_1");
    // The group is joined from another page, so names and export values are compared over the
    // whole document. The joining button keeps the group's name and gets the next export value,
    // since two buttons with the same value could not be told apart in the form.
    session->startPlacingField(Shape::radio);
    EXPECT_EQ(session->pendingHint(), "Tap the box on the form where the choice goes.");
    session->placePending(1, {0.3, 0.3});
    EXPECT_EQ(session->selectedFieldStyle()->name, "choice_5");
    EXPECT_EQ(session->selectedFieldStyle()->exportValue, "option_2");
    session->startPlacingField(Shape::multiline);
    EXPECT_EQ(session->pendingHint(), "Tap where the paragraph field goes.");
}

TEST_F(EditorPlacingTest, RadioGroupsListInTheOrderMetAndRenameTogether)
{
    auto radio = [](const char* name, const char* label) {
        pdf::FormFieldStyle style(Shape::radio, 1, false);
        style.name = name;
        style.label = label;
        return fieldItem(style, {0.5, 0.5});
    };
    const auto a1 = radio("a", "First A");
    // Group "a" is spread over both pages on purpose: its count must be 2, and its label comes
    // from the button met first, "First A".
    session->commit({a1, radio("b", "B")}, 0);
    session->commit({radio("a", "Second A")}, 1);
    EXPECT_EQ(session->radioGroupNames(),
              (std::vector<RadioGroup>{{"a", "First A", 2}, {"b", "B", 1}}));

    const auto before = session->pages();
    session->select(a1.id, 0);
    auto renamed = *session->selectedFieldStyle();
    renamed.name = "size";
    renamed.label = "Size";
    // The old name is passed separately because the edited style already carries the new one;
    // without it the other buttons of the group could not be found.
    session->updateSelectedField(renamed, std::string("a"));
    EXPECT_EQ(session->radioGroupNames(), (std::vector<RadioGroup>{{"size", "Size", 2}, {"b", "B", 1}}));
    EXPECT_EQ(session->history().back(), "Edit field");
    session->undo();
    EXPECT_EQ(session->pages(), before) << "one undo takes the whole group back";
}

TEST_F(EditorPlacingTest, BlanksOnARealPageBecomeFieldsInOneStep)
{
    syncWait(session->detectFields(0));
    const auto placed = session->allFields();
    ASSERT_EQ(placed.size(), 3u);
    for (const auto& field : placed) {
        EXPECT_EQ(field.pageIndex, 0);
        EXPECT_GT(field.frame.width, 0);
    }
    EXPECT_EQ(session->history(), std::vector<std::string>{"Detect fields"});
    EXPECT_EQ(session->statusMessage(), "3 fields added. Check their labels before you save.");
    EXPECT_FALSE(session->isWorking());
    EXPECT_EQ(haptics, std::vector<EditorHaptic>{EditorHaptic::success});

    // A page without blanks only changes the message; the history keeps its single step, so there
    // is no empty step to undo.
    syncWait(session->detectFields(1));
    EXPECT_EQ(session->statusMessage(), "Nothing on this page looks like a blank to fill.");
    EXPECT_EQ(session->history().size(), 1u);
}

TEST_F(EditorPlacingTest, AFoundLineIsCoveredAndRetyped)
{
    // The search works on the visible page, so the page has to be set before it starts.
    session->setVisiblePage(1);
    syncWait(session->findTextLines());
    ASSERT_FALSE(session->textLines().empty());
    EXPECT_TRUE(session->isEditingPageText());
    EXPECT_FALSE(session->isFindingText());
    // Kept as a copy, because covering the line takes it out of the session's list and the same
    // line is used again after the undo.
    const auto line = session->textLines().front();
    EXPECT_NE(line.string.find("Hello"), std::string::npos);

    session->replaceTextLine(line, "   ");
    ASSERT_EQ(session->items(1).size(), 1u) << "a blank text leaves the cover alone";
    const auto& cover = session->items(1)[0];
    // The cover is 4 % wider than the line but never wider than the page: 0.5 becomes 0.52, while
    // 0.98 would give 1.0192 and is cut to 1.
    EXPECT_NEAR(cover.size.width, std::min(line.rect.width * 1.04, 1.0), 1e-12);
    EXPECT_EQ(std::get<OverlayItem::Shape>(cover.kind).style.colorHex, line.backgroundHex);
    EXPECT_TRUE(session->textLines().empty() || session->textLines().front().id != line.id);

    session->undo();
    session->editTextLine(line);
    // One cover and one text; a third item would mean that the undo had left the first cover
    // behind.
    ASSERT_EQ(session->items(1).size(), 2u);
    const auto text = session->selectedItem();
    ASSERT_TRUE(text);
    EXPECT_EQ(std::get<OverlayItem::Text>(text->kind).style.string, line.string);
    EXPECT_EQ(session->editingTextID(), text->id);
    EXPECT_EQ(session->selectedPage(), 1);

    session->setVisiblePage(0);
    session->endPageTextEditing();
    EXPECT_FALSE(session->isEditingPageText());
    EXPECT_TRUE(session->textLines().empty());

    // When nothing is found the session must not enter text editing, or the user would be in a
    // mode with no line to tap.
    auto blank = open(makeDocument("Blank", std::vector<std::string>{""}));
    syncWait(blank->findTextLines());
    EXPECT_FALSE(blank->isEditingPageText());
    EXPECT_EQ(blank->statusMessage(), "No text found on this page to edit.");
}

}  // namespace
}  // namespace quillo::editor::test
