/*
 * Opens the real editor screen in a window, works it with synthetic mouse and key input, and
 * checks the outcome in the models and, where a document is saved, in the PDF as outside programs
 * read it. A test makes a document, hands it to show(), waits with waitFor() for background work
 * to settle, then finds items by object name and clicks or drags them. The fixture owns the QML
 * engine, the library, the signature store and the screen, so one test can open several documents
 * in turn over the same stores. Page indices in the models and item names count from 0, while the
 * outside programs count pages from 1.
 */
#include "quillo/editor/DocumentEditorScreen.h"

#include "platform/concurrency/Clock.h"
#include "quillo/editor/signature/SignatureSheetModel.h"
#include "quillo/editor/signature/SavedSignatureList.h"
#include "quillo/editor/signature/SignatureImageProvider.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/SignatureStore.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/editor/EditorTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"
#include "tests/support/Tools.h"
#include "quillo/pdf/overlay/OverlayItem.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickItem>
#include <QQuickTextureFactory>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace quillo::editor::test {
namespace {

namespace fs = std::filesystem;
using design::test::findVisibleItem;
using design::test::hasPendingLayout;
using design::test::scenePoint;
using design::test::QmlHarness;

// The editor screen's own view over real models and a temporary library, in
// a window on the offscreen platform, driven by mouse and keys as a user would.
class DocumentEditorScreenViewTest : public EditorTest {
protected:
    ~DocumentEditorScreenViewTest() override
    {
        // The view goes first because its bindings read the screen through a context property, and
        // the window follows before the screen. Doing this in the body, while the harness is still
        // alive, means that QML warnings raised during teardown are collected too and fail the
        // test.
        root.reset();
        window.reset();
        screen.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // Can be called again within one test. It drops the old view and window before the screen they
    // show is replaced, then builds the new screen, binds it and waits until the window is
    // exposed, since input and layout need a window that is up.
    void show(const storage::StoredDocument& document, std::optional<navigation::EditorTool> tool)
    {
        root.reset();
        window.reset();
        DocumentEditorScreen::Services services{this->services(), library, &router, nullptr, {}, {}, 16u << 20, {},
                                                &signatures};
        screen = std::make_unique<DocumentEditorScreen>(document, tool, std::nullopt, nullptr, std::move(services));
        // Read straight after construction, before events run, because the screen may leave the
        // placeholder as soon as waitFor lets its loading proceed.
        openedOnPlaceholder = screen->content() == DocumentEditorScreen::Content::Placeholder;
        // Must be set before the QML is created, as the root's screen binding looks up this name
        // while it is being built.
        harness.engine().rootContext()->setContextProperty("editorScreen", screen.get());
        root = harness.create(QStringLiteral("import QtQuick\nimport Quillo.EditorScreen\n"
                                             "DocumentEditorScreenView { screen: editorScreen; width: 393; height: 852 }"));
        auto* item = qobject_cast<QQuickItem*>(root.get());
        ASSERT_TRUE(item) << harness.takeWarnings().join('\n').toStdString();
        // The signal is connected by its text because root is held as a plain QObject. A fresh spy
        // for each call means its count covers the latest view and not an earlier one.
        closedSpy = std::make_unique<QSignalSpy>(root.get(), SIGNAL(closed()));
        window = std::make_unique<QQuickWindow>();
        window->resize(393, 852);
        // The item gets its place in the window as a visual child, while root keeps ownership. Its
        // size was fixed in the QML text, so it does not follow the window when that is resized.
        item->setParentItem(window->contentItem());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Bounded only against a hang, well inside ctest's limit, so a step that
    // never comes fails at its own line.
    bool waitFor(const std::function<bool()>& done)
    {
        return concurrency::MainExecutor::shared().runUntil(
            [&] {
                QCoreApplication::processEvents();
                return done();
            },
            std::chrono::minutes(2));
    }
    QQuickItem* find(const QString& name) { return findVisibleItem(qobject_cast<QQuickItem*>(root.get()), name); }
    // Where a point of the item is once the window has laid it out.
    QPoint centreOf(QQuickItem* item, QPointF at = {0.5, 0.5})
    {
        waitFor([&] { return !hasPendingLayout(item); });
        return scenePoint(item, at);
    }
    // Takes a point in window coordinates and lets one pass of events run afterwards, so callers
    // can check direct effects at once. Effects that need background work still need their own
    // waitFor.
    void click(QPoint at)
    {
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
        waitFor([] { return true; });
    }

    // A mouse drag in steps of 4 points, with the events between let through.
    void drag(QPoint from, QPoint to)
    {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        // A drag by (40, 20) is about 44.7 long and gets 11 steps, and one shorter than 4 still
        // gets a single move. Each position is worked out from the start and not from the previous
        // step, so rounding does not build up and the last move lands exactly on the target.
        const int steps = std::max(1, static_cast<int>(QLineF(from, to).length() / 4));
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window.get(), from + (to - from) * i / steps);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to);
        waitFor([] { return true; });
    }

    // Declaration order matters from here on. The engine and the stores come before the screen and
    // the view that use them, so they are constructed earlier and destroyed later.
    QmlHarness harness;
    CountingLibrary library;
    navigation::ToolRouter router;
    storage::SignatureStore signatures{fileStore};
    // The saved cards' pictures come from this test's store.
    const bool signatureCards = [this] {
        signature::registerSignatureImageProvider(harness.engine(), signatures.folderURL());
        return true;
    }();
    std::unique_ptr<DocumentEditorScreen> screen;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QSignalSpy> closedSpy;
    bool openedOnPlaceholder = false;
};

TEST_F(DocumentEditorScreenViewTest, TextToolOnAFivePageDocumentTypedOnPageTwoAndSaved)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= 5; ++i)
        texts.push_back("Page " + std::to_string(i));
    const auto document = makeDocument("Road", texts);
    show(document, navigation::EditorTool::text);
    EXPECT_TRUE(openedOnPlaceholder) << "the placeholder shows until the pages are known";
    // Page 2's canvas is index 1. Both counts of running tasks have to reach zero, one in the
    // model and one in the screen, before the armed tool and the visible bars are judged.
    ASSERT_TRUE(waitFor([&] { return find("pageCanvas-1") != nullptr && screen->model()->runningTasks() == 0 && screen->runningTasks() == 0; }));
    EXPECT_FALSE(find("openingPlaceholder"));
    EXPECT_TRUE(screen->model()->placing()->isActive()) << "the text tool is armed";
    EXPECT_TRUE(find("hintBanner"));
    EXPECT_FALSE(find("editorHeader")) << "the title row gives way to the placement";

    // Page 2 comes into view; a tap there places the text box and starts typing.
    screen->setScrollToPage(1);
    ASSERT_TRUE(waitFor([&] { return screen->model()->visiblePage() == 1; }));
    QQuickItem* page = find("pageCanvas-1");
    ASSERT_TRUE(page);
    click(centreOf(page, {0.5, 0.3}));
    ASSERT_EQ(screen->model()->itemCount(), 1);
    ASSERT_FALSE(screen->model()->selected()->editingID().isEmpty());
    for (const char c : std::string("Typed on the road"))
        QTest::keyClick(window.get(), c);
    // The key events may leave work queued, so one pass runs before the typed text is read back.
    waitFor([] { return true; });
    EXPECT_EQ(screen->model()->selected()->editingText(), "Typed on the road");

    // Taps on the empty page end the typing and the selection; the toolbar comes back.
    for (int i = 0; i < 2 && screen->bottomBar() != DocumentEditorScreen::Bar::Toolbar; ++i)
        click(centreOf(page, {0.5, 0.8}));
    ASSERT_EQ(screen->bottomBar(), DocumentEditorScreen::Bar::Toolbar);
    EXPECT_FALSE(screen->isImmersive());
    QQuickItem* save = find("savePill");
    ASSERT_TRUE(save);
    click(centreOf(save));
    // The file is read by other programs next, so the wait covers both the cleared change flag and
    // the end of the screen's work.
    ASSERT_TRUE(waitFor([&] { return !screen->model()->hasUnsavedChanges() && !screen->isWorking(); }));

    const fs::path file = libraryFile(document);
    const auto check = quillo::test::runTool({"qpdf", "--check", file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_NE(pdf::test::toolPageText(file, 2).find("Typed on the road"), std::string::npos);
    // An exact match, unlike the search on page 2, shows that the save added no text to a page
    // that was not edited.
    EXPECT_EQ(pdf::test::toolPageText(file, 1), "Page 1");

    // Opened again, the item is there to edit; back closes and reloads the library.
    show(document, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return find("pageCanvas-0") != nullptr && screen->model()->runningTasks() == 0 && screen->runningTasks() == 0; }));
    EXPECT_EQ(screen->model()->itemCount(), 1);
    EXPECT_EQ(screen->itemBadgeText(), "1 ITEM");
    EXPECT_EQ(screen->model()->itemsOnPage(1).size(), 1);
    QQuickItem* back = find("backButton");
    ASSERT_TRUE(back);
    click(centreOf(back));
    ASSERT_TRUE(waitFor([&] { return closedSpy->count() == 1; }));
    // The library lives as long as the fixture, so this count spans both openings. One reload in
    // total means that the save and the first opening caused none, and that going back caused
    // exactly one.
    EXPECT_EQ(library.reloads, 1);
}

TEST_F(DocumentEditorScreenViewTest, AStrokeAcrossTwoPagesBecomesOnePicturePerPage)
{
    const auto document = makeDocument("Ink", {"Ink one", "Ink two", "Ink three"});
    show(document, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return find("pageCanvas-0") && screen->model()->runningTasks() == 0; }));
    EditorModel& m = *screen->model();
    // Markup saved on an earlier visit: a picture of the markup's own role on page 3.
    QImage dot(8, 8, QImage::Format_ARGB32);
    dot.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    dot.save(&buffer, "PNG");
    OverlayItem earlier{foundation::Uuid::random(),
                        OverlayItem::Image{OverlayItem::ImagePayload(std::vector<std::uint8_t>(png.begin(), png.end()), false)},
                        {0.5, 0.5}, {0.2, 0.2}, 0, false, true, OverlayItem::AnnotationRole::markup};
    // Committed to index 2, a page the stroke below does not touch, so the test can tell whether
    // finishing new markup disturbs markup on other pages.
    screen->session().commit({earlier}, 2);

    screen->performTool(QStringLiteral("markup"));
    ASSERT_TRUE(m.markup()->isActive());
    QQuickItem* layer = nullptr;
    ASSERT_TRUE(waitFor([&] { return (layer = find("markupLayer")) != nullptr; }));
    ASSERT_TRUE(find("markupBar"));
    EXPECT_FALSE(find("pageScrubber")) << "no scrubber while marking up";
    m.markup()->setTool(MarkupTool::pen);
    m.markup()->setColor(QStringLiteral("#2e6be6"));

    // One pointer from the lower half of page 1 down into page 2.
    const auto frames = screen->session().markupPageFrames();
    ASSERT_EQ(frames.size(), 3u);
    const double x = 120;
    // The frames are in column coordinates, and these are handed to the layer as its own. That
    // works here because the view has not been scrolled, so the top of the layer is the top of the
    // column.
    const double from = frames.at(0).maxY() - 60, to = frames.at(1).minY() + 60;
    QPoint at = layer->mapToScene({x, from}).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
    for (double y = from; y <= to; y += 10) {
        at = layer->mapToScene({x, y}).toPoint();
        // Sent directly to the window, so each point arrives at once and in order. A move has no
        // button of its own, and the held left button in the next argument is what makes it part
        // of the stroke.
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
    }
    // Released at the last point moved to, so the release adds no jump to the stroke.
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at);
    waitFor([] { return true; });
    // Crossing the gap between the pages does not split the stroke while it is being drawn. The
    // pictures for each page are checked after Done.
    ASSERT_EQ(screen->session().markupCanvas().drawing().size(), 1u);
    // The painted surface is bounded by the view and not by the length of the column, and the
    // factor 2 leaves room for a device pixel ratio of up to 2.
    EXPECT_LE(layer->property("paintedSize").toSize().height(), 852 * 2);

    // The eraser takes back part of it on page 2.
    m.markup()->setTool(MarkupTool::eraser);
    // The stroke runs down x = 120 to about 60 below the top of page 2. The eraser crosses it at
    // 30, going from x = 80 to x = 160 in 17 moves, so ink should remain on the page after the
    // cut.
    const double eraseY = frames.at(1).minY() + 30;
    QTest::mousePress(window.get(), Qt::LeftButton, {}, layer->mapToScene({x - 40, eraseY}).toPoint());
    for (double dx = -40; dx <= 40; dx += 5) {
        const QPoint p = layer->mapToScene({x + dx, eraseY}).toPoint();
        QMouseEvent move(QEvent::MouseMove, p, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, layer->mapToScene({x + 40, eraseY}).toPoint());
    waitFor([] { return true; });

    QQuickItem* done = find("markupDone");
    ASSERT_TRUE(done);
    click(centreOf(done));
    ASSERT_FALSE(m.markup()->isActive());
    // Done has turned the ink into items. Page 2 must have one picture even though the eraser went
    // through its ink, and page 3 must still hold the item with its old id, not a redrawn copy.
    const auto one = m.itemsOnPage(0), two = m.itemsOnPage(1), three = m.itemsOnPage(2);
    ASSERT_EQ(one.size(), 1);
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(three.size(), 1) << "the earlier visit's markup stays";
    EXPECT_EQ(three.front().toMap().value("id").toString(), QString::fromStdString(earlier.id.text()));

    m.save();
    ASSERT_TRUE(waitFor([&] { return !m.hasUnsavedChanges() && !screen->isWorking(); }));
    const fs::path file = libraryFile(document);
    // Blue ink on both pages in pdftoppm.
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        const auto out = home() / ("ink" + std::to_string(page));
        ASSERT_EQ(quillo::test::runTool({"pdftoppm", "-r", "36", "-png", "-f", std::to_string(page), "-l",
                                         std::to_string(page), "-singlefile", file.string(), out.string()})
                      .exitCode,
                  0);
        const QImage drawn(QString::fromStdString(out.string() + ".png"));
        // The pen colour is red 46, green 107, blue 230, so solid ink passes both limits. White
        // paper fails on its red of 255 and black text on its blue of 0. Antialiased edges may
        // fall either way, so a small minimum is enough.
        int blue = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x2 = 0; x2 < drawn.width(); ++x2) {
                const QColor c = drawn.pixelColor(x2, y);
                if (c.blue() > 150 && c.red() < 120)
                    ++blue;
            }
        EXPECT_GT(blue, 5);
    }
}

TEST_F(DocumentEditorScreenViewTest, OnAThousandPagesTheInkLayerIsNoLargerThanTheView)
{
    std::vector<quillo::test::pdf::FixturePage> pages;
    for (int i = 0; i < 1000; ++i)
        pages.emplace_back("p" + std::to_string(i + 1), graphics::Size{612, 792});
    const auto document = makePages("Long", pages);
    show(document, std::nullopt);
    // The page sizes first: ink lies on the column as it was laid out when it was drawn.
    ASSERT_TRUE(waitFor([&] { return screen->session().aspects().size() == 1000 && find("pageCanvas-0"); }));
    screen->performTool(QStringLiteral("markup"));
    QQuickItem* layer = nullptr;
    ASSERT_TRUE(waitFor([&] { return (layer = find("markupLayer")) != nullptr; }));
    // Pages are 32 narrower than the view, so 361 wide here, and a 612 by 792 page is then about
    // 467 high. A thousand of them make roughly 467,000, which shows that the sizes of the whole
    // document are in the layout.
    EXPECT_GT(screen->cells()->columnHeight(), 400000);
    // A stroke far down the column, drawn after a jump there.
    screen->setScrollToPage(800);
    ASSERT_TRUE(waitFor([&] { return screen->model()->visiblePage() == 800; })) << screen->model()->visiblePage();
    // These are positions within the layer, which covers just the visible part of the column. The
    // point (100, 300) is therefore far from the column's own y of 300 after the jump.
    const QPoint a = layer->mapToScene({100, 300}).toPoint(), b = layer->mapToScene({200, 400}).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, a);
    QMouseEvent move(QEvent::MouseMove, b, b, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &move);
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, b);
    // An unpainted layer reports no valid size, so this waits for the first real painting before
    // the size is compared.
    ASSERT_TRUE(waitFor([&] { return layer->property("paintedSize").toSize().isValid(); }));
    const QSize painted = layer->property("paintedSize").toSize();
    const qreal ratio = window->effectiveDevicePixelRatio();
    // The painted size is in device pixels and the layer's width in logical ones, hence the ratio.
    // Rounding up allows for a fractional product.
    EXPECT_LE(painted.width(), std::ceil(layer->width() * ratio));
    EXPECT_LE(painted.height(), std::ceil(layer->height() * ratio));
    EXPECT_LE(layer->height(), 852);
    const auto& stroke = *screen->session().markupCanvas().drawing().strokes().front();
    // Index 800 starts near y = 374,000, so a stroke stored with the layer's y of 300 would fail
    // clearly. Comparing with the page before, index 799, allows for the view starting slightly
    // above the requested page.
    EXPECT_GT(stroke.points.front().y, screen->session().markupPageFrames().at(799).minY())
        << "the stroke is where the view shows the column";
}

TEST_F(DocumentEditorScreenViewTest, AWiderViewKeepsThePageTheReaderIsOn)
{
    std::vector<quillo::test::pdf::FixturePage> pages;
    for (int i = 0; i < 100; ++i)
        pages.emplace_back("p" + std::to_string(i + 1), graphics::Size{612, 792});
    show(makePages("Wide", pages), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return screen->session().aspects().size() == 100 && find("pageCanvas-0"); }));
    screen->setScrollToPage(60);
    ASSERT_TRUE(waitFor([&] { return screen->model()->visiblePage() == 60; }));
    QQuickItem* scroller = find("pageScroller");
    ASSERT_TRUE(scroller);
    const EditorPageCells& cells = *screen->cells();
    // Finds the last page whose top is at or above the scroll position. The bound keeps page + 1
    // within the 100 pages, so the answer stops at 99 at the end of the column.
    const auto pageAtTop = [&] {
        const double top = scroller->property("contentY").toDouble();
        int page = 0;
        while (page + 1 < 100 && cells.pageTop(page + 1) <= top)
            ++page;
        return page;
    };
    const int before = pageAtTop();
    // The page at the top edge may differ by one from the page counted as visible, so the starting
    // point is allowed that much, while the check after the resize is exact.
    ASSERT_GE(before, 59);
    ASSERT_LE(before, 61);

    // Created after the first scroll has settled, so it records changes caused by the resize
    // alone, including one that would be undone before the wait ends.
    QSignalSpy pageChanges(screen->model(), &EditorModel::visiblePageChanged);
    window->resize(600, 852);
    // The window and the root are resized separately, as the root has its own width. Pages grow
    // from about 467 to about 735 high, so a scroll position left at about 28,000 would fall near
    // index 38 instead of 60.
    root->setProperty("width", 600);
    ASSERT_TRUE(waitFor([&] { return cells.pageWidth() == 600 - 32; }));
    EXPECT_EQ(pageAtTop(), before) << "the taller pages still show the page the reader was on";
    EXPECT_EQ(pageChanges.count(), 0) << "not even for a moment does the counter show another page";
}

TEST_F(DocumentEditorScreenViewTest, GridThumbnailsAreThePagesAsSavedAndFollowTheFile)
{
    const auto document = makePages("Thumbs", {{"First page"}, {"Turned page", {612, 792}, 90}, {"Third"},
                                               {"Fourth"}, {"Fifth"}});
    show(document, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return find("pageCanvas-0") && screen->model()->runningTasks() == 0; }));
    screen->performTool(QStringLiteral("pages"));
    QQuickItem* cell = nullptr;
    ASSERT_TRUE(waitFor([&] { return (cell = find("gridCell-1")) != nullptr; }));
    const auto thumbnailOf = [&](QQuickItem* in) -> QQuickItem* {
        return findVisibleItem(in, QStringLiteral("thumbnail"));
    };
    // Status 1 is Image.Ready in Qt Quick. Before that the source size cannot be relied on.
    ASSERT_TRUE(waitFor([&] { return thumbnailOf(cell) && thumbnailOf(cell)->property("status").toInt() == 1; }));
    const fs::path file = libraryFile(document);

    // Each thumbnail against pdftoppm -scale-to 260.
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        QQuickItem* image = thumbnailOf(find(QStringLiteral("gridCell-%1").arg(page - 1)));
        ASSERT_TRUE(image);
        ASSERT_TRUE(waitFor([&] { return image->property("status").toInt() == 1; }));
        const QSize shown = image->property("sourceSize").toSize();
        // The longer side is fixed at 260 and the other follows the page, so a 612 by 792 page
        // comes to about 201 by 260, and the same page turned 90 degrees to about 260 by 201.
        EXPECT_EQ(std::max(shown.width(), shown.height()), 260);
        if (page == 2) {
            EXPECT_GT(shown.width(), shown.height()) << "a page turned 90 degrees is landscape";
        }
        const auto out = home() / ("thumb" + std::to_string(page));
        ASSERT_EQ(quillo::test::runTool({"pdftoppm", "-scale-to", "260", "-png", "-f", std::to_string(page), "-l",
                                         std::to_string(page), "-singlefile", file.string(), out.string()})
                      .exitCode,
                  0);
        const QString provided = home().string().c_str() + QStringLiteral("/ours%1.png").arg(page);
        auto* provider = static_cast<QQuickAsyncImageProvider*>(harness.engine().imageProvider("quillogrid"));
        ASSERT_TRUE(provider);
        // The provider is asked directly, which gives the image at its own size without the
        // scaling of the cell that shows it. For page 2 the id is the grid's key followed by /1/0.
        // The response and its texture factory belong to the caller, hence the owning pointers.
        std::unique_ptr<QQuickImageResponse> response(provider->requestImageResponse(
            screen->model()->pageGrid()->key() + QStringLiteral("/%1/0").arg(page - 1), {}));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        ASSERT_TRUE(waitFor([&] { return finished.count() == 1; }));
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        ASSERT_TRUE(factory);
        ASSERT_TRUE(factory->image().save(provided));
        // The AE metric counts differing pixels, and the fuzz lets slight colour differences pass
        // as equal. The count stands at the front of the output, where atol reads it, and null:
        // discards the difference picture.
        const auto compare = quillo::test::runTool({"compare", "-metric", "AE", "-fuzz", "2%", provided.toStdString(),
                                                    out.string() + ".png", "null:"});
        const long differing = std::atol(compare.output.c_str());
        EXPECT_LT(differing, 260 * 336 / 100) << compare.output;  // under 1 % of the pixels
    }

    // Page 5's cell makes page 5 (index 4) the visible one.
    QQuickItem* fifth = find(QStringLiteral("gridCell-4"));
    ASSERT_TRUE(fifth);
    click(centreOf(fifth));
    EXPECT_EQ(screen->content(), DocumentEditorScreen::Content::Pages);
    EXPECT_EQ(screen->model()->visiblePage(), 4);

    // Turned all round while the grid is open, the thumbnails draw the new file.
    screen->model()->pageGrid()->setShown(true);
    ASSERT_TRUE(waitFor([&] { return find("gridCell-0") != nullptr; }));
    // Taken before the rotation so that the later wait can tell a redrawn thumbnail from the old
    // one.
    const int before = screen->model()->pageGrid()->revision();
    screen->chooseMoreAction(QStringLiteral("rotateAll"));
    screen->sheetDismissed();
    ASSERT_TRUE(waitFor([&] { return !screen->isWorking() && screen->model()->runningTasks() == 0; }));
    EXPECT_GT(screen->model()->pageGrid()->revision(), before);
    QQuickItem* first = nullptr;
    // The cell is looked up again on each pass, since a change of the file may replace it.
    // Readiness alone is not enough, as the old picture is ready too, so the source must also end
    // in the new revision. The slash keeps revision 1 from matching 11.
    ASSERT_TRUE(waitFor([&] {
        first = find("gridCell-0") ? thumbnailOf(find("gridCell-0")) : nullptr;
        return first && first->property("status").toInt() == 1 &&
               first->property("source").toString().endsWith(QStringLiteral("/%1").arg(screen->model()->pageGrid()->revision()));
    }));
    const QSize turned = first->property("sourceSize").toSize();
    EXPECT_GT(turned.width(), turned.height()) << "the first page is landscape now";
}

// A photo of a signature on paper: dark strokes on a light, slightly uneven page.
fs::path writeSignaturePhoto(const fs::path& file)
{
    QImage photo(640, 320, QImage::Format_RGB32);
    photo.fill(QColor(236, 232, 224));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen has a grey value of about 34 and the paper about 232, a wide gap for separating ink
    // from page. Round caps and joins keep the two curves, which meet at (320, 140), one unbroken
    // line.
    painter.setPen(QPen(QColor(30, 30, 60), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path({60, 220});
    path.cubicTo({140, 40}, {220, 300}, {320, 140});
    path.cubicTo({380, 60}, {460, 280}, {580, 120});
    painter.drawPath(path);
    // The painter has to let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(photo.save(QString::fromStdString(file.string())));
    return file;
}

// pdftoppm's picture of one page at 72 dpi: one pixel a point of the page as shown.
QImage pageAsShown(const fs::path& pdf, int page, const fs::path& prefix)
{
    // With -singlefile the output is the prefix plus .png, without a page number, so pictures that
    // must exist side by side need different prefixes. The page's own rotation is applied, so a
    // 612 by 792 page turned a quarter gives 792 by 612 pixels.
    const auto result = quillo::test::runTool({"pdftoppm", "-r", "72", "-png", "-f", std::to_string(page), "-l",
                                               std::to_string(page), "-singlefile", pdf.string(), prefix.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return QImage(QString::fromStdString(prefix.string() + ".png")).convertToFormat(QImage::Format_RGB32);
}

// Drawn, typed and lifted off a photo, each signature comes through the
// editor's signature cover onto the page the user taps, is moved and made
// larger there, and is in the saved file where it was left; the sheet keeps
// each one for the next visit.
TEST_F(DocumentEditorScreenViewTest, ASignatureFromTheCoverIsPlacedMovedResizedAndSavedWhereItWasLeft)
{
    struct Case {
        const char* name;
        const char* mode;
        int rotation;  // of the signed page
    } cases[] = {
        {"drawn with the mouse", "draw", 0},
        {"typed in a script face", "type", 0},
        {"lifted off a photo", "photo", 0},
        {"drawn, on a page turned a quarter", "draw", 90},
    };
    const fs::path photo = writeSignaturePhoto(home() / "signature-photo.png");
    // Counts the signatures stored so far. Each case has a new document but shares the fixture's
    // store, so the sheet should offer 0, 1, 2 and 3 of them at the start of the four cases.
    int kept = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = makePages(std::string("Signed ") + c.mode + std::to_string(c.rotation),
                                        {{"Please sign below", {612, 792}, c.rotation}});
        const fs::path file = libraryFile(document);
        const QImage before = pageAsShown(file, 1, home() / "before");
        show(document, navigation::EditorTool::signature);
        ASSERT_TRUE(waitFor([&] { return find("toolPanelCover") && screen->model()->runningTasks() == 0; }));
        signature::SignatureSheetModel* sheet = screen->panels()->signatureSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(waitFor([&] { return sheet->runningTasks() == 0; }));
        EXPECT_EQ(sheet->saved().count(), kept) << "every signature used so far is offered again";

        // No chip is tapped for drawing, so those cases also require the sheet to open in draw
        // mode, the last one straight after a visit that used a photo. The modes are C strings, so
        // one side is made a std::string to compare text and not pointers.
        if (c.mode != std::string("draw")) {
            QQuickItem* chip = find(QStringLiteral("modeChip-") + c.mode);
            ASSERT_TRUE(chip);
            click(centreOf(chip));
            ASSERT_EQ(rawValue(sheet->signatureMode()), c.mode);
        }
        if (c.mode == std::string("draw")) {
            QQuickItem* canvas = find("inkCanvas");
            ASSERT_TRUE(canvas);
            // Two separate presses, the second starting where the first ended, must count as two
            // strokes.
            drag(centreOf(canvas, {0.15, 0.7}), centreOf(canvas, {0.45, 0.25}));
            drag(centreOf(canvas, {0.45, 0.25}), centreOf(canvas, {0.85, 0.65}));
            EXPECT_EQ(sheet->strokeCount(), 2);
        } else if (c.mode == std::string("type")) {
            QQuickItem* name = find("nameField");
            ASSERT_TRUE(name);
            click(centreOf(name));
            // Keys go to the item with active focus, so without it the name would be typed
            // elsewhere.
            ASSERT_TRUE(name->hasActiveFocus());
            for (const char ch : std::string("Ada Byron"))
                QTest::keyClick(window.get(), ch);
            waitFor([] { return true; });
            EXPECT_EQ(sheet->typed(), "Ada Byron");
        } else {
            // The path goes straight to the model, with no file dialog. Lifting runs in the
            // background, and the button to use the result is checked after it has finished.
            sheet->choosePhoto(QString::fromStdString(photo.string()));
            ASSERT_TRUE(waitFor([&] { return !sheet->isLifting() && sheet->hasLifted(); }));
        }
        QQuickItem* use = find("useButton");
        ASSERT_TRUE(use);
        ASSERT_TRUE(use->isEnabled());
        click(centreOf(use));
        // Waits for the cover item to disappear as well as for the state to change, because a
        // cover still on its way out could take the tap meant for the page.
        ASSERT_TRUE(waitFor([&] { return screen->panels()->cover() == EditorToolPanels::Cover::NoCover && !find("toolPanelCover"); }));
        ASSERT_TRUE(screen->model()->placing()->isActive()) << "the signature waits for a tap on the page";
        EXPECT_TRUE(find("hintBanner"));

        // Placed where the page is tapped, then dragged lower and made larger by its corner.
        QQuickItem* page = find("pageCanvas-0");
        ASSERT_TRUE(page);
        click(centreOf(page, {0.5, 0.3}));
        ASSERT_EQ(screen->model()->itemCount(), 1);
        ASSERT_EQ(screen->session().items(0).size(), 1u);
        // Copies are kept of the placed, moved and grown item, so each stage can be compared with
        // the one before.
        const OverlayItem placed = screen->session().items(0).front();
        EXPECT_NEAR(placed.center.x, 0.5, 0.02);
        EXPECT_NEAR(placed.center.y, 0.3, 0.02);
        // Taken by its body, clear of the handles in the middle of its edges.
        const double grip = placed.size.width * 0.3;
        drag(centreOf(page, {placed.center.x - grip, placed.center.y}), centreOf(page, {0.4 - grip, 0.65}));
        const OverlayItem moved = screen->session().items(0).front();
        EXPECT_NEAR(moved.center.x, 0.4, 0.02);
        EXPECT_NEAR(moved.center.y, 0.65, 0.02);
        EXPECT_EQ(moved.size, placed.size);
        QQuickItem* corner = find("handle-bottomTrailing");
        ASSERT_TRUE(corner);
        const QPoint cornerAt = centreOf(corner);
        drag(cornerAt, cornerAt + QPoint(40, 20));
        const OverlayItem grown = screen->session().items(0).front();
        // The area is compared, not a particular width or height, so the check does not depend on
        // how the corner drag divides the growth between the sides.
        EXPECT_GT(grown.size.width * grown.size.height, moved.size.width * moved.size.height * 1.1)
            << "made larger from its corner";

        // A tap beside it ends the selection; the toolbar's Save writes the file.
        for (int i = 0; i < 2 && screen->bottomBar() != DocumentEditorScreen::Bar::Toolbar; ++i)
            click(centreOf(page, {0.85, 0.1}));
        ASSERT_EQ(screen->bottomBar(), DocumentEditorScreen::Bar::Toolbar);
        QQuickItem* save = find("savePill");
        ASSERT_TRUE(save);
        click(centreOf(save));
        ASSERT_TRUE(waitFor([&] { return !screen->model()->hasUnsavedChanges() && !screen->isWorking(); }));
        const auto check = quillo::test::runTool({"qpdf", "--check", file.string()});
        EXPECT_EQ(check.exitCode, 0) << check.output;
        const auto images = pdf::test::toolImages(file);
        EXPECT_EQ(std::count_if(images.begin(), images.end(), [](const auto& i) { return i.page == 1; }), 1)
            << "the signature is one picture on the page";

        // Everything the signature changed lies inside its frame on the page as shown, and ink is there.
        const QImage after = pageAsShown(file, 1, home() / "after");
        // The loop below reads both pictures at the same coordinates, so they must have equal
        // sizes.
        ASSERT_EQ(after.size(), before.size());
        const QSizeF shown = after.size();
        // Centre and size are fractions of the page as shown, which lets the same formula serve
        // the turned page. On 612 by 792 pixels, a centre of (0.4, 0.65) and a size of (0.5, 0.1)
        // give a left edge of 91.8, a top of 475.2 and a frame of 306 by 79.2.
        const QRectF frame((grown.center.x - grown.size.width / 2) * shown.width(),
                           (grown.center.y - grown.size.height / 2) * shown.height(),
                           grown.size.width * shown.width(), grown.size.height * shown.height());
        // Three pixels on each side allow for antialiasing and rounding at the frame's edge.
        const QRectF margin = frame.adjusted(-3, -3, 3, 3);
        int inside = 0, outside = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                // Smaller changes in grey are passed over, so faint edges and rendering noise do
                // not count as ink. A pixel that does count is tested by its centre, hence the
                // added 0.5.
                if (std::abs(qGray(after.pixel(x, y)) - qGray(before.pixel(x, y))) < 60)
                    continue;
                ++(margin.contains(x + 0.5, y + 0.5) ? inside : outside);
            }
        EXPECT_GT(inside, 150) << "ink in the frame the signature was left in";
        EXPECT_LT(outside, 10) << "no ink anywhere else";

        // The sheet kept it for the next visit.
        ++kept;
        // The signature is stored in the background, and the folder may not exist before the first
        // one, so its existence is tested before its entries are counted. One entry is expected
        // for each signature.
        EXPECT_TRUE(waitFor([&] {
            return fs::exists(signatures.folderURL()) &&
                   std::distance(fs::directory_iterator(signatures.folderURL()), fs::directory_iterator()) == kept;
        }));
    }

    // The next visit offers what was kept; a tap on a kept one arms it, and
    // only the next tap on the page places it.
    const auto document = makeDocument("Signed again", {"Again"});
    show(document, navigation::EditorTool::signature);
    ASSERT_TRUE(waitFor([&] { return find("toolPanelCover") && screen->panels()->signatureSheet() &&
                                     screen->panels()->signatureSheet()->runningTasks() == 0 && find("savedCards"); }));
    EXPECT_EQ(screen->panels()->signatureSheet()->saved().count(), kept);
    QQuickItem* cards = find("savedCards");
    QQuickItem* firstCard = nullptr;
    // The first visible item whose name begins with savedCard is taken, so the test does not
    // depend on how the rest of the name is formed.
    ASSERT_TRUE(waitFor([&] {
        for (QQuickItem* item : design::test::itemsBelow(*cards))
            if (item->objectName().startsWith(QLatin1String("savedCard")) && item->isVisible())
                return (firstCard = item) != nullptr;
        return false;
    }));
    click(centreOf(firstCard));
    ASSERT_TRUE(waitFor([&] { return screen->panels()->cover() == EditorToolPanels::Cover::NoCover && !find("toolPanelCover"); }));
    // One more pass, so that a leftover event from the tap on the card would have reached the page
    // before the checks that nothing was placed.
    waitFor([] { return true; });
    EXPECT_TRUE(screen->model()->placing()->isActive()) << "the tap on the card placed nothing";
    EXPECT_EQ(screen->model()->itemCount(), 0);
    QQuickItem* page = find("pageCanvas-0");
    ASSERT_TRUE(page);
    click(centreOf(page, {0.5, 0.7}));
    EXPECT_EQ(screen->model()->itemCount(), 1);
}

// The title shows a short name whole, and elides a long one in the middle
// with the pencil still in the row; a cut name has all the room the back,
// share and more buttons leave, no more than the row's spacing beside it.
TEST_F(DocumentEditorScreenViewTest, TheTitleElidesOnlyANameThatDoesNotFit)
{
    struct Case {
        const char* name;
        bool elided;
    } cases[] = {
        {"report", false},
        {"Minutes", false},
        {"The annual report of the regional water board, with all its appendices", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(makeDocument(c.name, {"Page"}), std::nullopt);
        ASSERT_TRUE(waitFor([&] { return find("pageCanvas-0") && screen->model()->runningTasks() == 0; }));
        QQuickItem* name = find("titleName");
        QQuickItem* button = find("renameButton");
        ASSERT_TRUE(name && button);
        // The rows lay out their new widths when the window polishes.
        ASSERT_TRUE(waitFor([&] { return !hasPendingLayout(button); }));
        // The text property holds the full name even when the display is cut, so eliding is read
        // from truncated instead.
        EXPECT_EQ(name->property("text").toString(), QString::fromUtf8(c.name));
        EXPECT_EQ(name->property("truncated").toBool(), c.elided);
        EXPECT_LE(name->width() + 6, button->width()) << "the pencil keeps its place beside the name";
        if (c.elided) {
            // The items compared sit in different parts of the header, so their edges are mapped
            // to scene coordinates first.
            const auto left = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); };
            const auto right = [](QQuickItem* item) { return item->mapToScene(QPointF(item->width(), 0)).x(); };
            QQuickItem* back = find("backButton");
            QQuickItem* badge = find("itemBadge");
            QQuickItem* share = find("shareButton");
            ASSERT_TRUE(back && badge && share);
            // A cut name has to use the room it has: if it were shortened while 20 points stood
            // free beside the back button, this would fail.
            EXPECT_LE(left(button) - right(back), 12.5) << "room left before the name";
            EXPECT_LE(left(share) - right(badge), 12.5) << "room left after the badge";
        }
    }
}

}  // namespace
}  // namespace quillo::editor::test
