/*
 * Checks the sheet of actions on a document, first its model alone and then the QML view in a
 * window. The model tests set the offered action names, tap through the model's methods and
 * compare signals and derived values. The view tests call open() before anything else, since it
 * creates the sheet and the spies that the other helpers use; they then find items by name, send
 * mouse events and read the reports through taken(). A QML warning left at teardown fails the
 * test.
 */
#include "quillo/kit/moresheet/DocumentMoreSheetModel.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/ThumbnailStore.h"
#include "quillo/storage/ui/ThumbnailProvider.h"

#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/storage/LibraryFixture.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace quillo::kit {
namespace {

using design::test::findVisibleItem;

// None of these belongs to the view section, so the tests expect three sections with Pages first.
// The list holds delete, which brings both a tile and a row.
const QStringList kViewerActions{"extractPages", "reorder", "toWord", "translate", "fillForm",
                                 "wifi",         "print",   "compress", "protect", "delete"};

// The model reports each tap once, before it asks to be dismissed, and only
// for an action the presenter offered.
TEST(DocumentMoreSheetModelTest, ReportsTheTappedActionThenDismisses)
{
    DocumentMoreSheetModel model;
    // Names are matched by case, so Preview is as unknown as nonsense; the known ones keep the
    // order given.
    model.setActionNames({"print", "Preview", "delete", "nonsense"});
    EXPECT_EQ(model.actionNames(), (QStringList{"print", "delete"})) << "names of no action are dropped";

    // Both signals write to one list, since two separate spies could count them but not show which
    // came first.
    QStringList events;
    QObject::connect(&model, &DocumentMoreSheetModel::selected, [&](const QString& a) { events << "selected " + a; });
    QObject::connect(&model, &DocumentMoreSheetModel::dismissRequested, [&] { events << "dismiss"; });

    struct Case {
        const char* name;
        std::function<void()> tap;
        QStringList want;
    };
    // Compress is a real action that was not offered, and Print differs from an offered one in
    // case alone; neither reports anything nor dismisses.
    const Case cases[] = {
        {"a tile", [&] { model.select("print"); }, {"selected print", "dismiss"}},
        {"the delete tile", [&] { model.select("delete"); }, {"selected delete", "dismiss"}},
        {"the delete row", [&] { model.selectDeleteRow(); }, {"selected delete", "dismiss"}},
        {"the close button", [&] { model.close(); }, {"dismiss"}},
        {"an action not offered", [&] { model.select("compress"); }, {}},
        {"an unknown name", [&] { model.select("Print"); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        c.tap();
        EXPECT_EQ(events, c.want);
    }

    // The new list replaces the old one, so the delete row loses the action it stood for.
    model.setActionNames({"print"});
    events.clear();
    model.selectDeleteRow();
    EXPECT_TRUE(events.isEmpty()) << "no delete row without delete";
}

TEST(DocumentMoreSheetModelTest, NotifiesOnlyRealChanges)
{
    DocumentMoreSheetModel model;
    QSignalSpy actions(&model, &DocumentMoreSheetModel::actionsChanged);
    QSignalSpy count(&model, &DocumentMoreSheetModel::pageCountChanged);
    // The second call with an equal value has to be silent, which leaves one signal for each
    // property.
    model.setActionNames(kViewerActions);
    model.setActionNames(kViewerActions);
    model.setPageCount(1);
    model.setPageCount(1);
    EXPECT_EQ(actions.count(), 1);
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(model.pageCountText(), "1 page");
    EXPECT_TRUE(model.showsDeleteRow());
    const QVariantList sections = model.sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].toMap()["title"], "Pages");
    const QVariantMap tile = sections[2].toMap()["actions"].toList()[3].toMap();
    EXPECT_EQ(tile["action"], "protect");
    EXPECT_EQ(tile["title"], "Password");
    EXPECT_EQ(tile["hue"], "red");
}

// The sheet in a phone-sized offscreen window over a document of a home of
// its own.
class DocumentMoreSheetViewTest : public ::testing::Test {
protected:
    // The file has four pages whatever is passed: the header takes its count from the document
    // map, which is how the test of the empty list can expect 1 page. Returns void, as the ASSERT
    // macros need.
    void open(const QStringList& actions, qint64 pageCount)
    {
        storage::test::writeFile(files.documentsURL() / "Lease.pdf", storage::test::minimalPdf(4));
        // Registered before the sheet is created, so that its images can be looked up from the
        // start.
        storage::ui::registerThumbnailProvider(harness.engine(), thumbnails);
        window.resize(393, 852);
        QQmlComponent component(&harness.engine());
        component.setData("import QtQuick\nimport Quillo.MoreSheet\nItem { width: 393; height: 852\n"
                          "  property alias sheet: sheet\n  DocumentMoreSheet { id: sheet } }\n",
                          QUrl(QStringLiteral("qrc:/more-sheet-test.qml")));
        root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(root) << component.errorString().toStdString();
        sheet = root->property("sheet").value<QQuickItem*>();
        sheet->setProperty("document", QVariantMap{{"relativePath", "Lease.pdf"},
                                                   {"name", "Lease agreement"},
                                                   {"pageCount", pageCount}});
        sheet->setProperty("actions", actions);
        // The signals are declared in QML and have no C++ member to point to, hence the SIGNAL
        // strings. The spies start after the properties are set, so whatever that sends is not
        // counted.
        selected = std::make_unique<QSignalSpy>(sheet, SIGNAL(selected(QString)));
        dismissed = std::make_unique<QSignalSpy>(sheet, SIGNAL(dismissed()));
        root->setParentItem(window.contentItem());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~DocumentMoreSheetViewTest() override
    {
        // The sheet goes first, while engine and window still live, so that warnings raised by its
        // destruction are among those taken.
        root.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    QQuickItem* item(const QString& name) { return findVisibleItem(sheet, name); }
    void click(const QString& name)
    {
        QQuickItem* found = item(name);
        ASSERT_TRUE(found) << name.toStdString();
        // Mouse events take window coordinates, so the item's centre is mapped to the scene. It
        // has to lie inside the window and uncovered, or the click reaches something else.
        const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QCoreApplication::processEvents();
    }

    // Members are made in this order and destroyed in reverse: the home has to stand before the
    // store reads the environment, and the items have to go before the window and the engine.
    quillo::test::TestHome home;
    storage::FileStore files = storage::FileStore::fromEnvironment();
    pdf::PDFEngine pdfEngine{[this](const std::string& name, const std::string& extension) {
        return files.temporaryURL(name, extension);
    }};
    storage::ThumbnailStore thumbnails{files, pdfEngine};  // outlives the QML engine
    design::test::QmlHarness harness;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
    QQuickItem* sheet = nullptr;
    std::unique_ptr<QSignalSpy> selected;
    std::unique_ptr<QSignalSpy> dismissed;

    // What the taps since the last call reported: the actions, and how many
    // dismissals.
    std::pair<QStringList, int> taken()
    {
        QStringList actions;
        for (const auto& arguments : *selected)
            actions << arguments.at(0).toString();
        const std::pair<QStringList, int> result{actions, static_cast<int>(dismissed->count())};
        selected->clear();
        dismissed->clear();
        return result;
    }
};

TEST_F(DocumentMoreSheetViewTest, ShowsTheViewersTenAndReportsTaps)
{
    open(kViewerActions, 4);
    EXPECT_FALSE(item("section-view")) << "no action of This document was offered";
    for (const char* name : {"section-pages", "section-turnInto", "section-send", "deleteRow"})
        EXPECT_TRUE(item(name)) << name;
    for (const QString& action : kViewerActions)
        EXPECT_TRUE(item("tile-" + action)) << action.toStdString();
    EXPECT_FALSE(item("tile-preview"));
    EXPECT_EQ(item("moreSheetPageCount")->property("text").toString(), "4 pages");
    EXPECT_FALSE(sheet->property("expanded").toBool()) << "the sheet opens at the medium height";

    // Dragging the top up gives the large height, where every tile is in sight.
    const QPoint top = item("moreSheetName")->mapToScene(QPointF(0, 0)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, top);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&window, top - QPoint(0, step * 20));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, top - QPoint(0, 200));
    EXPECT_TRUE(sheet->property("expanded").toBool());
    EXPECT_TRUE(selected->isEmpty() && dismissed->isEmpty()) << "a drag reports nothing";
    // The flag above has changed by the time the button is released; the height may take a while
    // to follow, so it is polled until it is 840.
    QTRY_COMPARE(item("moreSheetPanel")->height(), 852.0 - 12);

    using Taken = std::pair<QStringList, int>;
    click("tile-toWord");
    EXPECT_EQ(taken(), (Taken{{"toWord"}, 1}));
    click("tile-delete");
    EXPECT_EQ(taken(), (Taken{{"delete"}, 1}));
    click("deleteRow");
    EXPECT_EQ(taken(), (Taken{{"delete"}, 1}));
    click("moreSheetClose");
    EXPECT_EQ(taken(), (Taken{{}, 1})) << "closing reports no action";

    // Down from the large height goes back to medium; down again dismisses.
    for (bool wasExpanded : {true, false}) {
        // Found anew in each round, since the panel has moved. Both drags go 120 down: the first
        // ends at medium with nothing reported, the second reports one dismissal. The sheet does
        // not hide itself then, so the height is still 852 * 0.52 = 443.04, rounded to 443.
        const QPoint from = item("moreSheetName")->mapToScene(QPointF(0, 0)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(&window, from + QPoint(0, step * 12));
        QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 120));
        EXPECT_FALSE(sheet->property("expanded").toBool());
        EXPECT_EQ(taken(), (Taken{{}, wasExpanded ? 0 : 1}));
        QTRY_COMPARE(item("moreSheetPanel")->height(), std::round(852.0 * 0.52));
    }
}

TEST_F(DocumentMoreSheetViewTest, AnEmptyListShowsOnlyTheHeader)
{
    open({}, 1);
    // Without delete in the list there is no delete row either; the name and the page count come
    // from the document map and need no action.
    EXPECT_FALSE(item("deleteRow"));
    for (const char* name : {"section-view", "section-pages", "section-turnInto", "section-send"})
        EXPECT_FALSE(item(name)) << name;
    EXPECT_EQ(item("moreSheetPageCount")->property("text").toString(), "1 page");
    EXPECT_EQ(item("moreSheetName")->property("text").toString(), "Lease agreement");
}

}  // namespace
}  // namespace quillo::kit
