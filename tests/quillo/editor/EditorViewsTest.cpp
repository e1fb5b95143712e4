/*
 * Shows QML views in a window, drives them with made-up mouse and touch input, and checks the
 * outcome in the editor's session, in the views' properties or in grabbed pixels. The fixture
 * builds a two-page document and hands its model to QML as editorModel; a test commits items to
 * the session, shows a view bound to that model, acts on it, and reads the items back by id. Items
 * are placed in fractions of the page but events in window points, so many expectations convert
 * between the two. One test also compares the canvas with a PDF written from the same items, and
 * the last draws a list of scenes through the harness instead of the fixture's window.
 */
#include "quillo/editor/EditorImageProvider.h"
#include "quillo/editor/EditorModel.h"
#include "quillo/editor/PageCanvasController.h"
#include "quillo/pdf/overlay/OverlayItem.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/quillo/editor/EditorTestSupport.h"

#include "platform/imaging/Image.h"
#include "tests/support/Tools.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace quillo::editor::test {
namespace {

using design::test::findVisibleItem;
using design::test::QmlHarness;

// The views of Quillo.Editor in a real window on the offscreen platform,
// driven by QTest's mouse and touch events; any QML warning fails the test.
class EditorViewsTest : public EditorTest {
protected:
    // The image provider and the context property are set up here because show() creates QML that
    // names editorModel and may ask for page pictures at once.
    EditorViewsTest()
    {
        EditorImageProvider::install(harness.engine());
        model = std::make_unique<EditorModel>(makeDocument("Views", std::vector<std::string>{"One", "Two"}), services());
        model->load();
        // load() leaves tasks running, so the main executor is pumped until the model counts none;
        // each test starts from a loaded document.
        EXPECT_TRUE(concurrency::MainExecutor::shared().runUntil([&] { return model->runningTasks() == 0; }));
        // A context property is a plain pointer and the engine takes no ownership: the model stays
        // with the unique_ptr and has to outlive the items bound to it.
        harness.engine().rootContext()->setContextProperty("editorModel", model.get());
        // One touch screen for the whole run: the platform keeps every device
        // it was told of, so a device per test would pile up unowned.
        static QPointingDevice* const device = QTest::createTouchDevice();
        touch = device;
    }
    ~EditorViewsTest() override
    {
        // The item goes before its window, and both go before the model, which is a member and
        // dies only after this body. Bindings to editorModel are thus gone before it is. The
        // warnings are taken last, so that those raised while the views are torn down count too.
        root.reset();
        window.reset();
        const QStringList warnings = harness.takeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    // Puts the imports in front of the body, creates it, hangs it in a new window and waits until
    // that window is exposed. The result is null when no QQuickItem came of it, so callers assert
    // on it before they send events.
    QQuickItem* show(const QString& body, int width, int height)
    {
        root = harness.create(QStringLiteral("import QtQuick\nimport Quillo.Editor\n") + body);
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (!item)
            return nullptr;
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
        // This sets only the visual parent, which brings the item into the window's scene; root
        // still owns it and must delete it.
        item->setParentItem(window->contentItem());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        return item;
    }
    // Several rounds, because handling one event can post the next. No time is waited for, so work
    // on other threads needs more than this.
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Works only after show(), and only when the root itself has a controller property; for
    // another root the value is null.
    PageCanvasController* controller() const
    {
        return root->property("controller").value<PageCanvasController*>();
    }
    // Looks the item up again on page 0, because an edit changes the session's copy and not the
    // one the test holds. If the id is gone the test is marked failed, but the caller's item comes
    // back so that the remaining lines can still run.
    OverlayItem stored(const OverlayItem& item) const
    {
        for (const auto& i : model->session().items(0))
            if (i.id == item.id)
                return i;
        ADD_FAILURE() << "gone";
        return item;
    }
    // A mouse drag in steps of 2 points.
    void mouseDrag(QPointF from, QPointF to)
    {
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from.toPoint());
        // Half the distance in points, but at least one move. From (300, 400) to (308, 400) this
        // makes 4 moves, to x = 302, 304, 306 and 308.
        const int steps = std::max(1, static_cast<int>(QLineF(from, to).length() / 2));
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window.get(), (from + (to - from) * i / steps).toPoint());
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, to.toPoint());
        settle();
    }
    // Moves all fingers together in 20 equal steps, so a swipe of 300 points advances 15 at a
    // time. A finger's index in the list is its touch id, and both lists must have the same
    // length, as `to` is read with the indices of `from`.
    void touchDrag(std::vector<QPointF> from, std::vector<QPointF> to)
    {
        auto sequence = QTest::touchEvent(window.get(), touch);
        for (std::size_t p = 0; p < from.size(); ++p)
            sequence.press(static_cast<int>(p), from[p].toPoint());
        sequence.commit();
        for (int i = 1; i <= 20; ++i) {
            auto step = QTest::touchEvent(window.get(), touch);
            for (std::size_t p = 0; p < from.size(); ++p)
                step.move(static_cast<int>(p), (from[p] + (to[p] - from[p]) * i / 20).toPoint());
            // One commit sends the points of all fingers in a single event, which is how two
            // fingers reach the views as one gesture.
            step.commit();
        }
        auto up = QTest::touchEvent(window.get(), touch);
        for (std::size_t p = 0; p < from.size(); ++p)
            up.release(static_cast<int>(p), to[p].toPoint());
        up.commit();
        settle();
    }

    // Members die in reverse order, so the harness with its engine must stay first: the model, the
    // item and the window are gone before it.
    QmlHarness harness;
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
    QPointingDevice* touch = nullptr;
};

// At this size a fraction times 600 or 800 is a place in the window: the centre (0.5, 0.5) lies at
// (300, 400).
const QString kCanvas = QStringLiteral("PageCanvas { editor: editorModel; pageIndex: 0; width: 600; height: 800 }");

TEST_F(EditorViewsTest, ADragMovesAnItemOnlyPastTenPoints)
{
    const auto shape = shapeItem({0.5, 0.5}, {0.2, 0.1});  // 120 × 80 points around (300, 400)
    model->session().commit({shape}, 0);
    ASSERT_TRUE(show(kCanvas, 600, 800));
    // Counted after the item was placed, so that only steps made by the drags show up. The short
    // drag must leave not even an empty step.
    const auto steps = model->session().undoStack().size();
    mouseDrag({300, 400}, {308, 400});
    EXPECT_EQ(stored(shape).center, shape.center) << "8 points: no drag";
    EXPECT_EQ(model->session().undoStack().size(), steps);
    mouseDrag({300, 400}, {260, 400});
    // The drag began on the centre and ended at x = 260, so the centre has to lie exactly there.
    // The ten points it took to start the drag are made up for; otherwise x would end near 270.
    EXPECT_NEAR(stored(shape).center.x, 260.0 / 600, 1e-9) << "the drag selected and moved it";
    EXPECT_EQ(model->session().undoStack().size(), steps + 1);
    EXPECT_EQ(model->selected()->id(), QString::fromStdString(shape.id.text()));
}

TEST_F(EditorViewsTest, HandlesResizeAndTheKnobTurnsAboveTheTopHandle)
{
    const auto shape = shapeItem({0.5, 0.5}, {0.2, 0.1});  // frame (240, 360) to (360, 440)
    model->session().commit({shape}, 0);
    model->selected()->select(QString::fromStdString(shape.id.text()), 0);
    ASSERT_TRUE(show(kCanvas, 600, 800));
    // The drags below go by coordinates alone. A missing handle fails here, instead of showing up
    // later as an odd size.
    ASSERT_TRUE(findVisibleItem(qobject_cast<QQuickItem*>(root.get()), "handle-bottomTrailing"));

    // The bottom-trailing corner dragged further out: the top-leading corner stays where it was.
    mouseDrag({360, 440}, {420, 480});
    auto grown = stored(shape);
    EXPECT_EQ(model->session().undoStack().size(), 2u) << "placing, then the one resize";
    // The corner moves 60 by 40 points, so a full resize would give 180 by 120 points, or 0.3 by
    // 0.15 of the page. The bounds ask for only about half of that growth.
    EXPECT_GT(grown.size.width, 0.25);
    EXPECT_GT(grown.size.height, 0.12);
    // An edge is the centre less half the size: half of a width w is w * 300 points, half of a
    // height h is h * 400. Before the drag that was 300 - 60 = 240 and 400 - 40 = 360, and both
    // must still hold.
    EXPECT_NEAR(grown.center.x * 600 - grown.size.width * 300, 240, 1e-6);
    EXPECT_NEAR(grown.center.y * 800 - grown.size.height * 400, 360, 1e-6);

    // 10 points above the middle of the top edge lies the top handle, not the knob.
    const double top = grown.center.y * 800 - grown.size.height * 400;
    const double mid = grown.center.x * 600;
    // The press lands 10 points outside the frame, so the handle has to take presses beyond the
    // edge it belongs to.
    mouseDrag({mid, top - 10}, {mid, top - 40});
    const auto taller = stored(shape);
    EXPECT_GT(taller.size.height, grown.size.height);
    EXPECT_NEAR(taller.size.width, grown.size.width, 1e-12);
    // The bottom edge before this drag was the top edge at 360 plus the full height. Height and
    // centre have to change together for it to stay: a taller item with its old centre would grow
    // at both ends.
    EXPECT_NEAR(taller.center.y * 800 + taller.size.height * 400, 360 + grown.size.height * 800, 1e-6)
        << "the bottom edge stays";
    EXPECT_EQ(taller.rotation, 0);

    // 25 points above the top edge: the knob, turned a quarter round the centre.
    const double top2 = taller.center.y * 800 - taller.size.height * 400;
    const QPointF centre(taller.center.x * 600, taller.center.y * 800);
    // The distance from the centre to the knob, so that the moves below run along the knob's own
    // circle.
    const double r = centre.y() - (top2 - 25);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, QPoint(int(centre.x()), int(top2 - 25)));
    for (int degrees = 2; degrees <= 90; degrees += 2) {
        // The turn counts from straight up, but cos and sin count from the right, with y growing
        // downwards; taking off 90 lines them up. At 0 degrees the offset is (0, -r), above the
        // centre, and at 90 it is (r, 0), to its right.
        const double a = (degrees - 90) * M_PI / 180;
        QTest::mouseMove(window.get(), QPoint(int(centre.x() + r * std::cos(a)), int(centre.y() + r * std::sin(a))));
        // Looked for with the button still down, in the middle of the turn.
        if (degrees == 60) {
            EXPECT_TRUE(findVisibleItem(qobject_cast<QQuickItem*>(root.get()), "angleBadge")) << "the angle shows";
        }
    }
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, QPoint(int(centre.x() + r), int(centre.y())));
    settle();
    const auto turned = stored(shape);
    // A range, because the coordinates are cut to whole points and the start of a drag may not
    // count. The pointer never goes past a quarter turn, so neither may the item.
    EXPECT_GT(turned.rotation, 60);
    EXPECT_LE(turned.rotation, 90);
    EXPECT_EQ(turned.size, taller.size) << "a turn, not a resize";
}

TEST_F(EditorViewsTest, ATwoFingerPinchScalesASelectedItem)
{
    const auto shape = shapeItem({0.5, 0.5}, {0.4, 0.2});  // 240 × 160 around (300, 400)
    model->session().commit({shape}, 0);
    model->selected()->select(QString::fromStdString(shape.id.text()), 0);
    ASSERT_TRUE(show(kCanvas, 600, 800));
    // Both fingers start inside the item and go from 100 to 200 points apart. Doubled in full, the
    // width would go from 0.4 to 0.8; the check asks for just over 0.5.
    touchDrag({{250, 400}, {350, 400}}, {{200, 400}, {400, 400}});
    const auto pinched = stored(shape);
    EXPECT_GT(pinched.size.width, 0.5) << "wider, by what the pinch did after it was recognised";
    EXPECT_NEAR(pinched.size.width / pinched.size.height, 2, 1e-6) << "both sides by the same factor";
    // The fingers move evenly about (300, 400), which is the item's centre, so the pinch must not
    // shift it at all.
    EXPECT_EQ(pinched.center, shape.center);
}

TEST_F(EditorViewsTest, OneFingerScrollsUnlessTwoAreAskedFor)
{
    // 2400 points of content in a view of 600 leave 1800 to scroll, so a swipe of 300 points
    // cannot run into the end.
    const QString scroller = QStringLiteral(
        "ZoomableScrollView { width: 400; height: 600; pageCount: 3; naturalHeight: 2400\n"
        "  Rectangle { width: 400; height: 2400; color: 'white' } }");
    auto* view = show(scroller, 400, 600);
    ASSERT_TRUE(view);
    touchDrag({{200, 500}}, {{200, 200}});
    EXPECT_GT(view->property("contentY").toDouble(), 100);

    // Back to the top before each swipe, so that no check sees what an earlier one scrolled.
    view->setProperty("contentY", 0);
    view->setProperty("twoFingerScroll", true);
    settle();
    touchDrag({{200, 500}}, {{200, 200}});
    EXPECT_EQ(view->property("contentY").toDouble(), 0) << "one finger reaches the pages";
    touchDrag({{150, 500}, {250, 500}}, {{150, 200}, {250, 200}});
    EXPECT_GT(view->property("contentY").toDouble(), 150) << "two fingers scroll";

    // twoFingerScroll is still on, so this is the very swipe that scrolled a moment ago; only
    // scrollEnabled can be what holds it back.
    view->setProperty("scrollEnabled", false);
    view->setProperty("contentY", 0);
    settle();
    touchDrag({{150, 500}, {250, 500}}, {{150, 200}, {250, 200}});
    EXPECT_EQ(view->property("contentY").toDouble(), 0);
}

TEST_F(EditorViewsTest, APinchOnTheScrollerZoomsAndWritesTheZoomBack)
{
    const QString scroller = QStringLiteral(
        "ZoomableScrollView { width: 400; height: 600; pageCount: 2; naturalHeight: 1200\n"
        "  Rectangle { width: 400; height: 1200; color: 'white' } }");
    auto* view = show(scroller, 400, 600);
    ASSERT_TRUE(view);
    touchDrag({{150, 300}, {250, 300}}, {{50, 300}, {350, 300}});
    const double zoom = view->property("zoom").toDouble();
    EXPECT_GT(zoom, 1.5) << "three times apart, less what the pinch needs to be recognised";
    EXPECT_LE(zoom, 4);
    // All three must agree after the gesture: at a zoom of 2, viewScale would be 2 and the content
    // of the 400-point view 800 wide.
    EXPECT_NEAR(view->property("viewScale").toDouble(), zoom, 0.001);
    EXPECT_NEAR(view->property("contentWidth").toDouble(), 400 * zoom, 0.5);
}

// The page's picture cut into blocks of `block` pixels, each its mean grey.
std::vector<double> blocks(const QImage& image, int block)
{
    // One byte per pixel, which is what the indexing by x into a scan line below relies on.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<double> out;
    // Takes whole blocks only, so a narrower rest at the right or bottom is left out. The order is
    // row by row, which lets lists from pictures of the same size be compared index by index: 612
    // by 792 in blocks of 12 gives 51 times 66, or 3366 values.
    for (int by = 0; by + block <= grey.height(); by += block)
        for (int bx = 0; bx + block <= grey.width(); bx += block) {
            double sum = 0;
            for (int y = by; y < by + block; ++y)
                for (int x = bx; x < bx + block; ++x)
                    sum += grey.constScanLine(y)[x];
            out.push_back(sum / (block * block));
        }
    return out;
}

// The mean of the absolute differences over the shorter list. An empty list gives 0, the same as
// equal pictures, so a 0 says something only about pictures known to hold blocks.
double meanDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    const auto n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        sum += std::abs(a[i] - b[i]);
    return n ? sum / static_cast<double>(n) : 0;
}

// At 72 dots per inch one PDF point becomes one pixel, so a page of 612 by 792 points gives a
// picture of that size. With -singlefile the tool adds no page number to the name, which is why
// prefix plus ".png" is what gets loaded; a failed load returns a null image.
QImage pdftoppm(const std::filesystem::path& pdf, const std::filesystem::path& prefix)
{
    const auto result = quillo::test::runTool({"pdftoppm", "-r", "72", "-png", "-singlefile", pdf.string(), prefix.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return QImage(QString::fromStdString(prefix.string() + ".png"));
}

TEST_F(EditorViewsTest, TheCanvasShowsWhatTheBurnInWrites)
{
    using Form = OverlayItem::ShapeStyle::Form;
    const auto shape = [](Form form, graphics::Point c, graphics::Size s, bool filled, std::uint32_t hex) {
        return OverlayItem{foundation::Uuid::random(), OverlayItem::Shape{{form, hex, 1, 0.008, filled}}, c, s, 0,
                           false, false, std::nullopt};
    };
    auto text = textItem("Quarterly report", {0.5, 0.08}, {0.8, 0.06});
    std::get<OverlayItem::Text>(text.kind).style.relativeSize = 0.05;
    std::get<OverlayItem::Text>(text.kind).style.colorHex = 0x102030;
    OverlayItem single{foundation::Uuid::random(), OverlayItem::Text{{"CONFIDENTIAL", 0.09, 0xB3261E, 0.5, true}},
                       {0.5, 0.3}, {0.7, 0.2}, -30, false, true, OverlayItem::AnnotationRole::watermark};
    OverlayItem tiled{foundation::Uuid::random(), OverlayItem::TiledText{{"DRAFT", 0.04, 0x2E6BE6, 0.35, true}, 0.34},
                      {0.5, 0.5}, {1, 1}, -30, false, true, OverlayItem::AnnotationRole::watermark};
    imaging::Image red(40, 40);
    std::fill(red.pixels.begin(), red.pixels.end(), 0xFFD0302Au);
    OverlayItem picture{foundation::Uuid::random(), OverlayItem::Image{{*imaging::encodePNG(red), false}},
                        {0.8, 0.85}, {0.2, 0.1}, 0, false, false, std::nullopt};
    // This one list goes to the canvas through the session and straight to renderOverlays(), so
    // both draw the same items in the same order.
    const std::vector<OverlayItem> items{tiled,
                                         text,
                                         single,
                                         shape(Form::rectangle, {0.25, 0.55}, {0.3, 0.1}, false, 0x000000),
                                         shape(Form::ellipse, {0.7, 0.55}, {0.25, 0.12}, true, 0x34A853),
                                         shape(Form::line, {0.3, 0.7}, {0.4, 0.05}, false, 0x111111),
                                         shape(Form::arrow, {0.7, 0.7}, {0.3, 0.06}, false, 0xFF6B5E),
                                         shape(Form::highlight, {0.3, 0.85}, {0.4, 0.05}, false, 0xF5C518),
                                         picture};
    model->session().commit(items, 0);
    ASSERT_TRUE(show(QStringLiteral("PageCanvas { editor: editorModel; pageIndex: 0; width: 612; height: 792 }"), 612,
                     792));
    // The page's sharp picture and the placed picture must have arrived.
    const QDeadlineTimer deadline(std::chrono::minutes(1));
    // Each round asks for page 0 again, runs the tasks to their end and lets the view take the
    // result. After a minute the loop just ends, and the comparison below decides.
    while (!deadline.hasExpired() && !(controller()->isSharp() && !controller()->pageImageSource().isEmpty())) {
        model->render(0);
        concurrency::MainExecutor::shared().runUntil([&] { return model->runningTasks() == 0; });
        settle();
    }
    // The loop above knows only about the page's own picture. The placed picture gets 50 rounds of
    // 10 ms, at least half a second, to arrive.
    for (int i = 0; i < 50; ++i) {
        settle();
        QThread::msleep(10);
    }
    const QImage canvas = window->grabWindow();

    const auto document = libraryFile(model->session().stored());
    const auto burnt = syncWait(engine.renderOverlays(items, 0, document, std::nullopt, "burnt"));
    const QImage file = pdftoppm(burnt, home() / "burnt");
    // The page without its items, drawn by the same tool: the measure of how much the items
    // change.
    const QImage plain = pdftoppm(document, home() / "plain");
    ASSERT_FALSE(file.isNull());
    ASSERT_EQ(file.size(), QSize(612, 792));
    canvas.save(QString::fromStdString((home() / "canvas.png").string()));

    // Means over 12 by 12 pixels even out differences in how the two renderers smooth their edges.
    const auto c = blocks(canvas, 12), f = blocks(file, 12), p = blocks(plain, 12);
    const double againstFile = meanDifference(c, f);
    const double itemsMake = meanDifference(f, p);
    EXPECT_GT(itemsMake, 8) << "the items change the page";
    // The limit is relative: if the items change the page by 12 grey levels on average, the canvas
    // may be less than 3 away from the file. A canvas without the items would be about itemsMake
    // away and fail.
    EXPECT_LT(againstFile, itemsMake * 0.25) << "canvas " << againstFile << " against the file's " << itemsMake;
}

// A colour chosen for the selected shape shows on the canvas at once, while
// the shape stays selected.
TEST_F(EditorViewsTest, ASelectedShapeShowsItsNewColour)
{
    const OverlayItem filled{foundation::Uuid::random(),
                             OverlayItem::Shape{{OverlayItem::ShapeStyle::Form::rectangle, 0x1E5BD6, 1, 0.008, true}},
                             {0.5, 0.5}, {0.4, 0.2}, 0, false, false, std::nullopt};
    model->session().commit({filled}, 0);
    model->selected()->select(QString::fromStdString(filled.id.text()), 0);
    ASSERT_TRUE(show(kCanvas, 600, 800));
    // Pixel (300, 400) is the centre of the shape, which is filled and so shows its own colour
    // there. Each call settles and grabs afresh, to catch the latest change.
    const auto colourAtCentre = [&] {
        settle();
        return window->grabWindow().pixelColor(300, 400);
    };
    const QColor blue = colourAtCentre();
    // 0x1E5BD6 has red 30 and blue 214, 0xD0302A red 208 and blue 42. The bounds of 150 and 80 lie
    // well between, so each pair of checks fits only one of the two colours.
    EXPECT_GT(blue.blue(), 150);
    EXPECT_LT(blue.red(), 80);
    model->selected()->setColor(QStringLiteral("#D0302A"));
    ASSERT_FALSE(model->selected()->id().isEmpty()) << "still selected";
    const QColor red = colourAtCentre();
    EXPECT_GT(red.red(), 150) << red.name().toStdString();
    EXPECT_LT(red.blue(), 80) << red.name().toStdString();
}

// A tiled watermark covers its page to the edges and not a point beyond:
// nothing of it lies in the gap or on the next page.
TEST_F(EditorViewsTest, ATiledWatermarkEndsAtThePageEdges)
{
    const OverlayItem tiled{foundation::Uuid::random(), OverlayItem::TiledText{{"DRAFT", 0.05, 0xD0302A, 1, true}, 0.3},
                            {0.5, 0.5}, {1, 1}, -30, false, true, OverlayItem::AnnotationRole::watermark};
    model->session().commit({tiled}, 0);
    // The page lies 100 points in from every side of the white rectangle, leaving room in which a
    // tile that runs over the edge would be seen.
    ASSERT_TRUE(show(QStringLiteral("Rectangle { color: \"white\"; width: 800; height: 1000\n"
                                    "  PageCanvas { editor: editorModel; pageIndex: 0; x: 100; y: 100; width: 600; height: 800 } }"),
                     800, 1000));
    settle();
    const QImage shot = window->grabWindow();
    int inside = 0, outside = 0;
    // Every second pixel both ways, a quarter of the picture.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            // The tile colour is (208, 48, 42) and passes. White fails on green, and so does a
            // letter's edge mixed half with white, at about (231, 151, 148).
            if (c.red() < 150 || c.green() > 120 || c.blue() > 120)
                continue;  // not the watermark's red
            ++(QRect(100, 100, 600, 800).contains(x, y) ? inside : outside);
        }
    // Needed for the next check to mean anything: with no watermark drawn, the count outside would
    // be 0 as well.
    EXPECT_GT(inside, 500) << "the tiles cover the page";
    EXPECT_EQ(outside, 0) << "none beyond its edges";
}

// Every view in light and dark appearance; with QUILLO_SCREENSHOT_DIR set the
// pictures are written there for a look.
TEST_F(EditorViewsTest, ScreensDrawInBothAppearancesWithoutWarnings)
{
    auto text = textItem("Selected text", {0.5, 0.12}, {0.6, 0.06});
    std::get<OverlayItem::Text>(text.kind).style.relativeSize = 0.045;
    auto shape = shapeItem({0.3, 0.35}, {0.3, 0.12});
    auto locked = shapeItem({0.72, 0.35}, {0.2, 0.1});
    locked.locked = true;
    std::get<OverlayItem::Shape>(locked.kind).style.colorHex = 0x2E6BE6;
    pdf::FormFieldStyle name(pdf::FormFieldStyle::Shape::text, 1, false);
    name.label = "Full name";
    name.required = true;
    pdf::FormFieldStyle rtl(pdf::FormFieldStyle::Shape::date, 2, true);
    pdf::FormFieldStyle tick(pdf::FormFieldStyle::Shape::checkbox, 3, false);
    pdf::FormFieldStyle choice(pdf::FormFieldStyle::Shape::radio, 4, false);
    pdf::FormFieldStyle menu(pdf::FormFieldStyle::Shape::dropdown, 5, false);
    menu.options = {"Small", "Large"};
    const auto textField = fieldItem(name, {0.35, 0.55}, {0.5, 0.05});
    const auto tickField = fieldItem(tick, {0.75, 0.55}, {0.05, 0.035});
    const auto radioField = fieldItem(choice, {0.85, 0.55}, {0.05, 0.035});
    const auto menuField = fieldItem(menu, {0.35, 0.72}, {0.4, 0.05});
    // Committed once and shared by all scenes, which differ in what is selected and in which view
    // is shown.
    model->session().commit({text, shape, locked, textField, fieldItem(rtl, {0.35, 0.63}, {0.5, 0.05}), tickField,
                             radioField, menuField, blurItem({0.75, 0.8}, {0.3, 0.12})},
                            0);
    const char* outDir = std::getenv("QUILLO_SCREENSHOT_DIR");
    const auto select = [&](const OverlayItem& item) { model->selected()->select(QString::fromStdString(item.id.text()), 0); };
    // %1 takes the page index. Page 0 holds the items; 7 lies beyond the document's two pages and
    // gives the skeleton scene.
    const QString canvas = QStringLiteral("import QtQuick\nimport Quillo.Editor\n"
                                          "PageCanvas { editor: editorModel; pageIndex: %1; width: 393; height: 509 }");
    // `before` puts the shared model into the state a picture needs. `ready` may be empty; where
    // it is set, it gets the created item and can act on it for the picture.
    struct Scene {
        const char* name;
        QString qml;
        QSize size;
        std::function<void()> before;
        std::function<bool(QQuickItem&)> ready;
    };
    const auto controllerOf = [](QQuickItem& item) { return item.property("controller").value<PageCanvasController*>(); };
    // The item is captured by value: `before` runs long after the loop below has ended, when a
    // reference to its element would dangle. The name stays empty until that loop fills it in.
    const auto selectedField = [&](const OverlayItem& item) {
        return Scene{"", QStringLiteral("import QtQuick\nimport Quillo.Editor\nFieldSettingsSheet { editor: editorModel; fullHeight: true }"),
                     {393, 852}, [&, item] { select(item); }, {}};
    };
    // The order matters, as one model serves all scenes: watermark-bar begins a watermark,
    // watermark-dialog finds it still open, and scroller-1x closes it.
    std::vector<Scene> scenes{
        {"canvas-items", canvas.arg(0), {393, 509}, [&] { model->session().setSelection(std::nullopt); }, {}},
        {"canvas-selected-shape", canvas.arg(0), {393, 509}, [&] { select(shape); }, {}},
        {"canvas-selected-text", canvas.arg(0), {393, 509}, [&] { select(text); }, {}},
        {"canvas-selected-locked", canvas.arg(0), {393, 509}, [&] { select(locked); }, {}},
        {"canvas-rotating", canvas.arg(0), {393, 509}, [&] { select(shape); },
         [&](QQuickItem& item) {
             // The controller is called directly, because mouseDrag() and touchDrag() send to the
             // fixture's window and this test creates none.
             controllerOf(item)->rotate(QString::fromStdString(shape.id.text()), 200, 100, false);
             controllerOf(item)->rotate(QString::fromStdString(shape.id.text()), 250, 150, false);
             return true;
         }},
        {"canvas-snapping", canvas.arg(0), {393, 509}, [&] { select(shape); },
         [&](QQuickItem& item) {
             controllerOf(item)->dragChanged(QString::fromStdString(shape.id.text()), 80, 70);
             return true;
         }},
        {"canvas-skeleton", canvas.arg(7), {393, 509}, [] {}, {}},
        {"fields-bar", QStringLiteral("import QtQuick\nimport Quillo.Editor\nFieldsBar {}"), {393, 130}, [] {}, {}},
        {"shape-picker-bar", QStringLiteral("import QtQuick\nimport Quillo.Editor\nShapePickerBar { isFilled: true }"),
         {393, 130}, [] {}, {}},
        {"watermark-bar", QStringLiteral("import QtQuick\nimport Quillo.Editor\nWatermarkBar { editor: editorModel }"),
         {393, 320}, [&] { model->watermark()->begin(); }, {}},
        {"watermark-dialog",
         QStringLiteral("import QtQuick\nimport Quillo.Editor\nWatermarkBar { editor: editorModel; editingText: true; draftText: 'DRAFT' }"),
         {393, 320}, [] {}, {}},
        {"scroller-1x",
         QStringLiteral("import QtQuick\nimport Quillo.Editor\nZoomableScrollView { pageCount: 2; naturalHeight: 1060\n"
                        "  Column { y: 16; spacing: 14; Repeater { model: 2; delegate: PageCanvas { required property int index; "
                        "x: 16; editor: editorModel; pageIndex: index; width: 361; height: 467 } } } }"),
         {393, 700}, [&] { model->watermark()->close(); }, {}},
        {"scroller-2.5x",
         QStringLiteral("import QtQuick\nimport Quillo.Editor\nZoomableScrollView { pageCount: 2; naturalHeight: 1060; zoom: 2.5; viewScale: 2.5\n"
                        "  Column { y: 16; spacing: 14; Repeater { model: 2; delegate: PageCanvas { required property int index; "
                        "x: 16; editor: editorModel; pageIndex: index; width: 361; height: 467 } } } }"),
         {393, 700}, [] {}, {}},
    };
    // The first pair is spelt out to give the list its element type, which the bare braces after
    // it then take.
    for (const auto& [label, item] : {std::pair{"text", textField}, {"checkbox", tickField}, {"radio", radioField},
                                      {"dropdown", menuField}}) {
        auto scene = selectedField(item);
        scene.name = label;
        scenes.push_back(scene);
    }
    for (const auto& scene : scenes) {
        for (const auto* appearance : {"light", "dark"}) {
            // Names without a dash come from the loop above: "radio" becomes "field-sheet-radio",
            // while "canvas-items" stays as it is.
            const std::string sceneName = scene.name[0] && std::string(scene.name).find('-') == std::string::npos
                ? std::string("field-sheet-") + scene.name
                : scene.name;
            SCOPED_TRACE(sceneName + " " + appearance);
            // Run again for each appearance, since the picture before may have left another
            // selection or a turned item.
            scene.before();
            const QImage image = harness.render(scene.qml, scene.size.width(), scene.size.height(), appearance, scene.ready);
            ASSERT_FALSE(image.isNull());
            EXPECT_GT(image.width(), 0);
            // The directory must exist already, as QImage::save() creates none.
            if (outDir)
                image.save(QString::fromStdString(std::string(outDir) + "/" + sceneName + "-" + appearance + ".png"));
        }
    }
}

}  // namespace
}  // namespace quillo::editor::test
