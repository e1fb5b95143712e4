/*
 * Sends taps, drags, resizes, rotations and pinches to a page canvas controller, in points on a
 * 600 × 800 page, and reads their effect from the editor's session, where positions and sizes are
 * fractions of the page. The fixture joins a loaded two-page document, its editor model and the
 * canvas of page 0. A test places items, sends gestures by item id, then checks the stored items,
 * the selection and the growth of the undo stack. A running gesture shows only as live state; the
 * call that ends it writes at most one undo step. The last test uses the scroll and zoom
 * coordinator alone, without a document.
 */
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/PageCanvasController.h"
#include "quillo/editor/ZoomableScrollCoordinator.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "tests/quillo/editor/EditorTestSupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

using foundation::Uuid;
using graphics::Point;

// Canvas and model take item ids as strings, and the selection reports them the same way, an empty
// string standing for no selection.
QString id(const OverlayItem& item) { return QString::fromStdString(item.id.text()); }

// A real editor over a two-page library document, and the canvas of page 0
// at 600 × 800 points.
class PageCanvasControllerTest : public EditorTest {
protected:
    // The document is loaded and its tasks have ended before the canvas is attached, so a test
    // starts from settled pages and no late load can disturb the signal counts.
    PageCanvasControllerTest() : model(makeDocument("Canvas", std::vector<std::string>{"One", "Two"}), services())
    {
        model.load();
        finishTasks();
        canvas.setModel(&model);
        canvas.setPageIndex(0);
        canvas.setPageSize({600, 800});
    }

    // Runs the main executor until the model reports no task. The assertion sits in this void
    // function because GoogleTest's fatal assertions return from the function they are in and
    // cannot be used in a constructor.
    void finishTasks()
    {
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return model.runningTasks() == 0; }));
    }

    // Puts items on page 0 as one step and forgets the history.
    void place(std::vector<OverlayItem> items) { model.session().commit(std::move(items), 0); }
    // Looks the item up by id, since a gesture changes the session's copy and not the one the test
    // holds. If it is missing the test fails but goes on, with the caller's own copy as the
    // result.
    OverlayItem stored(const OverlayItem& item, std::int64_t page = 0) const
    {
        for (const auto& i : model.session().items(page))
            if (i.id == item.id)
                return i;
        ADD_FAILURE() << "no such item on page " << page;
        return item;
    }
    // The depth of the undo stack. Tests compare it with a value read just before the gesture, so
    // steps made by the setup do not matter.
    std::size_t steps() const { return model.session().undoStack().size(); }
    // A tap on the item's centre.
    void tapItem(const OverlayItem& item) { canvas.itemTap(id(item), item.center.x * 600, item.center.y * 800); }

    // Declared before the canvas, which holds a pointer to it: members are destroyed in reverse
    // order, so the canvas goes first.
    EditorModel model;
    PageCanvasController canvas;
};

// A repeated watermark covers the whole page: a tap on it places the armed
// item there and deselects another item, as a tap on the page would; with
// nothing armed or selected it selects the watermark.
TEST_F(PageCanvasControllerTest, ARepeatedWatermarkTakesTapsAsThePageDoes)
{
    const auto shape = shapeItem({0.7, 0.2});
    place({shape});
    model.session().setWatermarkTiled(true);
    model.watermark()->apply();
    // The watermark was added last, so it is at the back; the shape stays in front of it in the
    // list.
    const auto watermark = model.session().items(0).back();
    ASSERT_TRUE(std::holds_alternative<OverlayItem::TiledText>(watermark.kind));
    QSignalSpy background(&canvas, &PageCanvasController::backgroundTapped);

    model.placing()->startField("checkbox");
    // 150 / 600 = 0.25 and 600 / 800 = 0.75: the field lands where the finger was, not at the
    // centre of the watermark that received the tap.
    canvas.itemTap(id(watermark), 150, 600);
    ASSERT_EQ(model.session().items(0).size(), 3u) << "the armed field is placed where the watermark was tapped";
    const auto placed = model.session().items(0).back();
    EXPECT_EQ(placed.center, (Point{0.25, 0.75}));
    EXPECT_EQ(model.selected()->id(), id(placed));

    // The field just placed is selected, so this first tap only ends that selection. The same tap
    // repeated below finds nothing selected and takes the watermark.
    canvas.itemTap(id(watermark), 300, 400);
    EXPECT_TRUE(model.selected()->id().isEmpty()) << "the selection ends";

    canvas.itemTap(id(watermark), 300, 400);
    EXPECT_EQ(model.selected()->id(), id(watermark)) << "with nothing else going on the watermark is selected";
    // The watermark handled all three taps itself; the signal for a tap on empty page was never
    // sent.
    EXPECT_EQ(background.count(), 0);
}

TEST_F(PageCanvasControllerTest, TapsTakeTheFirstCaseThatApplies)
{
    // The two items lie far apart, so each tap on a centre means one of them. Text and shape are
    // both needed because a second tap treats them differently.
    const auto text = textItem("Hello", {0.3, 0.3});
    const auto shape = shapeItem({0.7, 0.7});
    place({text, shape});
    QSignalSpy background(&canvas, &PageCanvasController::backgroundTapped);

    // Neither armed nor selected: the screen's own action, once.
    canvas.backgroundTap(100, 100);
    EXPECT_EQ(background.count(), 1);

    // A selection: it ends and clears, the screen hears nothing.
    tapItem(shape);
    EXPECT_EQ(model.selected()->id(), id(shape));
    canvas.backgroundTap(100, 100);
    EXPECT_TRUE(model.selected()->id().isEmpty());
    EXPECT_EQ(background.count(), 1);

    // A tap on a selected shape only selects it again; on a selected text it starts editing.
    tapItem(shape);
    tapItem(shape);
    EXPECT_TRUE(model.selected()->editingID().isEmpty());
    tapItem(text);
    EXPECT_TRUE(model.selected()->editingID().isEmpty()) << "the first tap only selects";
    tapItem(text);
    EXPECT_EQ(model.selected()->editingID(), id(text));

    // Armed: a tap on an item selects it and places nothing; a tap on empty page places at its fraction.
    model.placing()->startField("checkbox");
    const auto before = model.session().items(0).size();
    // The text is still being edited and the checkbox is armed at this point. The tap moves the
    // selection to the shape and leaves the checkbox armed, which the next tap relies on.
    tapItem(shape);
    EXPECT_EQ(model.session().items(0).size(), before);
    EXPECT_EQ(model.selected()->id(), id(shape));
    // A shape is selected and a field is armed, so two cases could apply. Placing comes first: the
    // tap adds the field at (150 / 600, 600 / 800) instead of merely clearing the selection.
    canvas.backgroundTap(150, 600);
    ASSERT_EQ(model.session().items(0).size(), before + 1);
    const auto placed = model.session().items(0).back();
    EXPECT_EQ(placed.center, (Point{0.25, 0.75}));
    EXPECT_EQ(model.selected()->id(), id(placed));

    // While marking up the page takes no taps at all.
    model.markup()->begin();
    const auto itemsBefore = model.session().items(0);
    canvas.backgroundTap(100, 100);
    EXPECT_FALSE(canvas.takesTaps());
    EXPECT_EQ(model.session().items(0), itemsBefore);
    // Still the single signal from the first tap: selecting, placing and marking up each kept
    // their taps from the screen.
    EXPECT_EQ(background.count(), 1);
}

TEST_F(PageCanvasControllerTest, EachFinishedGestureIsOneStepAndNothingIsWrittenMidGesture)
{
    auto text = textItem("Grow", {0.5, 0.3}, {0.3, 0.05});
    auto shape = shapeItem({0.3, 0.7}, {0.2, 0.1});
    place({text, shape});
    // The cases run in order on the same two items and build on each other. The drag leaves the
    // shape's centre at (0.4, 0.75), which is the (240, 600) the rotation turns about and the 0.4
    // the pinch expects to find.
    struct Case {
        const char* name;
        std::function<void()> during;
        std::function<void()> end;
        std::function<void()> check;
    } cases[] = {
        {"drag",
         [&] {
             // Offsets are totals since the drag began, not increments: the last one, (60, 40),
             // gives 0.3 + 60 / 600 = 0.4 and 0.7 + 40 / 800 = 0.75. If they were summed, the 12
             // points would count too.
             canvas.dragChanged(id(shape), 12, 0);
             canvas.dragChanged(id(shape), 60, 40);
         },
         [&] { canvas.dragEnded(id(shape), 60, 40); },
         [&] {
             EXPECT_NEAR(stored(shape).center.x, 0.4, 1e-12);
             EXPECT_NEAR(stored(shape).center.y, 0.75, 1e-12);
         }},
        {"trailing handle of a text",
         [&] {
             // The first call marks where the finger took hold: the text spans 210 to 390 points,
             // so 390 is its trailing edge. At 570 the finger is 360 points from the fixed edge
             // instead of 180, a factor of 2.
             canvas.resize(id(text), "trailing", 390, 240, false);
             canvas.resize(id(text), "trailing", 570, 240, false);
         },
         [&] {
             canvas.resize(id(text), "trailing", 570, 240, true);
             // A handle gesture is closed by this call after its final step; drag and pinch are
             // closed by their own ending calls.
             canvas.resetHandleGesture();
         },
         [&] {
             const auto grown = stored(text);
             EXPECT_NEAR(std::get<OverlayItem::Text>(grown.kind).style.relativeSize, 0.06, 1e-9)
                 << "the width doubled, so did the font";
             EXPECT_NEAR(grown.size.width, 0.6, 1e-9);
             EXPECT_NEAR(grown.size.height, 0.1, 1e-9);
         }},
        {"rotation",
         // A quarter turn about the centre (240, 600), from its right to below it.
         [&] {
             canvas.rotate(id(shape), 340, 600, false);
             canvas.rotate(id(shape), 240, 700, false);
         },
         [&] {
             canvas.rotate(id(shape), 240, 700, true);
             canvas.resetHandleGesture();
         },
         [&] { EXPECT_NEAR(stored(shape).rotation, 90, 1e-9); }},
        {"pinch", [&] { canvas.pinchChanged(id(shape), 1.5); }, [&] { canvas.pinchEnded(id(shape), 1.5); },
         [&] {
             // 0.2 × 1.5 = 0.3.
             EXPECT_NEAR(stored(shape).size.width, 0.3, 1e-9);
             EXPECT_NEAR(stored(shape).center.x, 0.4, 1e-9) << "a pinch keeps the centre";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text = stored(text);
        shape = stored(shape);
        const auto before = steps();
        // Created anew for each case, after the previous one has finished, so that the counts
        // below belong to this gesture alone.
        QSignalSpy pages(&model, &EditorModel::pagesChanged);
        QSignalSpy undo(model.undoHistory(), &UndoHistoryState::changed);
        QSignalSpy gesture(&canvas, &PageCanvasController::gestureChanged);
        c.during();
        EXPECT_EQ(pages.count(), 0) << "nothing reaches the editor while the finger moves";
        EXPECT_EQ(undo.count(), 0);
        EXPECT_EQ(steps(), before);
        EXPECT_GT(gesture.count(), 0) << "the live state followed";
        c.end();
        // Exactly one step and one page change, however many moves came before: a single undo
        // takes back the whole gesture.
        EXPECT_EQ(steps(), before + 1);
        EXPECT_EQ(pages.count(), 1);
        c.check();
        // The live state must return to neutral once the result is stored. A scale or offset left
        // over would be applied on top of the new size or position.
        EXPECT_EQ(canvas.liveScale(), QSizeF(1, 1));
        EXPECT_EQ(canvas.dragOffset(), QPointF());
        EXPECT_EQ(canvas.spinAngle(), 0);
        EXPECT_FALSE(canvas.isRotating());
        EXPECT_FALSE(canvas.isDragging());
    }
}

TEST_F(PageCanvasControllerTest, ADragShowsItsSnappedPositionAndGuides)
{
    const auto shape = shapeItem({0.3, 0.3}, {0.2, 0.1});
    place({shape});
    // 0.3 + 126 / 600 = 0.51: the centre line is 0.01 away.
    canvas.dragChanged(id(shape), 126, 0);
    EXPECT_TRUE(canvas.isDragging());
    EXPECT_EQ(model.draggingPage(), 0);
    EXPECT_TRUE(canvas.isUnclipped());
    ASSERT_EQ(canvas.snapped().size(), 1);
    EXPECT_TRUE(canvas.snapped()[0].toMap()["vertical"].toBool());
    // The live offset is that of the snapped position, (0.5 − 0.3) × 600 = 120, and not the
    // finger's 126, so the item is seen where it will be dropped.
    EXPECT_NEAR(canvas.dragOffset().x(), 120, 1e-9);
    canvas.dragEnded(id(shape), 126, 0);
    EXPECT_EQ(model.draggingPage(), -1);
    EXPECT_FALSE(canvas.isUnclipped());
    // Ending the drag snaps again from the raw 126 points and stores the same centre that was
    // shown.
    EXPECT_NEAR(stored(shape).center.x, 0.5, 1e-12);
    // A drag that leaves the page on its own page keeps the centre at 0.02.
    canvas.dragEnded(id(shape), -900, 0);
    // 0.5 − 900 / 600 = −1, far off the page's left edge.
    EXPECT_NEAR(stored(shape).center.x, 0.02, 1e-12);
}

TEST_F(PageCanvasControllerTest, ADropHalfAPitchDownIsOneMoveToTheNextPage)
{
    const auto shape = shapeItem({0.5, 0.5});
    place({shape});
    const auto before = steps();
    // The pitch is 800 + 14: 406 points stays, 407 moves.
    canvas.dragChanged(id(shape), 0, 406);
    canvas.dragEnded(id(shape), 0, 406);
    // 406 points is just under half of 814, so the item stays on page 0 although 0.5 + 406 / 800
    // is past the bottom edge.
    EXPECT_EQ(model.session().items(0).size(), 1u);
    EXPECT_EQ(steps(), before + 1);

    // Read back rather than computed, because the first drop may have been held inside the page
    // and the next one starts from what was stored.
    const auto moved = stored(shape);
    canvas.dragChanged(id(shape), 0, 407);
    canvas.dragEnded(id(shape), 0, 407);
    EXPECT_TRUE(model.session().items(0).empty());
    ASSERT_EQ(model.session().items(1).size(), 1u);
    EXPECT_EQ(steps(), before + 2) << "one step, the move's own";
    EXPECT_EQ(model.undoHistory()->undoLabel(), "Move to page 2");
    // The position in points down page 0, less one pitch, is the position on page 1. From a stored
    // centre of 0.98 that is (784 + 407 − 814) / 800 = 0.47125.
    EXPECT_NEAR(model.session().items(1)[0].center.y, (800 * moved.center.y + 407 - 814) / 800, 1e-12);
    // The selection follows the item to its new page.
    EXPECT_EQ(model.selected()->page(), 1);

    // From the last page a drag further down stays on it.
    PageCanvasController last;
    last.setModel(&model);
    last.setPageIndex(1);
    last.setPageSize({600, 800});
    // A drag may end without any earlier change: the whole offset comes with this call. 2000
    // points is well over half a pitch, but there is no third page to move to.
    last.dragEnded(id(shape), 0, 2000);
    EXPECT_EQ(model.session().items(1).size(), 1u);
}

TEST_F(PageCanvasControllerTest, LockedAndTiledItemsStayPut)
{
    auto locked = shapeItem({0.4, 0.4});
    locked.locked = true;
    OverlayItem tiled{Uuid::random(), OverlayItem::TiledText{{"DRAFT", 0.05, 0, 0.3, true}, 0.34}, {0.5, 0.5},
                      {1, 1}, -30, false, false, std::nullopt};
    place({locked, tiled});
    const auto before = steps();
    // Each gesture is sent with its live part and its finish, since either could let a change
    // through. Comparing whole items catches any altered field, and the step count below catches a
    // write that changed nothing.
    for (const auto& item : {locked, tiled}) {
        canvas.dragChanged(id(item), 50, 50);
        canvas.dragEnded(id(item), 50, 50);
        canvas.resize(id(item), "trailing", 500, 300, false);
        canvas.resize(id(item), "trailing", 550, 300, true);
        canvas.rotate(id(item), 100, 100, false);
        canvas.rotate(id(item), 200, 100, true);
        canvas.pinchChanged(id(item), 2);
        canvas.pinchEnded(id(item), 2);
        EXPECT_EQ(stored(item), item);
    }
    EXPECT_EQ(steps(), before);
    // They can still be selected, and show the thin border instead of handles.
    tapItem(locked);
    const auto* rows = canvas.items();
    // Row 0 is the locked shape, as rows follow the order in which the items were placed.
    const auto row = rows->index(0);
    EXPECT_EQ(rows->data(row, CanvasItemsModel::ChromeRole).toString(), "border");
    EXPECT_FALSE(rows->data(row, CanvasItemsModel::MovableRole).toBool());
}

TEST_F(PageCanvasControllerTest, AGestureOnARemovedItemWritesNothing)
{
    const auto shape = shapeItem({0.5, 0.5});
    place({shape});
    canvas.dragChanged(id(shape), 30, 30);
    model.deleteItem(id(shape));
    // Read after the deletion, which is a change of its own; from here on the gestures must add
    // nothing.
    const auto before = steps();
    canvas.dragEnded(id(shape), 30, 30);
    canvas.resize(id(shape), "bottom", 300, 500, true);
    canvas.rotate(id(shape), 300, 500, true);
    canvas.pinchEnded(id(shape), 2);
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(model.session().items(0).empty());
    // Even with the item gone, ending the drag has to clear the dragging state on both the canvas
    // and the model, or the page would stay marked as being dragged from.
    EXPECT_FALSE(canvas.isDragging());
    EXPECT_EQ(model.draggingPage(), -1);
    EXPECT_EQ(canvas.liveScale(), QSizeF(1, 1));
}

TEST_F(PageCanvasControllerTest, RowsFollowTheSelectionAndTheOpenBarWithoutResets)
{
    const auto shape = shapeItem({0.5, 0.5});
    auto watermark = textItem("OLD", {0.5, 0.5});
    watermark.isAnnotation = true;
    watermark.annotationRole = OverlayItem::AnnotationRole::watermark;
    place({shape, watermark});
    // Checks the rules Qt sets for item models on each signal and aborts on a breach. It and the
    // spies are attached after the items are placed, so only later changes count.
    QAbstractItemModelTester tester(canvas.items(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(canvas.items(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(canvas.items(), &QAbstractItemModel::dataChanged);
    ASSERT_EQ(canvas.items()->rowCount(), 2);

    tapItem(shape);
    EXPECT_EQ(changes.count(), 1) << "one row changed: the selected one";
    EXPECT_TRUE(canvas.items()->data(canvas.items()->index(0), CanvasItemsModel::SelectedRole).toBool());
    EXPECT_EQ(canvas.items()->data(canvas.items()->index(0), CanvasItemsModel::ChromeRole).toString(), "handles");

    // The watermark bar hides the document's watermark and previews the settings.
    model.watermark()->begin();
    model.watermark()->setText("NEW");
    // Still two rows: the document's own watermark is left out and the preview takes its place at
    // index 1, behind the shape.
    ASSERT_EQ(canvas.items()->rowCount(), 2);
    const auto preview = canvas.items()->index(1);
    EXPECT_TRUE(canvas.items()->data(preview, CanvasItemsModel::PassiveRole).toBool());
    EXPECT_EQ(canvas.items()->data(preview, CanvasItemsModel::LookRole).toMap()["text"].toString(), "NEW");
    EXPECT_EQ(canvas.items()->data(preview, CanvasItemsModel::AccessibleNameRole).toString(), "Markup");
    // A reset would make an attached view rebuild all its delegates, even for a mere selection, so
    // rows are changed in place.
    EXPECT_EQ(resets.count(), 0);
}

TEST(ZoomableScrollCoordinator, JumpsOncePerRequestAndReportsThePageOnScreen)
{
    ZoomableScrollCoordinator coordinator;
    coordinator.setPageCount(5);
    QSignalSpy visible(&coordinator, &ZoomableScrollCoordinator::visiblePageReported);
    // 5000 of content in a view of 1000 leaves 4000 to scroll, shared by the 4 steps between 5
    // pages: page 2 lies at 2 × 1000. A result of −1 means there is nowhere to jump.
    EXPECT_EQ(coordinator.jumpOffset(2, 5000, 1000), 2000);
    EXPECT_EQ(coordinator.jumpOffset(2, 5000, 1000), -1) << "a request is carried out once";
    // A request for page −1 is no request, and it also clears the remembered one, so page 2 can be
    // asked for again.
    EXPECT_EQ(coordinator.jumpOffset(-1, 5000, 1000), -1);
    EXPECT_EQ(coordinator.jumpOffset(2, 5000, 1000), 2000) << "after none it jumps again";
    coordinator.scrolled(1499, 5000, 1000);
    coordinator.scrolled(1499, 5000, 1000);
    ASSERT_EQ(visible.count(), 2) << "every scroll event, repeats included";
    // 1499 / 4000 × 4 = 1.499, which rounds to page 1.
    EXPECT_EQ(visible.at(0).at(0).toInt(), 1);

    QSignalSpy zoom(&coordinator, &ZoomableScrollCoordinator::zoomChanged);
    coordinator.viewZoomed(2.5);
    EXPECT_EQ(coordinator.zoom(), 2.5);
    EXPECT_FALSE(coordinator.appliesZoom(2.5, false)) << "the pinch's own zoom is not pushed back";
    coordinator.viewZoomed(2.5005);
    // The one signal is from the change to 2.5; a further 0.0005 is dropped, so tiny differences
    // do not go back and forth between view and coordinator.
    EXPECT_EQ(zoom.count(), 1) << "below the write-back threshold";
    coordinator.viewZoomed(9);
    // Zoom reported by the view is held to a maximum of 4.
    EXPECT_EQ(coordinator.zoom(), 4);
    coordinator.setZoom(1);
    // The zoom was set from outside while the view still stands at 4, so now the view has to
    // follow.
    EXPECT_TRUE(coordinator.appliesZoom(4, false));
    EXPECT_FALSE(coordinator.appliesZoom(4, true)) << "not while the view zooms";
}

}  // namespace
}  // namespace quillo::editor::test
