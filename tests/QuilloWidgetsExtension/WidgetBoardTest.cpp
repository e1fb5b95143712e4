/*
 * Drives the widget board through its QML view: a board reads the snapshot file, a BoardWindow
 * draws it, and the tests look items up by object name, click them and read their properties.
 * Links the board opens are collected in the fixture's `opened` list. Work is finished in the Qt
 * event loop, so a test settles between an action and a check that depends on it, and grabs a
 * frame to complete the layout. The later tests draw ready-made fixtures and measure where text
 * starts in each reading direction. A board is declared before its window, because the view refers
 * to it.
 */
#include "QuilloWidgetsExtension/WidgetBoard.h"
#include "QuilloWidgetsExtension/WidgetBoardFixtures.h"
#include "QuilloWidgetsExtension/WidgetLinks.h"
#include "quillo/library/DocumentLibrary.h"
#include "quillo/storage/WidgetShare.h"

#include "platform/foundation/Files.h"
#include "platform/widgets/WidgetCenter.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/storage/LibraryFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <utility>

// Readable failures: gtest prints a QStringList through this.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace quillo::widgets {
namespace {

namespace files = foundation::files;

QQuickItem* findIn(QQuickItem* item, const QString& name) { return design::test::findVisibleItem(item, name); }

void settle()
{
    // One pass can post events that the next must handle, such as a change that leads to a new
    // layout. The number of passes is fixed, so work that waits on a file or another thread needs
    // settleUntil instead.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Settles until `done` holds: a bounded wait on a condition.
bool settleUntil(const std::function<bool()>& done)
{
    // The steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The condition is tested first, so one that already holds returns without handling an event.
    // The 5 ms sleep after each pass leaves other threads room to finish and keeps the loop from
    // spinning.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// The board view in a window of its own, drawn once.
class BoardWindow {
public:
    // Creates the view in two steps so that the board is set before creation completes. If no item
    // comes out, a failure is recorded, the item stays null and the window isn't shown. The board
    // is borrowed and must outlive this object.
    BoardWindow(QQmlEngine& engine, QObject& board)
    {
        QQmlComponent component(&engine);
        component.setData("import Quillo.Widgets\nWidgetBoardView {}\n", QUrl());
        // beginCreate hands the object to the caller, so the unique_ptr owns the item from here.
        m_item.reset(qobject_cast<QQuickItem*>(component.beginCreate(engine.rootContext())));
        if (!m_item) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        // Initial properties have to go in between beginCreate and completeCreate; later, the
        // view's completion handlers would already have run without a board.
        component.setInitialProperties(m_item.get(), {{QStringLiteral("board"), QVariant::fromValue(&board)}});
        component.completeCreate();
        m_window.resize(820, 820);
        // Gives the item its place in the scene without passing on ownership, which stays with
        // m_item.
        m_item->setParentItem(m_window.contentItem());
        m_item->setSize(QSizeF(820, 820));
        m_window.show();
        settle();
    }
    // Takes the item out of the scene before either member is destroyed.
    ~BoardWindow()
    {
        if (m_item)
            m_item->setParentItem(nullptr);
    }

    QQuickItem* root() const { return m_item.get(); }
    // The widget name alone gives the tile; a second name is searched for inside that tile, which
    // keeps apart items that share a name in several widgets, such as `pages` or `widgetLink`.
    QQuickItem* find(const QString& widget, const QString& name = {}) const
    {
        QQuickItem* tile = findIn(m_item.get(), widget);
        return name.isEmpty() ? tile : findIn(tile, name);
    }
    // A press and release at `point` of `item` (its centre when none).
    void tap(QQuickItem* item, std::optional<QPointF> point = std::nullopt)
    {
        ASSERT_TRUE(item);
        // Laid out first: a layout places its items when the frame is drawn.
        ASSERT_TRUE(settleUntil([&] {
            // Grabbing renders a frame, which carries out the pending layout, and the check
            // repeats until the item has a real size. Clicking earlier would aim at the centre of
            // an empty box.
            m_window.grabWindow();
            return item->width() > 0 && item->height() > 0;
        }));
        const QPointF local = point.value_or(QPointF(item->width() / 2, item->height() / 2));
        // The click is given in window coordinates, so the local point is mapped through the
        // scene. It may lie outside the item, which is how the gap before a tile is hit.
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, item->mapToScene(local).toPoint());
        settle();
    }
    QImage grab() { return m_window.grabWindow(); }

private:
    // Declared before the item, so the item is destroyed first and the window last.
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_item;
};

class WidgetBoardTest : public storage::test::LibraryTest {
protected:
    WidgetBoardTest() { design::test::ensureApplication(); }

    // The board's link opener appends to `opened` instead of launching anything, so the fixture
    // must outlive the board.
    std::unique_ptr<WidgetBoard> makeBoard(bool gallery = false)
    {
        return std::make_unique<WidgetBoard>(SnapshotProvider(files),
                                             [this](const QString& url) { opened << url; }, gallery);
    }
    void writeSnapshot(const WidgetSnapshot& snapshot)
    {
        // `files` has two meanings here: before `::` the compiler considers namespaces and types
        // and finds the alias, while a plain `files` is the fixture's member.
        files::createFolder(files.appGroupContainerURL());
        // Encoded by the snapshot's own toJson, so these tests also rely on the provider reading
        // the form that toJson writes.
        files::writeFileAtomically(files.appGroupContainerURL() / "widget-snapshot.json",
                                   foundation::encodeJson(snapshot.toJson()), files::FileProtection::none);
    }

    design::test::QmlHarness harness;
    QStringList opened;
};

TEST_F(WidgetBoardTest, ShowsADocumentOnceTheLibraryHasListedItAgain)
{
    // Declared before the library, whose callback holds it by reference.
    widgets::WidgetCenter center;
    // The library hands its list of documents to this callback; publishing here is what carries an
    // import on to the widget file.
    library::DocumentLibrary library(store, [&](const std::vector<storage::StoredDocument>& documents) {
        storage::WidgetShare::publish(documents, files, center);
    });
    auto board = makeBoard();
    BoardWindow window(harness.engine(), *board);
    EXPECT_EQ(board->documentCount(), 0);
    ASSERT_TRUE(window.find(QStringLiteral("widget-recents-systemMedium"), QStringLiteral("emptyState")));

    // Attached after the board's first load, so it counts changes from the empty state onwards.
    QSignalSpy changed(board.get(), &WidgetBoard::snapshotChanged);
    wait(store.importFile(workspacePdf("Contract", 3), "Contract", false));
    // An explicit read right after the import rules out that the board is merely slow to notice:
    // the file has nothing new yet.
    board->reload();
    EXPECT_EQ(changed.count(), 0) << "an import alone publishes nothing";

    wait(library.reload());
    // No board reload is asked for here. The board has to pick up the published file by itself, at
    // a time that isn't fixed, hence the bounded wait.
    ASSERT_TRUE(settleUntil([&] { return board->documentCount() == 1; })) << "the board saw the new file";
    settle();
    EXPECT_EQ(changed.count(), 1);
    // The texts follow from the import above: its three pages give "3 pages", and the single
    // document gives "1 document".
    QQuickItem* name = window.find(QStringLiteral("widget-recents-systemLarge"), QStringLiteral("name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Contract"));
    EXPECT_EQ(window.find(QStringLiteral("widget-recents-systemLarge"), QStringLiteral("pages"))
                  ->property("text").toString(),
              QStringLiteral("3 pages"));
    EXPECT_EQ(window.find(QStringLiteral("widget-recentCount-accessoryRectangular"), QStringLiteral("countLine"))
                  ->property("text").toString(),
              QStringLiteral("1 document"));

    // Publishing the same list again changes nothing the board shows.
    wait(library.reload());
    settle();
    // Settling lets a late notice through and the explicit reload forces a read; the count stays 1
    // because an equal snapshot gives no signal.
    board->reload();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(harness.takeWarnings().isEmpty());
}

TEST_F(WidgetBoardTest, EveryTapOpensItsOwnLink)
{
    // The first id has a folder and a space, and both show in its link: the slash stays and the
    // space becomes %20.
    writeSnapshot({7, {{"Work/My Scan.pdf", "My Scan", 2}, {"b.pdf", "b", 1}, {"c.pdf", "c", 1}, {"d.pdf", "d", 1}}});
    auto board = makeBoard();
    BoardWindow window(harness.engine(), *board);
    // Built with an explicit length, since a string_view needn't end in a null character.
    const auto link = [](std::string_view url) { return QString::fromUtf8(url.data(), qsizetype(url.size())); };
    const QString recents = QStringLiteral("widget-recents-systemMedium");
    const QString small = QStringLiteral("widget-quickActions-systemSmall");
    const QString medium = QStringLiteral("widget-quickActions-systemMedium");
    const struct {
        const char* name;
        QString widget;
        QString target;
        // In the target's own coordinates; an absent point means its centre. A negative x is a
        // marker that the loop replaces: (-1, 0) becomes -5 across and half the target's height
        // down.
        std::optional<QPointF> point;
        QStringList want;
    } cases[] = {
        {"a row opens its document", recents, QStringLiteral("row0"), {},
         {QStringLiteral("quillo://open?doc=Work/My%20Scan.pdf")}},
        {"the second row its own", recents, QStringLiteral("row1"), {}, {QStringLiteral("quillo://open?doc=b.pdf")}},
        {"the heading's symbol scans", recents, QStringLiteral("link-heading-scan"), {}, {link(WidgetLinks::scan)}},
        {"the word Recent opens Files", recents, QStringLiteral("widgetLink"), QPointF(40, 24),
         {link(WidgetLinks::files)}},
        {"a margin of the widget", recents, QStringLiteral("widgetLink"), QPointF(4, 100), {link(WidgetLinks::files)}},
        {"the prominent tile scans", small, QStringLiteral("tile-scan"), {}, {link(WidgetLinks::scan)}},
        {"the sign tile", small, QStringLiteral("tile-sign"), {}, {link(WidgetLinks::signature)}},
        {"the import tile", medium, QStringLiteral("tile-importFiles"), {}, {link(WidgetLinks::importFiles)}},
        {"a gap between tiles scans", medium, QStringLiteral("tile-importFiles"), QPointF(-1, 0),
         {link(WidgetLinks::scan)}},
        {"the scan widget", QStringLiteral("widget-scan-accessoryCircular"), QStringLiteral("widgetLink"), {},
         {link(WidgetLinks::scan)}},
        {"the rectangular count scans", QStringLiteral("widget-recentCount-accessoryRectangular"),
         QStringLiteral("countLine"), {}, {link(WidgetLinks::scan)}},
        {"the inline count has no link", QStringLiteral("widget-recentCount-accessoryInline"),
         QStringLiteral("inlineTitle"), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the comparison also catches a click that opens two links, and
        // an empty list shows that nothing was opened.
        opened.clear();
        QQuickItem* target = window.find(c.widget, c.target);
        ASSERT_TRUE(target);
        // A point left of a tile is the gap before it, 5 points out (the gap is 10).
        const auto point = c.point && c.point->x() < 0 ? std::optional<QPointF>(QPointF(-5, target->height() / 2))
                                                       : c.point;
        window.tap(target, point);
        EXPECT_EQ(opened, c.want);
    }

    // With no recents the space below the heading invites a scan.
    writeSnapshot({0, {}});
    board->reload();
    settle();
    opened.clear();
    // Looked up after the reload instead of reusing an earlier pointer, as the view may have
    // replaced its items.
    window.tap(window.find(QStringLiteral("widget-recents-systemLarge"), QStringLiteral("link-empty-scan")));
    EXPECT_EQ(opened, QStringList{link(WidgetLinks::scan)});
    EXPECT_TRUE(harness.takeWarnings().isEmpty());
}

TEST_F(WidgetBoardTest, TheScanControlSaysOpeningWhileItOpens)
{
    auto board = makeBoard(true);
    ScanControlModel& control = board->scanControlModel();
    QStringList labels;
    // Reading the label inside the signal records what a view would show at each change, including
    // the label that lasts only while the link opens.
    QObject::connect(&control, &ScanControlModel::openingChanged, [&] { labels << control.actionLabel(); });
    EXPECT_EQ(control.actionLabel(), QStringLiteral("Scan"));
    EXPECT_EQ(control.label(), QStringLiteral("Scan"));
    EXPECT_EQ(control.symbol(), QStringLiteral("doc.viewfinder"));

    // The first call sets the opening state at once, but the link is opened from the event loop,
    // so `opened` stays empty until settle runs.
    control.trigger();
    control.trigger();  // while it opens: dropped
    EXPECT_TRUE(control.opening());
    EXPECT_TRUE(opened.isEmpty()) << "the running label is shown before the open starts";
    settle();
    EXPECT_EQ(opened, QStringList{QStringLiteral("quillo://scan")});
    // One pair of labels for two triggers: the second left no trace, and the control came back to
    // its resting label.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Opening\u2026"), QStringLiteral("Scan")}));
}

TEST_F(WidgetBoardTest, AppearanceChangesEveryColourAndNotifiesOnce)
{
    auto board = makeBoard(true);
    QSignalSpy changed(board.get(), &WidgetBoard::appearanceChanged);
    EXPECT_EQ(board->palette().value(QStringLiteral("teal")).value<QColor>(), QColor(13, 148, 136));
    board->setStyle(design::InterfaceStyle::dark);
    // Setting the same style again must not notify, hence a count of 1 after two calls.
    board->setStyle(design::InterfaceStyle::dark);
    EXPECT_EQ(changed.count(), 1);
    const QVariantMap palette = board->palette();
    EXPECT_EQ(palette.value(QStringLiteral("teal")).value<QColor>(), QColor(20, 184, 166));
    EXPECT_EQ(palette.value(QStringLiteral("background")).value<QColor>(), QColor(0x16, 0x17, 0x19));
    // The tolerance allows for rounding in a colour channel: 0.15 in eight bits is 38/255, about
    // 0.149.
    EXPECT_NEAR(palette.value(QStringLiteral("tealPlate")).value<QColor>().alphaF(), 0.15, 0.01);
    // This leaves the dark style, so it counts as a second real change, and the palette must be
    // back at its light values.
    board->setStyle(design::InterfaceStyle::unspecified);
    EXPECT_EQ(changed.count(), 2) << "unspecified draws light";
    EXPECT_EQ(board->palette().value(QStringLiteral("onAccent")).value<QColor>(), QColor(Qt::white));
}

TEST_F(WidgetBoardTest, EveryFixtureDrawsAndNamesStayPlainText)
{
    // Filled by two of the fixtures and compared after the loop, when their windows are gone.
    QImage light;
    QImage dark;
    for (auto& [name, setup] : widgetBoardFixtures()) {
        SCOPED_TRACE(name.toStdString());
        // Fresh for each fixture and declared before the window, so objects that setup parents to
        // it outlive the view.
        QObject owner;
        QVariantMap properties;
        setup(owner, properties);
        auto* board = qobject_cast<WidgetBoard*>(properties.value(QStringLiteral("board")).value<QObject*>());
        ASSERT_TRUE(board);
        BoardWindow window(harness.engine(), *board);
        const QImage image = window.grab();
        ASSERT_FALSE(image.isNull());
        if (name == QStringLiteral("widgets-full-light")) {
            light = image;
            // The name isn't looked for inside `row2` but from its parent, so the search covers
            // what lies beside the row's own item.
            QQuickItem* third = findIn(window.find(QStringLiteral("widget-recents-systemLarge")), QStringLiteral("row2"));
            ASSERT_TRUE(third);
            QQuickItem* shown = findIn(third->parentItem(), QStringLiteral("name"));
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->property("text").toString(), QStringLiteral("<b>Not bold</b>"));
            // Checked besides the text, because the text property holds the same string whether or
            // not the tags are rendered as markup.
            EXPECT_EQ(shown->property("textFormat").toInt(), Qt::PlainText);
        }
        if (name == QStringLiteral("widgets-full-dark"))
            dark = image;
        if (name.startsWith(QStringLiteral("widgets-opening"))) {
            EXPECT_EQ(findIn(window.root(), QStringLiteral("scanControlLabel"))->property("text").toString(),
                      QStringLiteral("Opening\u2026"));
        }
        // Taken once per fixture, so a QML warning is reported under the fixture that caused it.
        EXPECT_TRUE(harness.takeWarnings().isEmpty());
    }
    // A null image here means that no fixture had the name, so a renamed fixture fails instead of
    // dropping out of the comparison.
    ASSERT_FALSE(light.isNull());
    ASSERT_FALSE(dark.isNull());
    // One pixel near the corner is compared, so a dark fixture drawn on the light background
    // fails.
    EXPECT_NE(light.pixel(4, 4), dark.pixel(4, 4));
}

// Where an item draws along x in the scene: a text's run of glyphs where its
// alignment puts it, any other item's box.
std::pair<double, double> drawnSpan(QQuickItem& item)
{
    double left = 0;
    double width = item.width();
    // A text item can be wider than its glyphs. With a width of 200 and content of 80, right
    // alignment starts the run at 120 and ends it at 200, centring gives 60 to 140, and other
    // alignments start at 0.
    if (item.inherits("QQuickText")) {
        const double content = item.property("contentWidth").toDouble();
        // The effective alignment takes layout mirroring into account, which the plain
        // horizontalAlignment property doesn't.
        const int align = item.property("effectiveHorizontalAlignment").toInt();
        left = (align & Qt::AlignRight) ? width - content : (align & Qt::AlignHCenter) ? (width - content) / 2 : 0;
        width = content;
    }
    // The start alone is mapped and the width is added as it is, so the result holds for items
    // that are neither scaled nor rotated.
    const double x = item.mapToScene(QPointF(left, 0)).x();
    return {x, x + width};
}

// How far from the leading edge of `frame` an item starts drawing: from the
// frame's left, or right to left from its right.
double fromLeadingEdge(QQuickItem& item, QQuickItem& frame, bool rightToLeft)
{
    // For a frame 300 wide at x 100, a line drawn from 160 to 220 is 160 - 100 = 60 from the left,
    // and right to left a line from 260 to 340 is 100 + 300 - 340 = 60 from the right.
    const auto [left, right] = drawnSpan(item);
    const double frameLeft = frame.mapToScene(QPointF(0, 0)).x();
    return rightToLeft ? frameLeft + frame.width() - right : left - frameLeft;
}

// Right to left every line of every widget starts at the widget's right edge,
// as its left to right twin starts at the left one, whatever script the line
// is in (the page counts are digits and Latin words): the document rows after
// the 16-point margin, the 34-point plate and the 10-point gap; the count's
// lines and the inline line at the edge; each name of the board under its
// widget's leading edge.
TEST_F(WidgetBoardTest, RightToLeftEveryLineStartsAtTheLeadingEdge)
{
    // The fixtures set the locale; the tests after this one see the one before.
    struct KeptLocale {
        // Kept apart from the value, because an unset variable and an empty one both read as an
        // empty array.
        bool had = qEnvironmentVariableIsSet("LC_ALL");
        QByteArray value = qgetenv("LC_ALL");
        // Done in a destructor, so the locale is put back even when an ASSERT leaves the test
        // early.
        ~KeptLocale()
        {
            if (had)
                qputenv("LC_ALL", value);
            else
                qunsetenv("LC_ALL");
        }
    } keptLocale;
    // Both directions run through the same table of distances, so a mirrored board has to match
    // its twin number for number.
    const struct {
        const char* fixture;
        bool rightToLeft;
    } boards[] = {{"widgets-full-light", false}, {"widgets-arabic-light", true}};
    const struct {
        const char* widget;
        const char* line;
        double leading;
    } lines[] = {
        {"widget-recents-systemLarge", "name", 60},
        {"widget-recents-systemLarge", "pages", 60},
        {"widget-recents-systemMedium", "pages", 60},
        {"widget-recentCount-accessoryRectangular", "brand", 0},
        {"widget-recentCount-accessoryRectangular", "countLine", 0},
        {"widget-recentCount-accessoryRectangular", "latestName", 0},
        {"widget-recentCount-accessoryInline", "inline", 0},
    };
    // Held in a variable for the whole test, as `fixture` below is an iterator into it.
    const auto fixtures = widgetBoardFixtures();
    for (const auto& b : boards) {
        SCOPED_TRACE(b.fixture);
        const auto fixture = std::find_if(fixtures.begin(), fixtures.end(),
                                          [&](const auto& f) { return f.first == QLatin1String(b.fixture); });
        ASSERT_NE(fixture, fixtures.end());
        QObject owner;
        QVariantMap properties;
        fixture->second(owner, properties);
        auto* board = qobject_cast<WidgetBoard*>(properties.value(QStringLiteral("board")).value<QObject*>());
        ASSERT_TRUE(board);
        // Without this, a fixture that failed to switch direction would be measured from the wrong
        // side, and the distances reported would mislead.
        ASSERT_EQ(board->rightToLeft(), b.rightToLeft);
        BoardWindow window(harness.engine(), *board);
        window.grab();  // laid out

        for (const auto& l : lines) {
            SCOPED_TRACE(std::string(l.widget) + " " + l.line);
            QQuickItem* tile = window.find(QString::fromLatin1(l.widget));
            ASSERT_TRUE(tile);
            int seen = 0;
            // Goes through the items below the tile instead of using find, so that each visible
            // row is measured and not just the first match.
            for (QQuickItem* item : design::test::itemsBelow(*tile)) {
                if (item->objectName() != QLatin1String(l.line) || !item->isVisible())
                    continue;
                ++seen;
                EXPECT_NEAR(fromLeadingEdge(*item, *tile, b.rightToLeft), l.leading, 0.5)
                    << item->property("text").toString().toStdString();
            }
            // Keeps the case from passing with nothing measured, should an object name change.
            EXPECT_GT(seen, 0);
        }
        int captions = 0;
        for (QQuickItem* caption : design::test::itemsBelow(*window.root())) {
            if (caption->objectName() != QLatin1String("caption"))
                continue;
            ++captions;
            SCOPED_TRACE(caption->property("text").toString().toStdString());
            // The caption is measured against the first child of their shared parent. value(0)
            // gives null on an empty list, which the next line turns into a failure.
            QQuickItem* shown = caption->parentItem()->childItems().value(0);
            ASSERT_TRUE(shown && shown != caption);
            EXPECT_NEAR(fromLeadingEdge(*caption, *shown, b.rightToLeft), 0, 0.5);
        }
        // With 8 tiles there must be 9 captions, so a missing one can't go unnoticed.
        EXPECT_EQ(captions, int(board->tiles().size()) + 1) << "every widget and the scan control";
        EXPECT_TRUE(harness.takeWarnings().isEmpty());
    }
}

}  // namespace
}  // namespace quillo::widgets
