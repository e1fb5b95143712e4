/*
 * Tests the Qt side of the editor: the model and its bars, the list models and the image providers
 * that QML reads. Changes go in through the model or its session, and signal spies count what is
 * told, because a signal without a real change would make bindings work for nothing. Pictures
 * travel through a shared board or through published grid sources, both keyed by a string, so the
 * later tests check who still holds what once a model or an engine has gone. Loading and drawing
 * run as tasks, which the fixture waits out on the main executor.
 */
#include "quillo/editor/EditorImageProvider.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/PageGridImages.h"
#include "quillo/editor/PageGridSources.h"
#include "quillo/editor/PageImageBoard.h"
#include "quillo/pdf/engine/KeptDocument.h"
#include "tests/quillo/editor/EditorTestSupport.h"
#include "tests/support/ExecutorGate.h"

#include <QAbstractItemModelTester>
#include <QQuickImageResponse>
#include <QSignalSpy>

#include <gtest/gtest.h>


namespace quillo::editor::test {
namespace {

class EditorModelTest : public EditorTest {
protected:
    // The model is loaded and idle before a test body starts, so signals from loading cannot end
    // up in a spy made there.
    EditorModelTest() : model(makeDocument("Model", std::vector<std::string>{"One", "Two"}), services())
    {
        model.load();
        finishTasks();
    }

    void finishTasks()
    {
        // Runs the main executor until the model reports no more tasks. ASSERT_TRUE returns from
        // its function without a value, so it works in this void helper but could not stand in the
        // constructor; a failure ends only the helper, not the test.
        ASSERT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return model.runningTasks() == 0; }));
    }

    EditorModel model;
};

TEST_F(EditorModelTest, SignalsMeanRealChanges)
{
    ASSERT_EQ(model.pageCount(), 2);
    // Who tells the signal: the model itself or one of its bars.
    const auto itself = [](EditorModel& m) -> QObject* { return &m; };
    // The return types are written out so that each lambda gives a plain QObject pointer, whatever
    // class the bar has.
    const auto markup = [](EditorModel& m) -> QObject* { return m.markup(); };
    const auto numbering = [](EditorModel& m) -> QObject* { return m.numbering(); };
    const auto watermark = [](EditorModel& m) -> QObject* { return m.watermark(); };
    const auto placing = [](EditorModel& m) -> QObject* { return m.placing(); };
    const auto pageGrid = [](EditorModel& m) -> QObject* { return m.pageGrid(); };
    // The first action must leave the signal silent and the second must send it exactly once.
    struct Case {
        const char* name;
        std::function<QObject*(EditorModel&)> sender;
        const char* signal;
        std::function<void(EditorModel&)> same;
        std::function<void(EditorModel&)> different;
    } cases[] = {
        {"visible page", itself, SIGNAL(visiblePageChanged()), [](EditorModel& m) { m.setVisiblePage(0); },
         [](EditorModel& m) { m.setVisiblePage(1); }},
        {"markup width", markup, SIGNAL(widthChanged()), [](EditorModel& m) { m.markup()->setWidth(6); },
         [](EditorModel& m) { m.markup()->setWidth(3); }},
        {"markup colour", markup, SIGNAL(colorChanged()), [](EditorModel& m) { m.markup()->setColor("#f5c518"); },
         [](EditorModel& m) { m.markup()->setColor("#2e6be6"); }},
        {"a colour that is no #rrggbb changes nothing", markup, SIGNAL(colorChanged()),
         [](EditorModel& m) { m.markup()->setColor("#2e6be"); }, [](EditorModel& m) { m.markup()->setColor("f5c518"); }},
        {"number style", numbering, SIGNAL(styleChanged()), [](EditorModel& m) { m.numbering()->setStyle("pageN"); },
         [](EditorModel& m) { m.numbering()->setStyle("plain"); }},
        {"an unknown spot changes nothing", numbering, SIGNAL(spotChanged()),
         [](EditorModel& m) { m.numbering()->setSpot("middle"); },
         [](EditorModel& m) { m.numbering()->setSpot("topCenter"); }},
        {"watermark text", watermark, SIGNAL(textChanged()), [](EditorModel& m) { m.watermark()->setText(m.watermark()->text()); },
         [](EditorModel& m) { m.watermark()->setText("DRAFT"); }},
        {"watermark opacity", watermark, SIGNAL(opacityChanged()),
         [](EditorModel& m) { m.watermark()->setOpacity(0.3); }, [](EditorModel& m) { m.watermark()->setOpacity(0.5); }},
        {"open panel", itself, SIGNAL(openPanelChanged()), [](EditorModel& m) { m.session().setOpenPanel(std::nullopt); },
         [](EditorModel& m) { m.session().setOpenPanel(EditorPanel::shapes); }},
        {"a number that is no tool changes nothing", markup, SIGNAL(toolChanged()),
         [](EditorModel& m) { m.markup()->setProperty("tool", 7); m.markup()->setProperty("tool", -1); },
         [](EditorModel& m) { m.markup()->setProperty("tool", static_cast<int>(MarkupBarState::Pen)); }},
        {"item count", itself, SIGNAL(itemsChanged()),
         [](EditorModel& m) { m.session().commit({}, 0); },
         [](EditorModel& m) { m.session().commit({textItem("a", {0.5, 0.5})}, 0); }},
        {"watermark bar open", watermark, SIGNAL(isEditingChanged()), [](EditorModel& m) { m.watermark()->close(); },
         [](EditorModel& m) { m.watermark()->begin(); }},
        {"watermark on the pages", watermark, SIGNAL(isAppliedChanged()), [](EditorModel& m) { m.watermark()->close(); },
         [](EditorModel& m) { m.watermark()->apply(); }},
        {"numbering bar open", numbering, SIGNAL(isEditingChanged()), [](EditorModel& m) { m.numbering()->close(); },
         [](EditorModel& m) { m.numbering()->begin(); }},
        {"an armed placement", placing, SIGNAL(changed()),
         [](EditorModel& m) { m.session().setPendingHint(std::nullopt); },
         [](EditorModel& m) { m.session().setPendingHint("Tap a page."); }},
        {"page grid shown", pageGrid, SIGNAL(isShownChanged()), [](EditorModel& m) { m.pageGrid()->setShown(false); },
         [](EditorModel& m) { m.pageGrid()->setShown(true); }},
        {"markup on", markup, SIGNAL(isActiveChanged()), [](EditorModel& m) { m.markup()->cancel(); },
         [](EditorModel& m) { m.markup()->begin(); }},
    };
    // All cases share one model, so their order matters. The width case leaves 3 behind for the
    // check after the loop. The colour case leaves #2e6be6, and the next one can therefore change
    // it back to #f5c518. The hint armed by the placement case is what starting markup later has
    // to clear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy spy(c.sender(model), c.signal);
        // A misspelled signal name would give a spy that never counts, and the check for silence
        // would then pass for the wrong reason.
        ASSERT_TRUE(spy.isValid());
        c.same(model);
        EXPECT_EQ(spy.count(), 0);
        // Uses the same spy without a reset, so a count of 1 also rules out a signal that came
        // late from the first action.
        c.different(model);
        EXPECT_EQ(spy.count(), 1);
    }
    // Set without the leading #, yet read back with it, so the model stores one form for both
    // spellings.
    EXPECT_EQ(model.markup()->color(), "#f5c518");
    EXPECT_EQ(model.numbering()->spot(), "topCenter");
    EXPECT_EQ(model.watermark()->text(), "DRAFT");
    EXPECT_TRUE(model.watermark()->isApplied());
    // The numbering bar was opened in the loop but never applied, which shows that the two states
    // are told apart.
    EXPECT_FALSE(model.numbering()->isApplied());
    EXPECT_TRUE(model.markup()->isActive());
    EXPECT_EQ(model.placing()->hint(), "") << "markup lets the hint go";

    // Made only after the loop, so that they count nothing but the repeated width below.
    QSignalSpy canvas(model.markup(), SIGNAL(canvasChanged()));
    QSignalSpy width(model.markup(), SIGNAL(widthChanged()));
    model.markup()->setWidth(3);
    EXPECT_EQ(width.count(), 0);
    EXPECT_EQ(canvas.count(), 1) << "the canvas is handed its tool again all the same";
    // Lets the work started by these changes run out before the fixture takes the model down.
    finishTasks();
}

TEST_F(EditorModelTest, TheSelectionAndHistoryTellTheirGroups)
{
    const auto item = textItem("a", {0.5, 0.5});
    QSignalSpy selected(model.selected(), SIGNAL(idChanged()));
    QSignalSpy inspected(model.selected(), SIGNAL(changed()));
    QSignalSpy undoState(model.undoHistory(), SIGNAL(changed()));
    QSignalSpy steps(model.undoHistory(), SIGNAL(labelsChanged()));
    EXPECT_EQ(model.selected()->title(), "") << "nothing selected";
    EXPECT_FALSE(model.selected()->exists());
    EXPECT_EQ(model.selected()->page(), -1);
    // A commit selects nothing, so the selection's signals stay silent while each of the history's
    // two signals comes once.
    model.session().commit({item}, 0);
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(inspected.count(), 0);
    EXPECT_EQ(undoState.count(), 1);
    EXPECT_EQ(steps.count(), 1);
    EXPECT_TRUE(model.undoHistory()->canUndo());
    EXPECT_FALSE(model.undoHistory()->canRedo());
    EXPECT_EQ(model.undoHistory()->undoLabel(), "Text");
    // QML passes ids as text, so the id makes the trip through a string here and is read back the
    // same way below.
    model.selected()->select(QString::fromStdString(item.id.text()), 0);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(inspected.count(), 1);
    EXPECT_EQ(model.selected()->title(), "Text");
    EXPECT_TRUE(model.selected()->isText());
    EXPECT_TRUE(model.selected()->exists());
    EXPECT_EQ(model.selected()->id(), QString::fromStdString(item.id.text()));
    EXPECT_EQ(model.selected()->page(), 0);
    model.selected()->select(QString::fromStdString(item.id.text()), 0);
    EXPECT_EQ(selected.count(), 1) << "the same selection again";
    EXPECT_EQ(inspected.count(), 1) << "the same selection again";
    // Restyling goes through a commit in which the item keeps its id, and that is labelled "Move".
    model.selected()->setColor("#ff0000");
    EXPECT_EQ(model.selected()->color(), "#ff0000");
    EXPECT_EQ(model.undoHistory()->undoLabel(), "Move");
    EXPECT_EQ(model.itemsOnPage(0).size(), 1);
    EXPECT_TRUE(model.pageHasItems(0));
    EXPECT_FALSE(model.pageHasItems(1));
    // An index below zero is answered with false and must not reach into the pages.
    EXPECT_FALSE(model.pageHasItems(-1));
}

TEST_F(EditorModelTest, ListModelsChangeRowByRow)
{
    // The testers watch every change the model announces and abort on the first one that breaks
    // Qt's rules, such as a row count that does not match the rows inserted.
    QAbstractItemModelTester rowsTester(model.itemRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester historyTester(model.undoHistory()->rows(),
                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(model.itemRows(), SIGNAL(rowsInserted(QModelIndex, int, int)));
    QSignalSpy changed(model.itemRows(), SIGNAL(dataChanged(QModelIndex, QModelIndex, QList<int>)));
    QSignalSpy reset(model.itemRows(), SIGNAL(modelReset()));
    const auto a = textItem("a", {0.5, 0.5}), b = shapeItem({0.2, 0.2});
    model.session().commit({a}, 0);
    // The list still contains a, so only b counts as new: two commits give two insertions and no
    // reset, which would cost a view its scroll position and delegates.
    model.session().commit({a, b}, 0);
    EXPECT_EQ(inserted.count(), 2);
    model.toggleLock(QString::fromStdString(b.id.text()));
    EXPECT_EQ(changed.count(), 1) << "one row changed";
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(model.itemRows()->rowCount(), 2);
    // Row 1 is b, the second item committed, and the lock is read through the same role a view
    // would use.
    EXPECT_EQ(model.itemRows()->data(model.itemRows()->index(1), ItemRowsModel::LockedRole), true);

    // The three steps are Text, Shape and Lock. Undoing takes the Lock row away and leaves the
    // other two.
    EXPECT_EQ(model.undoHistory()->rows()->rowCount(), 3);
    model.undoHistory()->undo();
    EXPECT_EQ(model.undoHistory()->rows()->rowCount(), 2);
    EXPECT_EQ(model.undoHistory()->labels(), (QStringList{"Text", "Shape"}));
}

// The items sheet follows its rows by the items' ids: a row that stays
// stays, even when it changed while another came in before it.
TEST_F(EditorModelTest, ItemRowsStayByTheirItemsIDs)
{
    // A model of its own without a session, so the rows can be put in any order directly.
    ItemRowsModel rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto row = [](const std::string& title) { return ItemRow{foundation::Uuid::random(), 0, title, "", false}; };
    const ItemRow a = row("A"), b = row("B"), c = row("C");
    rows.setRows({a, b});
    QSignalSpy inserted(&rows, SIGNAL(rowsInserted(QModelIndex, int, int)));
    QSignalSpy removed(&rows, SIGNAL(rowsRemoved(QModelIndex, int, int)));
    QSignalSpy changed(&rows, SIGNAL(dataChanged(QModelIndex, QModelIndex, QList<int>)));
    // The copy keeps the id of a, which makes it the same row with new content instead of a new
    // row.
    ItemRow lockedA = a;
    lockedA.locked = true;
    // Three things happen at once: c comes in at the top, a changes and b only shifts. Compared by
    // position, every row would look different; compared by id, there is one insertion and one
    // change.
    rows.setRows({c, lockedA, b});
    EXPECT_EQ(removed.count(), 0) << "no row left";
    ASSERT_EQ(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last, so index 1 is the first inserted
    // row.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0) << "the new row went in at the top";
    ASSERT_EQ(changed.count(), 1);
    // The changed row is reported at index 1, its place after c went in, where a view would look
    // for it.
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1) << "the locked row changed in place";
    EXPECT_EQ(rows.rows(), (std::vector<ItemRow>{c, lockedA, b}));
}

TEST_F(EditorModelTest, PicturesAreServedFromMemory)
{
    const QString source = model.pageImageSource(0);
    ASSERT_TRUE(source.startsWith("image://quilloeditor/"));
    const auto picture = model.session().pageImage(0);
    ASSERT_TRUE(picture);

    EditorImageProvider provider;
    QSize size;
    // Qt hands a provider only the part after its name, so the prefix is cut off here before
    // asking directly.
    const QImage image = provider.requestImage(source.mid(QString("image://quilloeditor/").size()), &size, {});
    EXPECT_EQ(size, QSize(1275, 1650));
    // Equal addresses mean the image wraps the very buffer the session holds. Reading through
    // constBits matters, because a writing access could make QImage detach and copy.
    EXPECT_EQ(static_cast<const void*>(image.constBits()), static_cast<const void*>(picture->pixels.data()))
        << "no copy, no PNG";
    EXPECT_EQ(image.pixel(5, 5), 0xFFFFFFFFu) << "white paper";
    // The document has two pages; for any other index the source is empty, so QML has nothing to
    // request.
    EXPECT_TRUE(model.pageImageSource(7).isEmpty());

    QSignalSpy better(&model, SIGNAL(pageImageChanged(int)));
    // Moving to the second page may start work, which is waited for before the count is read, so
    // that a late signal would still be noticed.
    model.setVisiblePage(1);
    finishTasks();
    EXPECT_EQ(better.count(), 0) << "both pages had their sharp pictures already";
}

TEST_F(EditorModelTest, AGoneModelLeavesNoPictures)
{
    // The model lives only inside this lambda and the key is returned as a copy, so the lookup
    // below runs after the model is destroyed.
    const std::string key = [&] {
        EditorModel other(documentAt("Model.pdf"), services());
        other.load();
        // EXPECT is used here because ASSERT cannot return from a lambda that has to give back a
        // string.
        EXPECT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return other.runningTasks() == 0; }));
        EXPECT_TRUE(PageImageBoard::shared().image(other.imageKey(), 0));
        return other.imageKey();
    }();
    EXPECT_FALSE(PageImageBoard::shared().image(key, 0));
}

// A grid thumbnail asked for while every thread is busy waits in a queue the
// engine counts: an engine let go meanwhile (the screen test's own, at the
// end of its test) waits for the draw instead of the draw reading it later.
TEST_F(EditorModelTest, AnEngineLetGoWaitsForTheGridThumbnailsStillQueued)
{
    // An engine apart from the fixture's, held by a unique_ptr so that the test decides the moment
    // it goes.
    auto own = std::make_unique<pdf::PDFEngine>(
        [this](const std::string& name, const std::string& extension) { return fileStore.temporaryURL(name, extension); });
    const std::string key = "engine-goes-first";
    // The source gets a bare pointer to the engine and does not own it, which is why the engine
    // must not go while a draw can still use it.
    PageGridSources::publish(key, {own.get(), std::make_shared<pdf::KeptDocument>(), documents() / "Model.pdf"});
    PageGridImageProvider provider;
    // A queued request may end up drawn or skipped. Either way it has run, so the two counts are
    // added.
    const auto seen = [] { return PageGridImageProvider::drawnCount() + PageGridImageProvider::skippedCount(); };
    // The counters are static and keep what earlier tests added, so only the difference means
    // anything.
    const auto before = seen();

    // Takes up every thread of the shared pool, so the request made next has to stay in the queue.
    quillo::test::ExecutorGate busy(concurrency::ThreadPool::shared(), quillo::test::ExecutorGate::threadsOfSharedPool());
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(QString::fromStdString(key) + QStringLiteral("/0/0"), {}));
    // Withdrawn first, so no later request can find the engine; the one already queued is not
    // called back by this and still has to be waited for.
    PageGridSources::withdraw(key);
    std::uint64_t after = 0;
    EXPECT_TRUE(busy.waitsForRelease([&] {
        own.reset();
        // Read as soon as the engine's destructor has returned. If the count already includes the
        // thumbnail by then, the destructor waited for it.
        after = seen();
    })) << "the engine went while a thumbnail of it was still queued";
    EXPECT_EQ(after, before + 1) << "the queued thumbnail ran before the engine went";
    // The key no longer leads to a source, so the function passed in is not called and the answer
    // is false.
    EXPECT_FALSE(PageGridSources::withSource(key, [](const PageGridSource&) {}));
}

}  // namespace
}  // namespace quillo::editor::test
