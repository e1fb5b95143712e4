/*
 * Runs the capture views' C++ side and their QML components without a screen or a real camera. A
 * synthetic or file-fed camera, driven by a virtual clock, delivers frames to a CameraController;
 * the controller publishes preview frames and a detected quad, which CameraFrameProvider and
 * quadOverlay turn into a picture and an outline. Work reaches the controller through the shared
 * MainExecutor, so tests alternate between advancing the clock and running that executor. A
 * controller is stopped and the executor drained before the controller goes away. DocumentScanner
 * is tested apart from this, through its signals.
 */
#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/CameraFrameProvider.h"
#include "quillo/capture/ui/DocumentScanner.h"
#include "quillo/capture/ui/PreviewFrames.h"

#include "PhotoProbe.h"

#include "platform/camera/FrameSourceCamera.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace quillo::capture {
namespace {

using concurrency::MainExecutor;

// Creates the one QGuiApplication on the first call and returns the same one afterwards, so any
// test can call it first, in any order. Qt keeps referring to argc and argv for as long as the
// application lives, which is why they are static. The platform variable has to be set before the
// constructor reads it.
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "capture_views_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Kept for the whole run: destroyed at exit it would outlive Qt's own statics.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    return *application;
}

std::vector<std::uint8_t> bytes(const QByteArray& a) { return {a.begin(), a.end()}; }

TEST(DocumentScanner, HandsBackOneStraightenedJpegPerPageInOrder)
{
    app();
    // Fractions of the photo's width and height, clockwise from the top left.
    const double corners[4][2] = {{0.2, 0.12}, {0.8, 0.16}, {0.84, 0.88}, {0.16, 0.84}};
    DocumentScanner scanner;
    // A spy records only what is emitted after it is attached, so both are in place before any
    // page is added.
    QSignalSpy completed(&scanner, &DocumentScanner::completed);
    QSignalSpy cancelled(&scanner, &DocumentScanner::cancelled);
    const std::vector<std::vector<std::uint8_t>> photos{test::pageInPerspective(300, 400, corners),
                                                        test::flatPage(200, 280), test::pageInPerspective(330, 440, corners)};
    // Each page is waited for before the next is added, so the expected order is simply the order
    // of this list.
    for (const auto& p : photos)
        concurrency::syncWait(scanner.addPage(p));
    EXPECT_EQ(scanner.pageCount(), 3);
    scanner.save();
    scanner.cancel();  // after saving: nothing more
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(cancelled.count(), 0);
    // The first emission's first argument is the list of pages, each a QByteArray holding an
    // encoded image.
    const auto pages = completed.first().first().toList();
    ASSERT_EQ(pages.size(), 3);
    // The page spans at most 0.68 of the photo's width, about 204 of 300 pixels, so a result
    // narrower than the photo shows that the desk was cut away.
    EXPECT_LT(imaging::probe(bytes(pages[0].toByteArray()))->width, 300);  // cut out of the desk
    EXPECT_EQ(imaging::probe(bytes(pages[1].toByteArray()))->width, 200);  // nothing found: kept whole
    EXPECT_LT(imaging::probe(bytes(pages[2].toByteArray()))->width, 330);
    for (const auto& page : pages)
        EXPECT_EQ(imaging::probe(bytes(page.toByteArray()))->format, imaging::ImageFormat::jpeg);
}

TEST(DocumentScanner, SavingNothingGivesAnEmptyListAndCancelOnlyCancels)
{
    app();
    DocumentScanner empty;
    QSignalSpy completed(&empty, &DocumentScanner::completed);
    // Saving with no pages still reports completion, so a listener gets its answer in this case
    // too.
    empty.save();
    ASSERT_EQ(completed.count(), 1);
    EXPECT_TRUE(completed.first().first().toList().isEmpty());

    DocumentScanner other;
    QSignalSpy done(&other, &DocumentScanner::completed);
    QSignalSpy cancelled(&other, &DocumentScanner::cancelled);
    QSignalSpy failed(&other, &DocumentScanner::failed);
    other.cancel();
    // The cancel has already settled the outcome, so a failure arriving afterwards must not emit a
    // second one.
    other.fail("late");
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(done.count(), 0);
    EXPECT_EQ(failed.count(), 0);
}

// Wires a synthetic camera, a controller and a QML engine together for each test. The controller
// receives raw pointers to the camera and the clock, so the members are declared in dependency
// order: the clock first, since members are destroyed in reverse.
class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        cameradevice::SyntheticScript script;
        script.videoSize = {320, 240};
        // The scene shows a page filling the square from 0.2 to 0.8 of the frame on both axes.
        script.steps = {cameradevice::SyntheticStep{60, cameradevice::ScenePose{{{0.2, 0.2}, {0.8, 0.2}, {0.8, 0.8}, {0.2, 0.8}}}, 0, false}};
        cam = std::make_unique<cameradevice::SyntheticCamera>(script, clock);
        controller = std::make_unique<CameraController>(
            CameraController::Environment{cam.get(), &cam->access(), &clock, &MainExecutor::shared(), {}});
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The provider has to be registered before a component asks the engine for a preview
        // image.
        CameraFrameProvider::install(*engine, *controller);
    }

    // Takes things down from the user inwards. The engine goes first, because its QML and image
    // provider draw on the controller. The executor is shared by the whole process, so what
    // stopping leaves queued is run while the controller still exists and does not spill into the
    // next test.
    void TearDown() override
    {
        engine.reset();
        controller->stop(std::nullopt);
        MainExecutor::shared().runUntilIdle();
        controller.reset();
    }

    // Compiles a QML snippet and builds its root object, which the caller owns and must let go of
    // before TearDown drops the engine. The properties are set during creation, so bindings see
    // them from the start. Errors are reported with EXPECT, since ASSERT cannot be used in a
    // function that returns a value; callers therefore check the pointer themselves.
    std::unique_ptr<QObject> create(const char* qml, const QVariantMap& properties)
    {
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl(QStringLiteral("file:///test.qml")));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    concurrency::VirtualClock clock;
    std::unique_ptr<cameradevice::SyntheticCamera> cam;
    std::unique_ptr<CameraController> controller;
    std::unique_ptr<QQmlEngine> engine;
};

TEST_F(ViewsTest, TheComponentsLoad)
{
    auto ring = create("import Quillo.Capture\nAutoCaptureRing { width: 72; height: 72 }", {});
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->property("opacity").toDouble(), 0);  // invisible at 0
    ring->setProperty("progress", 0.5);
    EXPECT_EQ(ring->property("opacity").toDouble(), 1);

    auto overlay = create("import Quillo.Capture\nDocumentQuadOverlay { width: 390; height: 844 }", {});
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->property("visible").toBool());  // no quad yet

    auto preview = create("import Quillo.Capture\nCameraPreview { width: 390; height: 844 }",
                          {{QStringLiteral("controller"), QVariant::fromValue(controller.get())}});
    ASSERT_TRUE(preview);
}

TEST_F(ViewsTest, TheOverlayShowsTheControllersQuad)
{
    // Feeds the quad in directly, so this test depends on neither the camera nor the detector.
    controller->handleDetectedQuad(DetectedQuad{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}, 1});
    const auto geometry = controller->quadOverlay(390, 844);
    const auto points = geometry.value("points").toList();
    ASSERT_EQ(points.size(), 4);
    // An upright 3:4 picture covering a 390 × 844 view is 844 high and 633 wide, so it hangs over
    // by 121.5 on each side. The corner at 0.25 lands at -121.5 + 158.25 = 36.75.
    EXPECT_NEAR(points[0].toPointF().x(), -121.5 + 633 * 0.25, 1e-9);
    EXPECT_EQ(geometry.value("brackets").toList().size(), 4);
    // In the view the quad is 316.5 wide and 422 high, an outline of 1477. A seventh of that is
    // 211, shorter than the top edge, so the trace turns no corner and two points describe it.
    EXPECT_EQ(geometry.value("trace").toList().size(), 2);  // 1/7 of the outline: along the top edge
    auto overlay = create("import Quillo.Capture\nDocumentQuadOverlay { width: 390; height: 844 }",
                          {{QStringLiteral("geometry"), geometry}});
    ASSERT_TRUE(overlay);
    EXPECT_TRUE(overlay->property("visible").toBool());
}

TEST_F(ViewsTest, TheFrameProviderServesTheLatestFrameUpright)
{
    CameraFrameProvider provider(controller->previewFrames());
    QSize size;
    EXPECT_EQ(provider.requestImage("0", &size, {}).size(), QSize(1, 1));  // black until a frame arrives
    concurrency::syncWait(controller->start(std::nullopt));
    // The camera runs on virtual time, so the clock must be moved on before a frame can be
    // expected; the executor then delivers it. The number of rounds is bounded so that a missing
    // frame fails the test instead of hanging it.
    for (int i = 0; i < 5 && controller->previewFrame() == 0; ++i) {
        clock.advance(std::chrono::milliseconds(100));
        MainExecutor::shared().runUntil([&] { return controller->previewFrame() > 0; }, std::chrono::milliseconds(200));
    }
    ASSERT_GT(controller->previewFrame(), 0);
    const QImage image = provider.requestImage("1", &size, {});
    // The camera delivers 320 × 240, so the swapped sides show that the provider turned the frame.
    EXPECT_EQ(image.size(), QSize(240, 320));  // portrait
    EXPECT_EQ(size, image.size());
}

// Asked for the size it is shown at, the provider hands the frame upright at
// the smallest size that covers it, never larger than the frame itself; the
// side that sets the scale comes out exactly as asked.
TEST(CameraFrameProviderSizes, CoverTheRequestUprightWithoutEnlarging)
{
    app();
    // A 160 × 120 sensor frame, grey, with its upright top-left quarter red:
    // the sensor's bottom-left corner (frames come turned left).
    cameradevice::PixelBuffer frame;
    frame.width = 160;
    frame.height = 120;
    std::vector<std::uint8_t> pixels(160 * 120 * 3, 128);
    // Rows 60 to 119 and columns 0 to 79 are the sensor's bottom-left quarter. A quarter turn
    // clockwise maps them to columns 0 to 59 and rows 0 to 79 of the 120 × 160 upright picture.
    for (int y = 60; y < 120; ++y)
        for (int x = 0; x < 80; ++x) {
            auto* p = pixels.data() + (y * 160 + x) * 3;
            // The bytes run blue, green, red, so the last one makes the pixel red.
            p[0] = 0, p[1] = 0, p[2] = 255;
        }
    // The painted buffer is moved into shared read-only storage, so all drawing has to be done
    // before this point.
    frame.bgr = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    auto frames = std::make_shared<PreviewFrames>();
    frames->store(frame);
    CameraFrameProvider provider(frames);

    struct Case {
        const char* name;
        QSize requested;
        QSize served;
    };
    // The scale is the larger of the two side ratios, capped at 1. For 30 × 80 the ratios are 0.25
    // and 0.5, so 0.5 gives 60 × 80; for 100 × 50 the width's 0.833 wins and the height of 133.3
    // becomes 133.
    const Case cases[] = {
        {"no size asked: the whole frame", QSize(), QSize(120, 160)},
        {"half the frame, its own shape", QSize(60, 80), QSize(60, 80)},
        {"narrower than the frame's shape: the height sets it", QSize(30, 80), QSize(60, 80)},
        {"wider than the frame's shape: the width sets it", QSize(100, 50), QSize(100, 133)},
        {"a square", QSize(90, 90), QSize(90, 120)},
        {"larger than the frame: not enlarged", QSize(240, 400), QSize(120, 160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSize size;
        const QImage image = provider.requestImage(QStringLiteral("1"), &size, c.requested);
        EXPECT_EQ(image.size(), c.served);
        EXPECT_EQ(size, image.size());
        // Sampling an eighth of the way in keeps clear of the border between red and grey, where
        // scaling mixes colours. In the full picture that is pixel (15, 20), well inside the 60 ×
        // 80 red quarter. The limits leave room for small rounding differences.
        const QColor corner = image.pixelColor(image.width() / 8, image.height() / 8);
        EXPECT_GT(corner.red(), 230);
        EXPECT_LT(corner.blue(), 30);
        const QColor opposite = image.pixelColor(image.width() * 7 / 8, image.height() * 7 / 8);
        EXPECT_NEAR(opposite.red(), 128, 3);
        EXPECT_NEAR(opposite.blue(), 128, 3);
    }
}

// A camera that plays a photo of a page (as the file camera plays a picture):
// the outline drawn over the preview lies on the page as the preview shows it,
// whatever the photo's shape.
TEST(LiveOutline, LiesOnThePageInThePreviewForLandscapePortraitAndSquarePhotos)
{
    app();
    const double corners[4][2] = {{0.22, 0.18}, {0.78, 0.21}, {0.8, 0.82}, {0.2, 0.8}};
    struct Case {
        const char* name;
        int width, height;
    } const cases[] = {{"landscape", 1600, 1200}, {"portrait", 1200, 1600}, {"square", 1400, 1400}};
    // The process id in the name keeps test processes running at the same time out of each other's
    // photos.
    const auto folder = std::filesystem::temp_directory_path() / ("live-outline-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = folder / (std::string(c.name) + ".jpg");
        const auto jpeg = test::pageInPerspective(c.width, c.height, corners);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the camera opens it.
        std::ofstream(photo, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                     static_cast<std::streamsize>(jpeg.size()));
        // Declared ahead of the device and the controller, which both use it, so that it is
        // destroyed after them.
        concurrency::VirtualClock clock;
        auto device = cameradevice::FrameSourceCamera::playing({photo}, 10, clock);
        ASSERT_TRUE(device);
        CameraController controller(CameraController::Environment{device.get(), nullptr, &clock, &MainExecutor::shared(), {}});
        concurrency::syncWait(controller.start(std::nullopt));
        // Waits for a quad and for more than two preview frames, since detection and preview can
        // become ready at different times. At 100 ms a round, this gives up after ten seconds of
        // virtual time.
        for (int i = 0; i < 100 && !(controller.detectedQuad() && controller.previewFrame() > 2); ++i) {
            clock.advance(std::chrono::milliseconds(100));
            MainExecutor::shared().runUntil([&] { return controller.detectedQuad().has_value(); },
                                            std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(controller.detectedQuad());

        // The preview fills its view with the provider's upright picture, cropped at the edges.
        CameraFrameProvider provider(controller.previewFrames());
        QSize shown;
        const QImage upright = provider.requestImage(QStringLiteral("1"), &shown, {});
        ASSERT_EQ(shown, QSize(c.width, c.height)) << "the picture stands as photographed";
        // A tall and a wide view make the crop fall on different sides of the picture.
        for (const QSizeF view : {QSizeF(393, 640), QSizeF(640, 393)}) {
            // The larger ratio makes the picture cover the view, and the offset centres it, so it
            // is zero or negative. The 1600 × 1200 photo in the 393 × 640 view is scaled by 0.533
            // to 853.3 × 640 and starts at x = -230.2.
            const double scale = std::max(view.width() / shown.width(), view.height() / shown.height());
            const QPointF offset((view.width() - shown.width() * scale) / 2, (view.height() - shown.height() * scale) / 2);
            const auto points = controller.quadOverlay(view.width(), view.height()).value(QStringLiteral("points")).toList();
            ASSERT_EQ(points.size(), 4);
            const double diagonal = std::hypot(view.width(), view.height());
            for (int i = 0; i < 4; ++i) {
                // Corners are compared index by index, so the overlay must also list its points
                // clockwise from the top left. They may lie outside the view: in the example above
                // the first corner is expected at x = -42.4.
                const QPointF want = offset + QPointF(corners[i][0] * shown.width(), corners[i][1] * shown.height()) * scale;
                const QPointF got = points[i].toPointF();
                // Detection is not exact to the pixel; 3% of the diagonal allows about 22.5 units
                // in either view.
                EXPECT_LT(std::hypot(got.x() - want.x(), got.y() - want.y()), 0.03 * diagonal)
                    << "corner " << i << " in " << view.width() << " × " << view.height() << ": (" << got.x() << ", "
                    << got.y() << ") for (" << want.x() << ", " << want.y() << ")";
            }
        }
        // The controller and device of this round end with the loop body, so the controller is
        // stopped and the shared executor emptied while both still exist.
        controller.stop(std::nullopt);
        MainExecutor::shared().runUntilIdle();
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillo::capture
