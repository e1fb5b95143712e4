/*
 * Drives the item operations of an editor session: committing, moving, deleting, locking, typing,
 * restyling and listing. A commit hands over the complete item list of one page, and the session
 * compares it with the previous list to name the undo step. Most tests therefore change items
 * first and then read the history labels, the pages or the selection. Positions and sizes are
 * fractions of the page, while font sizes are given in points and converted by the page's shorter
 * side. The five pages include one A4 page, so that this conversion differs between pages.
 */
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

using foundation::Uuid;
using quillo::test::pdf::FixturePage;
using Shape = pdf::FormFieldStyle::Shape;

// The members are public because the scripts below reach them through an EditorItemsTest
// reference, and C++ does not let a derived test use protected members that way.
class EditorItemsTest : public EditorTest {
public:
    // Only the first page is given a size, 595 by 842 points; the others take the fixture's
    // default, which the font size test counts as 612 across.
    EditorItemsTest()
        : session(open(makePages("Five", std::vector<FixturePage>{FixturePage("A4", {595, 842}), FixturePage("B"),
                                                                      FixturePage("C"), FixturePage("D"),
                                                                      FixturePage("E")})))
    {
    }

    // Each call makes a new id, so two marks from here are different items even though all else is
    // equal.
    OverlayItem tiled()
    {
        return {Uuid::random(), OverlayItem::TiledText{{"DRAFT", 0.05, 0, 0.3, true}, 0.34}, {0.5, 0.5}, {1, 1}, -30,
                false, true, OverlayItem::AnnotationRole::watermark};
    }

    std::unique_ptr<EditorSession> session;
};

TEST_F(EditorItemsTest, EveryChangeIsOneStepNamedAfterWhatChanged)
{
    using Script = std::function<void(EditorSession&, EditorItemsTest&)>;
    // Each script runs against a fresh session, and afterwards the labels on both stacks are
    // compared, oldest first.
    struct Case {
        const char* name;
        Script script;
        std::vector<std::string> history;
        std::vector<std::string> redo;
    } cases[] = {
        {"two new items take the first new one's name",
         [](EditorSession& s, EditorItemsTest&) { s.commit({shapeItem({0.5, 0.5}), textItem("t", {0.2, 0.2})}, 0); },
         {"Shape"}, {}},
        {"an item replaced by one with a new id is a move",
         [](EditorSession& s, EditorItemsTest&) {
             // The second commit replaces the whole list, so "a" is gone and "b" has come in. One
             // out and one in counts as a move, not as a deletion and an insertion. The third
             // commit hands back the unchanged list and still records a step.
             s.commit({textItem("a", {0.5, 0.5})}, 0);
             s.commit({textItem("b", {0.5, 0.5})}, 0);
             s.commit(s.items(0), 0);
         },
         {"Text", "Move", "Move"}, {}},
        {"deleting a tick box names its shape",
         [](EditorSession& s, EditorItemsTest&) {
             // The label is put together from the field's shape, and the delete step carries the
             // same name in lower case.
             const auto box = fieldItem(pdf::FormFieldStyle(Shape::checkbox, 1, false), {0.5, 0.5});
             s.commit({box}, 1);
             s.select(box.id, 1);
             s.deleteSelected();
         },
         {"Tick box field", "Delete tick box field"}, {}},
        {"deleting a repeated watermark",
         [](EditorSession& s, EditorItemsTest& t) {
             // Deleted by id alone, with no selection and no page given; the session has to find
             // the page itself.
             const auto mark = t.tiled();
             s.commit({mark}, 2);
             s.deleteItem(mark.id);
         },
         {"Watermark", "Delete watermark"}, {}},
        {"a new step after an undo drops the redo for good",
         [](EditorSession& s, EditorItemsTest&) {
             // The undo leaves "Shape" on the redo stack, and the commit on another page must
             // still clear it, since redo restores whole page states that would no longer fit.
             s.commit({textItem("a", {0.5, 0.5})}, 0);
             s.commit({shapeItem({0.5, 0.5})}, 1);
             s.undo();
             s.commit({textItem("c", {0.5, 0.5})}, 2);
         },
         {"Text", "Text"}, {}},
        {"undo, redo, undo ends one shorter",
         [](EditorSession& s, EditorItemsTest&) {
             // After two commits the stacks go from Text, Shape to Text with Shape on redo, back
             // again, and end as Text with Shape on redo.
             s.commit({textItem("a", {0.5, 0.5})}, 0);
             s.commit({shapeItem({0.5, 0.5})}, 1);
             s.undo();
             s.redo();
             s.undo();
         },
         {"Text"}, {"Shape"}},
        {"locking and unlocking",
         [](EditorSession& s, EditorItemsTest&) {
             // The same call locks and then unlocks, and the label tells which of the two
             // happened.
             const auto item = textItem("a", {0.5, 0.5});
             s.commit({item}, 0);
             s.toggleLock(item.id);
             s.toggleLock(item.id);
         },
         {"Text", "Lock", "Unlock"}, {}},
        {"an id no page holds records nothing",
         [](EditorSession& s, EditorItemsTest&) {
             // Every id is made on the spot, so none can match an item; the calls must return
             // without touching history or redo.
             s.toggleLock(Uuid::random());
             s.deleteItem(Uuid::random());
             s.reveal(Uuid::random());
             s.moveItem(Uuid::random(), 0, 1, {0.5, 0.5});
         },
         {}, {}},
        {"bold on a shape is still a step",
         [](EditorSession& s, EditorItemsTest&) {
             // A shape has no text to make bold, so the item stays as it was, but the list is
             // committed all the same and gets the general label "Move".
             const auto item = shapeItem({0.5, 0.5});
             s.commit({item}, 0);
             s.select(item.id, 0);
             s.toggleSelectedBold();
         },
         {"Shape", "Move"}, {}},
        {"moving to another page names the page",
         [](EditorSession& s, EditorItemsTest&) {
             const auto item = textItem("a", {0.5, 0.5});
             s.commit({item}, 0);
             // A move from page 0 to page 0 records nothing. The next one goes to index 3, which
             // the label counts from 1 as page 4.
             s.moveItem(item.id, 0, 0, {0.1, 0.1});
             s.moveItem(item.id, 0, 3, {-0.3, 1.4});
         },
         {"Text", "Move to page 4"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening the document again gives each case an empty history, so no case depends on the
        // ones before it.
        session = open(documentAt("Five.pdf"));
        c.script(*session, *this);
        EXPECT_EQ(session->history(), c.history);
        EXPECT_EQ(labels(session->undoStack()), c.history) << "the history mirrors the undo stack";
        EXPECT_EQ(labels(session->redoStack()), c.redo);
    }
}

TEST_F(EditorItemsTest, UndoBringsBackEveryPageAndRedoTheChange)
{
    const auto a = textItem("a", {0.5, 0.5});
    session->commit({a}, 0);
    const EditorPages afterFirst = session->pages();
    // The text on page 0 plus one watermark on each of the five pages makes six items.
    session->applyWatermark();
    ASSERT_EQ(session->itemCount(), 6);
    // Selected on purpose: the undo has to drop the selection even though this item is still there
    // afterwards.
    session->select(a.id, 0);
    session->undo();
    EXPECT_EQ(session->pages(), afterFirst);
    EXPECT_FALSE(session->selection());
    session->redo();
    EXPECT_EQ(session->itemCount(), 6);
    EXPECT_EQ(labels(session->undoStack()), (std::vector<std::string>{"Text", "Watermark"}));

    auto fresh = open(documentAt("Five.pdf"));
    fresh->undo();
    EXPECT_FALSE(fresh->hasUnsavedChanges()) << "an empty undo changes nothing";
}

TEST_F(EditorItemsTest, MovingToAnotherPageClampsTheCentreAndSelectsThere)
{
    const auto item = textItem("a", {0.5, 0.5});
    session->commit({item, shapeItem({0.2, 0.2})}, 0);
    // Both coordinates lie outside the page. The centre is held between 0.02 and 0.98 on each
    // axis, so -0.3 becomes 0.02 and 1.4 becomes 0.98, which keeps the item within reach.
    session->moveItem(item.id, 0, 3, {-0.3, 1.4});
    ASSERT_EQ(session->items(3).size(), 1u);
    EXPECT_EQ(session->items(3)[0].center, (graphics::Point{0.02, 0.98}));
    EXPECT_EQ(session->items(3)[0].size, item.size);
    EXPECT_EQ(session->items(0).size(), 1u);
    EXPECT_EQ(session->selectedItem()->id, item.id);
    EXPECT_EQ(session->selectedPage(), 3);
}

TEST_F(EditorItemsTest, TypingAddsNoStepAndABlankTextLeavesWithoutOne)
{
    // A pending kind is placed by the next placement. With editing requested, placing it also
    // opens the new text for typing, and the placement is the only step so far.
    session->setPendingKind(OverlayItem::Kind{OverlayItem::Text{{"", 0.03, 0, 1, false}}});
    session->setPendingBeginsEditing(true);
    session->placePending(0, {0.5, 0.5});
    ASSERT_TRUE(session->editingTextID());
    session->setEditingText("Hello");
    EXPECT_EQ(session->editingText(), "Hello");
    // Spaces, a newline and a tab count as blank, which decides what happens when the edit ends.
    session->setEditingText(" \n\t ");
    EXPECT_EQ(session->history().size(), 1u);

    const auto other = shapeItem({0.2, 0.2});
    // Starts from the page's current list so that the blank text stays in it; committing the shape
    // alone would have removed the text and spoiled the check.
    auto list = session->items(0);
    list.push_back(other);
    session->commit(list, 0);
    session->select(*session->editingTextID(), 0);
    EXPECT_TRUE(session->editingTextID()) << "selecting the item being typed into keeps the edit";
    session->select(other.id, 0);
    EXPECT_FALSE(session->editingTextID());
    EXPECT_EQ(session->items(0).size(), 1u) << "the blank text is gone";
    EXPECT_EQ(session->history().size(), 2u) << "without a step of its own";
    // The first undo takes back the added shape and the second the placement, so no blank text may
    // turn up again on the way.
    session->undo();
    session->undo();
    EXPECT_TRUE(session->items(0).empty()) << "back to before the text was placed";
}

TEST_F(EditorItemsTest, TextSizesInPointsFollowThePagesShorterSide)
{
    // The relative size is points divided by the shorter side: 12 / 595 is about 0.0202 on A4. One
    // point would give about 0.0017, which is lifted to the floor of 0.004. Index 9 lies beyond
    // the five pages and falls back to 595.
    struct Case {
        const char* name;
        std::int64_t page;
        int points;
        double relative;
    } cases[] = {
        {"a tiny size is raised", 0, 1, 0.004},
        {"595 points across an A4 page", 0, 12, 12.0 / 595},
        {"612 points across a letter page", 1, 12, 12.0 / 612},
        {"a page without a size counts 595 across", 9, 12, 12.0 / 595},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = textItem("a", {0.5, 0.5});
        session->commit({item}, c.page);
        session->select(item.id, c.page);
        session->setSelectedFontSize(c.points);
        EXPECT_DOUBLE_EQ(std::get<OverlayItem::Text>(session->selectedItem()->kind).style.relativeSize, c.relative);
    }
    auto item = textItem("a", {0.5, 0.5});
    // On a page 612 points across, 0.02 comes to 12.24 points, and the inspector shows whole
    // points.
    std::get<OverlayItem::Text>(item.kind).style.relativeSize = 0.02;
    session->commit({item}, 1);
    session->select(item.id, 1);
    EXPECT_EQ(session->selectedFontPointSize(), 12) << "12.24 rounded";
}

TEST_F(EditorItemsTest, TheInspectorReadsAndRestylesTheSelectedItem)
{
    // Placed near the right edge so that the duplicate further down runs into the limit.
    const auto item = shapeItem({0.93, 0.50});
    session->commit({item}, 0);
    EXPECT_EQ(session->selectedItemColor(), graphics::Color::rgb(0x0D9488)) << "teal without a selection";
    session->select(item.id, 0);
    EXPECT_EQ(session->selectedItemTitle(), "Rectangle");
    session->setSelectedColor(0xFF0000);
    session->setSelectedOpacity(0.5);
    EXPECT_EQ(session->selectedItemColor(), graphics::Color::rgb(0xFF0000));
    EXPECT_DOUBLE_EQ(session->selectedItemOpacity(), 0.5);
    EXPECT_TRUE(session->selectionHasColor());

    session->duplicateSelected();
    const auto copy = session->selectedItem();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, item.id);
    // The copy sits 0.05 lower, at 0.55, but x ends at 0.95 where the same shift would have given
    // 0.98.
    EXPECT_EQ(copy->center, (graphics::Point{0.95, 0.55}));
    EXPECT_EQ(session->items(0).back().id, copy->id);
    EXPECT_EQ(session->history().back(), "Shape");
}

TEST_F(EditorItemsTest, TheItemsListGoesByPageWithScopesAndTitles)
{
    // The two fields are titled by different values: the radio shows its export value with the
    // underscore kept, the text field its name with the underscore turned into a space.
    pdf::FormFieldStyle radio(Shape::radio, 4, false);
    radio.exportValue = "option_1";
    pdf::FormFieldStyle text(Shape::text, 1, false);
    text.name = "first_name";
    const auto blur = blurItem({0.5, 0.5}, {0.2, 0.1});
    // Page 2 is filled before page 0, so the expected order shows that rows are sorted by page and
    // not by when they were committed. Within a page they keep the order of the list.
    session->commit({fieldItem(radio, {0.5, 0.5}), fieldItem(text, {0.5, 0.6})}, 2);
    session->commit({blur, tiled(), textItem("a", {0.1, 0.1})}, 0);
    const auto rows = session->itemRows();
    ASSERT_EQ(rows.size(), 5u);
    struct Want {
        std::int64_t page;
        const char* title;
        const char* scope;
        bool destructive;
    } want[] = {
        {0, "Blur", "PAGE 1 · FLATTENED ON EXPORT", true},
        {0, "Watermark", "ALL PAGES · 45 INSTANCES", false},
        {0, "Text", "PAGE 1", false},
        {2, "Choice: option_1", "PAGE 3 · FILLABLE", false},
        {2, "Text: first name", "PAGE 3 · FILLABLE", false},
    };
    // The size was asserted to be five above, which keeps the index inside the table of expected
    // rows.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(want[i].title);
        EXPECT_EQ(rows[i].page, want[i].page);
        EXPECT_EQ(rows[i].title, want[i].title);
        EXPECT_EQ(rows[i].scope, want[i].scope);
        EXPECT_EQ(rows[i].isDestructive, want[i].destructive);
    }

    // With a spacing of 0 there is no grid to count, and the item counts as a single one.
    auto flat = tiled();
    std::get<OverlayItem::TiledText>(flat.kind).spacing = 0;
    EXPECT_EQ(session->instanceCount(flat), 1);

    // Starts from a selection on another page, so reveal has to change the visible page, the
    // scroll target and the selection together, given nothing but the id.
    session->select(blur.id, 0);
    session->reveal(rows[3].id);
    EXPECT_EQ(session->visiblePage(), 2);
    EXPECT_EQ(session->scrollTarget(), 2);
    EXPECT_EQ(session->selectedItem()->id, rows[3].id);
}

}  // namespace
}  // namespace quillo::editor::test
