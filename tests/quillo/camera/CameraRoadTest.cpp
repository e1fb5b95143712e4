/*
 * Plays whole journeys through the camera screen, from the first frame to a saved document, with
 * real mouse events on the rendered QML. The fixture stacks a synthetic device, the shared
 * controller, its adapter and the screen model, so a test calls makeCamera before show and then
 * alternates between two kinds of waiting. playUntil moves the virtual clock for what depends on
 * frames, and settleUntil pumps queues and events for work that runs in real time. Results are
 * read from the models, the visible items and, for saved files, outside PDF tools.
 */
#include "quillo/camera/CameraScreenModel.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/camera/ControllerCamera.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/ManualCropModel.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/capture/ui/CameraFrameProvider.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/translate/LiveTranslation.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/quillo/camera/CameraPlay.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/camera/CaptureViewsSupport.h"
#include "tests/quillo/camera/SyntheticPageMatch.h"
#include "tests/quillo/design/QmlHarness.h"
#include "tests/support/Tools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <sstream>

namespace quillo::camera {
namespace {

using namespace std::chrono_literals;
using capture::CameraController;
using test::Bytes;
using capture::CaptureMode;
using design::test::QmlHarness;
using RoadStatusKind = capture::CameraStatus::Kind;
namespace fs = std::filesystem;

// The camera screen in a phone-sized offscreen window over real models: the
// shared-camera controller over the synthetic camera on a virtual clock, a
// capture session over the test's engines and a library of its own.
class CameraRoadTest : public test::CaptureScreenTest {
protected:
    // The base class goes first because the defaults file lives in the home folder it provides.
    // Each test has its own settings, so none inherits a haptics choice from another.
    void SetUp() override
    {
        CaptureScreenTest::SetUp();
        defaults = std::make_unique<foundation::UserDefaults>(home() / "defaults.json");
    }
    // Takes the stack apart from the top down, since each layer holds plain references or pointers
    // to the one below: the QML items use the screen model, the model the adapter, the adapter the
    // controller, and the controller the device.
    void TearDown() override
    {
        root.reset();
        window.reset();
        screen.reset();
        // A test that skips before makeCamera has no controller, but still passes through here.
        if (controller) {
            controller->stop(std::nullopt);
            // Runs what stopping has queued while the adapter and the device still exist.
            settle();
        }
        adapter.reset();
        controller.reset();
        device.reset();
        // Collected only after the items and models are gone, so a QML warning raised during their
        // destruction fails the test as well.
        const QStringList warnings = harness.takeWarnings();
        CaptureScreenTest::TearDown();
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    }

    void makeCamera(cameradevice::SyntheticScript script)
    {
        // The controller gets raw pointers to the device and its access object, so the device is
        // made first and has to outlive it. The controller runs on the same virtual clock as the
        // device, which keeps frames and timers in step.
        device = std::make_unique<cameradevice::SyntheticCamera>(std::move(script), clock);
        controller = std::make_unique<CameraController>(CameraController::Environment{
            device.get(), &device->access(), &clock, &concurrency::MainExecutor::shared(), [] { return std::string(); }});
        adapter = std::make_unique<ControllerCamera>(*controller);
        // Lets QML in the harness's engine draw this controller's frames; without it the
        // viewfinder would have no picture source.
        capture::CameraFrameProvider::install(harness.engine(), *controller);
    }

    // Builds the router, the review environment and the screen model, then loads the screen with
    // that model. Needs makeCamera first, because the adapter is dereferenced here. Fills root and
    // window, which the lookups, taps and drags below rely on.
    QQuickItem* show(CaptureMode mode)
    {
        router = std::make_unique<navigation::ToolRouter>();
        router->setCameraMode(mode);
        auto review = environment(router.get());
        // The arrival screen itself, over the test's library.
        review.makeArrival = [this](storage::StoredDocument document, std::function<void()> onClose,
                                    QObject* parent) -> QObject* {
            // The document and the closing callback are copied for the test before both are moved
            // into the arrival screen. This lets a test see what was saved and close the arrival
            // itself.
            arrivals.push_back(document);
            closeArrival = onClose;
            return new kit::ArrivalScreen(std::move(document), 0, std::move(onClose),
                                              {engines().store, engines().engine, router.get(), nullptr, &clock, {}, {}},
                                              parent);
        };
        CameraScreenModel::Environment env{*adapter, engines().services(), std::move(review), *defaults, clock,
                                           [this] { dismissed = true; }, {}};
        // The model reports its dismissal through the callback in env, which sets the flag the
        // tests wait on.
        screen = std::make_unique<CameraScreenModel>(mode, std::function<void()>{}, std::move(env));
        return test::showInWindow(harness, QStringLiteral("CameraScreen { model: screenModel; active: true }"),
                                  "screenModel", screen.get(), root, window);
    }

    std::size_t settle() { return quillo::test::settleCamera(controller.get()); }
    // The limit is virtual time, not waiting time: 60 s are at most 600 steps of 100 ms. Work on
    // the system clock may therefore not be ready when this gives up; use settleUntil for that.
    bool playUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 60s)
    {
        return quillo::test::playCameraUntil(controller.get(), clock, done, limit);
    }
    bool settleUntil(const std::function<bool()>& done) { return quillo::test::settleCameraUntil(controller.get(), done); }
    // Frame by frame while a live scanner holds the device: its frames go
    // through a queue of its own, so each gets a moment to arrive.
    bool playLiveUntil(const std::function<bool()>& done)
    {
        // At most 100 frames with up to 300 ms of real time each, so a scanner that delivers
        // nothing ends the wait after about 30 s. A condition that already holds costs no frame.
        for (int frame = 0; frame < 100 && !done(); ++frame) {
            clock.advance(100ms);
            const QDeadlineTimer step(300ms);
            while (!done() && !step.hasExpired())
                settle();
        }
        return done();
    }

    // Clicks the middle of a visible item through the window, so whatever lies on top there
    // receives the click, as with a finger. The ASSERT leaves only this helper: a missing item is
    // recorded as a failure and the test goes on. Effects may need a settle afterwards.
    void tap(const char* name)
    {
        auto* item = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QString::fromLatin1(name));
        ASSERT_TRUE(item) << "no visible " << name;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }

    // A mouse drag from the item's centre by (dx, dy) window pixels, in small steps.
    void drag(QQuickItem* item, double dx, double dy)
    {
        const QPointF from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from.toPoint());
        // A single jump would not look like a drag to the item; twelve moves let it cross its
        // threshold and then follow. Positions are rounded to whole pixels, so callers should
        // allow about a pixel of error.
        const int steps = 12;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window.get(), (from + QPointF(dx, dy) * i / steps).toPoint());
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, (from + QPointF(dx, dy)).toPoint());
        settle();
    }

    QmlHarness harness;
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<cameradevice::SyntheticCamera> device;
    std::unique_ptr<CameraController> controller;
    std::unique_ptr<ControllerCamera> adapter;
    std::unique_ptr<navigation::ToolRouter> router;
    std::unique_ptr<CameraScreenModel> screen;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
    bool dismissed = false;
};

cameradevice::SyntheticScript roadScript()
{
    auto script = cameradevice::defaultSyntheticScript();
    // Video and photo share the shape 4:3, so an outline found in a video frame has the same
    // proportions in the photo. Small frames keep detection quick.
    script.videoSize = {320, 240};
    script.photoSize = {1280, 960};
    // Ten frames a second is one per 100 ms, the step by which the play helpers move the clock, so
    // each step brings one new frame.
    script.fps = 10;
    return script;
}

// The longest road: automatic capture, review, crop, save and arrival, then the finished PDF
// judged by tools that share no code with the app.
TEST_F(CameraRoadTest, AGlidingPageIsShotByItselfReviewedCroppedAndSavedIntoTheLibrary)
{
    if (!quillo::test::haveTool("qpdf") || !quillo::test::haveTool("pdfimages") || !quillo::test::haveTool("pdftoppm") ||
        !quillo::test::haveTool("compare"))
        GTEST_SKIP() << "needs qpdf, poppler-utils and ImageMagick";
    makeCamera(roadScript());
    ASSERT_TRUE(show(CaptureMode::scan));
    auto& s = *screen;
    // Starting up takes frames and queue work, so the owner and the stability setting are read
    // only once the camera is running.
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == RoadStatusKind::running; }));
    EXPECT_EQ(controller->owner(), s.screenID());
    EXPECT_EQ(controller->stability().framesRequired(), 7);

    // The page glides in, holds, and auto-capture takes it once it is steady.
    ASSERT_TRUE(playUntil([&] { return s.session().pageCount() == 1 && !s.shooting().isShooting(); }));
    // Exactly one automatic shot: a page that goes on lying still must not be taken again.
    EXPECT_EQ(controller->autoCaptureTick(), 1);
    // A new virtual clock gives the starting time, so the difference is the virtual time played so
    // far.
    EXPECT_GE(clock.now() - concurrency::VirtualClock().now(), 2500ms) << "not before the page held still";
    // The page is in the session before its thumbnail is ready; that is prepared off the virtual
    // clock, hence the other wait.
    ASSERT_TRUE(settleUntil([&] { return s.session().page(0)->thumbnail() != nullptr; }));

    tap("finish");
    ASSERT_TRUE(settleUntil([&] { return s.covers().showsReview(); }));
    EXPECT_EQ(controller->status().kind, RoadStatusKind::idle) << "the review covers the camera";
    // Hides the fixture's router of the same name, which is why the tool router is reached through
    // this-> further down.
    auto* router = qobject_cast<CaptureReviewRouter*>(s.covers().reviewObject());
    ASSERT_TRUE(router);
    ASSERT_TRUE(settleUntil([&] { return router->review() != nullptr; }));
    auto* review = router->review();

    // The crop screen takes the page's outline as it stands.
    review->cropCurrent();
    ASSERT_TRUE(settleUntil([&] { return review->crop() != nullptr; }));
    // Waits for the corners to be ready before applying; applying earlier would have no outline to
    // work with.
    test::runOnMain(review->crop()->prepareCorners());
    review->crop()->applyLater();
    // The crop screen is gone once the change is applied, so its pointer is fetched anew each time
    // and never kept. The session must also be idle, or saving could meet a page still being
    // rewritten.
    ASSERT_TRUE(settleUntil([&] { return review->crop() == nullptr && !s.session().isWorking(); }));

    review->save();
    ASSERT_TRUE(settleUntil([&] { return !arrivals.empty(); }));
    // Copied out before the arrival closes, because the file is examined after the camera screen
    // has been dismissed.
    const auto document = arrivals.front();
    closeArrival();
    ASSERT_TRUE(settleUntil([&] { return dismissed; }));
    EXPECT_FALSE(s.covers().showsReview());
    // Dismissal also clears the mode that show had set on the tool router.
    EXPECT_FALSE(this->router->cameraMode());
    EXPECT_EQ(controller->status().kind, RoadStatusKind::idle);

    // The library lists it, and outside tools read it as one JPEG page.
    const auto listed = test::runOnMain(engines().store.allDocuments());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().relativePath, document.relativePath);
    const fs::path pdf = engines().files.documentsURL() / document.relativePath;
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", pdf.string()}).exitCode, 0);
    const auto images = quillo::test::runTool({"pdfimages", "-list", pdf.string()}).output;
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;  // two header lines and one image
    // The spaces around the word make it match the encoding column alone.
    EXPECT_NE(images.find(" jpeg "), std::string::npos) << images;

    // Its page matches the synthetic page laid flat by ImageMagick from the
    // corners the script put it at.
    std::string failure;
    // Normalised cross-correlation is 1 for identical pictures. The limit of 0.8 leaves room for
    // JPEG loss and resampling, and failure carries the helper's explanation into the message.
    const double score = test::flatPageNCC(*device, 10, 1280, 960, pdf, home(), failure);
    EXPECT_GE(score, 0.8) << "normalised cross-correlation " << score << failure;
}

// Three screens lie over one another with buttons at the same places, so one click could reach
// several. Each tap is followed by checks that the screens below did not react.
TEST_F(CameraRoadTest, ATapOnACoverIsTakenByTheTopScreenOnly)
{
    makeCamera(roadScript());
    ASSERT_TRUE(show(CaptureMode::scan));
    auto& s = *screen;
    ASSERT_TRUE(playUntil([&] { return s.session().pageCount() == 1 && !s.shooting().isShooting(); }));
    ASSERT_TRUE(settleUntil([&] { return s.session().page(0)->thumbnail() != nullptr; }));
    tap("finish");
    ASSERT_TRUE(settleUntil([&] { return s.covers().showsReview(); }));
    auto* router = qobject_cast<CaptureReviewRouter*>(s.covers().reviewObject());
    ASSERT_TRUE(router);
    ASSERT_TRUE(settleUntil([&] { return router->review() != nullptr; }));
    auto* review = router->review();
    // A copy of the page's bytes, compared later to tell an untouched page from a rewritten one.
    const Bytes before = s.session().page(0)->sourceData();

    // The crop screen over the review over the camera: its Cancel lies over
    // the review's back button and the camera's close button.
    review->cropCurrent();
    // Waits for the four corners and for the button to be on screen, since the tap needs a visible
    // item.
    ASSERT_TRUE(settleUntil([&] {
        return review->crop() && review->crop()->corners().size() == 4
            && design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("cancelButton"));
    }));
    tap("cancelButton");
    ASSERT_TRUE(settleUntil([&] { return review->crop() == nullptr && !s.session().isWorking(); }));
    EXPECT_TRUE(s.covers().showsReview()) << "the review went back too";
    EXPECT_FALSE(dismissed) << "the camera closed too";
    // Cancelling leaves the bytes exactly as they were.
    EXPECT_EQ(s.session().page(0)->sourceData(), before);

    // Its Done lies over the review's Save and the camera's settings button.
    review->cropCurrent();
    ASSERT_TRUE(settleUntil([&] { return review->crop() && review->crop()->corners().size() == 4; }));
    // In an area of 100 × 100 the point (50, 50) is half way down, so about the upper half of the
    // outline is given up. So large a change is sure to alter the page's bytes, which is checked
    // after the tap on Done.
    review->crop()->dragEdge(0, QPointF(50, 50), QSizeF(100, 100));  // the top edge to the middle
    review->crop()->endDrag();
    tap("doneButton");
    ASSERT_TRUE(settleUntil([&] { return review->crop() == nullptr && !s.session().isWorking(); }));
    EXPECT_TRUE(arrivals.empty()) << "the tap saved the capture too";
    // Had the tap gone through to Save, the review would have an outcome by now.
    EXPECT_EQ(review->outcome().kind, CaptureOutcome::Kind::none);
    EXPECT_FALSE(s.settings().showsQualityPicker()) << "the tap opened the camera's settings too";
    EXPECT_NE(s.session().page(0)->sourceData(), before) << "the page takes the new outline";

    // The review's own Save, over the camera's settings button, saves only.
    tap("saveButton");
    ASSERT_TRUE(settleUntil([&] { return !arrivals.empty(); }));
    EXPECT_FALSE(s.settings().showsQualityPicker());
}

TEST_F(CameraRoadTest, AFailedStartShowsItsMessageInPlaceOfTheStage)
{
    auto script = roadScript();
    // The device refuses its input, so the session fails during the start rather than later.
    script.refuseInput = true;
    makeCamera(script);
    ASSERT_TRUE(show(CaptureMode::scan));
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == RoadStatusKind::failed; }));
    // The status changes in the controller first; one more round lets the QML replace the stage
    // with the panel.
    settle();
    auto* panel = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("cameraStatusPanel"));
    ASSERT_TRUE(panel);
    // The comparison after this would also hold for two empty strings, so the message is first
    // shown to have content.
    EXPECT_FALSE(controller->status().message.empty());
    EXPECT_EQ(screen->statusMessage().toStdString(), controller->status().message);
    // With no camera there is nothing to shoot, so the shutter has to be gone and not merely
    // covered.
    EXPECT_FALSE(design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("shutter")));
}

TEST_F(CameraRoadTest, BothSidesOfACardAreShotReviewedAndSavedAsAnA4Sheet)
{
    if (!quillo::test::haveTool("qpdf") || !quillo::test::haveTool("pdfimages") || !quillo::test::haveTool("pdfinfo"))
        GTEST_SKIP() << "needs qpdf and poppler-utils";
    auto script = roadScript();
    script.subject = cameradevice::SyntheticSubject::card;
    makeCamera(script);
    ASSERT_TRUE(show(CaptureMode::idCard));
    auto& s = *screen;
    // The shutter is pressed by hand here, so the camera has to be running before the first tap.
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == RoadStatusKind::running; }));
    tap("railOption1");  // Both sides
    settle();
    EXPECT_EQ(s.shooting().cardSides(), 2);

    tap("shutter");
    // Waits for the count and for the shot to finish; a second tap while the first shot is still
    // in progress might not count.
    ASSERT_TRUE(settleUntil([&] { return s.shooting().capturedSideCount() == 1 && !s.shooting().isShooting(); }));
    // With two sides chosen the review opens after the second shot, not after the first.
    EXPECT_FALSE(s.covers().showsCardReview()) << "the back is still to come";
    tap("shutter");
    ASSERT_TRUE(settleUntil([&] { return s.covers().showsCardReview() && !s.shooting().isShooting(); }));
    auto* card = qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject());
    ASSERT_TRUE(card);
    test::runOnMain(card->save());
    ASSERT_TRUE(settleUntil([&] { return !arrivals.empty(); }));

    const fs::path pdf = engines().files.documentsURL() / arrivals.front().relativePath;
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", pdf.string()}).exitCode, 0);
    const auto info = quillo::test::runTool({"pdfinfo", pdf.string()}).output;
    EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
    // Two cards, each drawn 85.6 × 54 mm: pixels ÷ ppi × 25.4.
    const auto listed = quillo::test::runTool({"pdfimages", "-list", pdf.string()}).output;
    std::istringstream lines(listed);
    std::string line;
    int cards = 0;
    // The four groups are width and height in pixels, then horizontal and vertical ppi. A row has
    // to begin with two numbers, so the two header lines do not match and are passed over.
    std::regex row(R"(^\s*\d+\s+\d+\s+\w+\s+(\d+)\s+(\d+)\s+\w+\s+\d+\s+\d+\s+\w+\s+\w+\s+\d+\s+\d+\s+(\d+)\s+(\d+))");
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, row))
            continue;
        // For example, 1011 pixels at 300 ppi are 1011 / 300 × 25.4 ≈ 85.6 mm.
        const double w = std::stod(m[1]) / std::stod(m[3]) * 25.4, h = std::stod(m[2]) / std::stod(m[4]) * 25.4;
        // The longer side is compared with the longer, so a card stored upright passes too. The
        // tolerance covers the ppi being listed as a whole number: half a unit at 300 ppi shifts
        // 85.6 mm by about 0.14.
        EXPECT_NEAR(std::max(w, h), 85.6, 0.3) << line;
        EXPECT_NEAR(std::min(w, h), 54, 0.3) << line;
        ++cards;
    }
    // Without this count a listing that matched no row would pass unnoticed.
    EXPECT_EQ(cards, 2) << listed;
}

// Walks through the modes in one running screen, so each change also has to clear away the
// previous mode's guides. The warnings are judged in TearDown, where a faulty binding in any of
// these layouts fails the test.
TEST_F(CameraRoadTest, EachModeShowsItsGuidesAndRowsWithoutWarnings)
{
    makeCamera(roadScript());
    ASSERT_TRUE(show(CaptureMode::scan));
    auto& s = *screen;
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == RoadStatusKind::running; }));
    // Looks for a visible item by its object name, so an item that exists but is hidden counts as
    // not shown.
    const auto shown = [&](const char* name) {
        return design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QString::fromLatin1(name)) != nullptr;
    };
    EXPECT_TRUE(shown("pdfChip"));
    EXPECT_TRUE(shown("batchToggle"));
    s.selectJobNamed("idPhoto");
    settle();
    EXPECT_TRUE(shown("portraitSilhouette"));
    EXPECT_FALSE(shown("pdfChip")) << "the ID photo's row is empty";
    s.selectJobNamed("book");
    settle();
    EXPECT_TRUE(shown("bookSplitLine"));
    EXPECT_TRUE(shown("bookOrderButton"));
    tap("bookOrderButton");
    settle();
    // The button is tapped once, so the order has turned from its initial state.
    EXPECT_TRUE(s.session().bookRightToLeft());
    s.selectJobNamed("timestamp");
    settle();
    EXPECT_TRUE(shown("liveTimestamp"));
    s.selectJobNamed("idCard");
    settle();
    EXPECT_TRUE(shown("cardTemplateRail"));
    EXPECT_TRUE(shown("cardHint"));
    tap("template_passport");
    settle();
    EXPECT_EQ(s.session().cardTemplate(), capture::CardTemplate::passport);
    EXPECT_TRUE(shown("cardSizeChip"));
    s.selectJobNamed("megaScan");
    settle();
    EXPECT_TRUE(shown("panHint"));
    EXPECT_TRUE(shown("megaScanControls"));
    // The strip controls stand in place of the page row, not beside it.
    EXPECT_FALSE(shown("pageRow"));
    tap("captureStrip");
    // A strip is stored as a page of the session, so the ordinary page count tells when it has
    // arrived.
    ASSERT_TRUE(settleUntil([&] { return s.session().pageCount() == 1 && !s.shooting().isShooting(); }));
    EXPECT_TRUE(shown("stripCount"));
    tap("undoStrip");
    settle();
    // Undo takes the strip out of the session again, so the return to scanning starts without
    // pages.
    EXPECT_EQ(s.session().pageCount(), 0);
    s.selectJobNamed("scan");
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == RoadStatusKind::running; }));
    // The stops are hidden up to a maximum zoom of 1.2, so a device with no more reach than that
    // passes without them.
    EXPECT_TRUE(shown("zoomStops") || controller->maximumZoom() <= 1.2);
}

TEST_F(CameraRoadTest, EveryModeIsChosenFromTheStripBySwipingAndTappingAndStaysInTheMiddle)
{
    makeCamera(roadScript());
    ASSERT_TRUE(show(CaptureMode::scan));
    auto& s = *screen;
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == RoadStatusKind::running; }));
    auto* top = qobject_cast<QQuickItem*>(root.get());
    // Where a mode's title stands across the strip shown now, from the strip's middle.
    const auto offCentre = [&](const QString& id, QQuickItem** strip = nullptr) -> std::optional<double> {
        // Looked up on each call, because a change of mode may put another strip in the place of
        // the one found before.
        auto* shown = design::test::findVisibleItem(top, QStringLiteral("modeStrip"));
        if (!shown)
            return std::nullopt;
        if (strip)
            *strip = shown;
        auto* title = design::test::findVisibleItem(shown, "mode-" + id);
        if (!title)
            return std::nullopt;
        // Positive to the right: a title centred at 300 in a strip 390 wide gives 300 − 195 = 105.
        // Empty when the strip or the title is not visible.
        return shown->mapFromItem(title, QPointF(title->width() / 2, 0)).x() - shown->width() / 2;
    };
    std::vector<QString> ids;
    for (const auto& job : s.strip())
        ids.push_back(job.toMap().value(QStringLiteral("id")).toString());
    // Also guards the copy below, which starts at the second element.
    ASSERT_GE(ids.size(), 10u);
    // The first mode stands in the middle from the start.
    const QDeadlineTimer opening(2s);
    while (!opening.hasExpired() && !(offCentre(ids.front()) && std::abs(*offCentre(ids.front())) < 2)) {
        QTest::qWait(20);
        settle();
    }
    ASSERT_TRUE(offCentre(ids.front()));
    EXPECT_LT(std::abs(*offCentre(ids.front())), 2) << "the first mode at " << *offCentre(ids.front());
    // Every mode in strip order, then back to the first.
    std::vector<QString> order(ids.begin() + 1, ids.end());
    // Ending with the first mode makes the strip travel all the way back from its far end.
    order.push_back(ids.front());
    for (const QString& id : order) {
        SCOPED_TRACE(id.toStdString());
        // Swiped towards the title until it is well inside the strip.
        for (int swipe = 0; swipe < 12; ++swipe) {
            // At most twelve swipes, so a strip that does not scroll ends in a failed tap instead
            // of an endless loop.
            QQuickItem* strip = nullptr;
            const auto at = offCentre(id, &strip);
            ASSERT_TRUE(at && strip) << "no strip or no title";
            // Tappable means at least 40 points inside the edge: in a strip 390 wide, less than
            // 155 from the middle.
            if (std::abs(*at) < strip->width() / 2 - 40)
                break;
            const QPointF middle = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2));
            // The content follows the finger, so a title on the right is fetched by dragging to
            // the left.
            const double by = *at > 0 ? -120 : 120;
            QTest::mousePress(window.get(), Qt::LeftButton, {}, middle.toPoint());
            for (int i = 1; i <= 12; ++i)
                QTest::mouseMove(window.get(), (middle + QPointF(by * i / 12, 0)).toPoint());
            QTest::mouseRelease(window.get(), Qt::LeftButton, {}, (middle + QPointF(by, 0)).toPoint());
            // The scrolling runs on the system clock, so real time has to pass; a position read
            // while it still moves would be out of date for the tap.
            QTest::qWait(400);  // the flick comes to rest
            settle();
        }
        QQuickItem* strip = nullptr;
        ASSERT_TRUE(offCentre(id, &strip));
        auto* title = design::test::findVisibleItem(strip, "mode-" + id);
        ASSERT_TRUE(title);
        const QPointF centre = title->mapToScene(QPointF(title->width() / 2, title->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
        // The choice is awaited before the position is judged, since the title glides only once
        // its mode is chosen.
        ASSERT_TRUE(settleUntil([&] { return s.jobID() == id; })) << "the tap chose " << s.jobID().toStdString();
        // The chosen title glides into the middle and stays there.
        const QDeadlineTimer glide(2s);
        while (!glide.hasExpired() && !(offCentre(id) && std::abs(*offCentre(id)) < 2)) {
            QTest::qWait(20);
            settle();
        }
        ASSERT_TRUE(offCentre(id));
        EXPECT_LT(std::abs(*offCentre(id)), 2) << "left at " << *offCentre(id);
        // Half a second more shows that nothing, such as a late layout, pulls the title away after
        // it has arrived.
        QTest::qWait(500);
        settle();
        ASSERT_TRUE(offCentre(id));
        EXPECT_LT(std::abs(*offCentre(id)), 2) << "moved away to " << *offCentre(id);
    }
}

TEST_F(CameraRoadTest, TheLiveScannersFramesAreTheViewfindersPictureAndTheCameraGetsThemBack)
{
    makeCamera(roadScript());
    ASSERT_TRUE(show(CaptureMode::scan));
    auto& s = *screen;
    // Running alone is not enough: an outline proves that frames reach detection, which is the
    // very thing that must recover after the scanner.
    const auto finding = [&] { return controller->status().kind == RoadStatusKind::running && controller->detectedQuad(); };
    ASSERT_TRUE(playUntil(finding));
    // The opening reveal has grown over the whole picture.
    ASSERT_TRUE(settleUntil([&] { return s.viewfinder().reveal() == 1; }));
    // The model's value reaches 1 before the drawing has caught up, so the window gets real time
    // to finish it.
    QTest::qWait(700);
    auto* preview = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("preview"));
    ASSERT_TRUE(preview);
    // How bright the middle of the viewfinder is, as the window draws it.
    const auto middleShade = [&] {
        const QImage shot = window->grabWindow();
        const QPointF centre = preview->mapToScene(QPointF(preview->width() / 2, preview->height() / 2));
        // The grab is in device pixels and the item in window units: at a ratio of 2 the point
        // (100, 200) is the pixel (200, 400).
        const double ratio = shot.devicePixelRatio();
        return qGray(shot.pixel(static_cast<int>(centre.x() * ratio), static_cast<int>(centre.y() * ratio)));
    };
    // The stage is black where no picture is drawn.
    const int underTheCamera = middleShade();
    // The limit equals the tolerance used below. With a shade above 30, a black stage at 0 differs
    // by more than 30 and cannot pass the later comparison.
    EXPECT_GT(underTheCamera, 30) << "the scene under the shared camera";

    for (const CaptureMode mode : {CaptureMode::qrCode, CaptureMode::translate}) {
        SCOPED_TRACE(std::string(capture::rawValue(mode)));
        s.selectJob(capture::CameraJob::of(mode));
        // Wants both the ready flag and a named scanner before the shared camera's state is
        // judged.
        ASSERT_TRUE(settleUntil([&] { return s.liveScannerReady() && !s.live().scannerKind().empty(); }));
        EXPECT_EQ(controller->status().kind, RoadStatusKind::idle) << "the shared camera stood down for the scanner";
        // The old outline is cleared, so the one awaited at the end of the round must come from
        // new frames.
        EXPECT_FALSE(controller->detectedQuad());
        // Counted from here, so frames the shared camera drew earlier do not pass for the
        // scanner's.
        const int before = controller->previewFrame();
        ASSERT_TRUE(playLiveUntil([&] { return controller->previewFrame() >= before + 5; }))
            << "the scanner's frames reach the preview: " << controller->previewFrame() - before;
        settle();
        EXPECT_TRUE(preview->isVisible());
        EXPECT_NEAR(middleShade(), underTheCamera, 30) << "the camera's picture, not a black stage";

        // Back to scanning: the shared camera reads the frames again and finds the page anew.
        s.selectJob(capture::CameraJob::of(CaptureMode::scan));
        // Each round ends as it began, with an outline found, so the second mode starts from the
        // same state as the first.
        ASSERT_TRUE(playUntil(finding)) << "no outline after the scanner gave the device back";
        EXPECT_EQ(s.live().scannerKind(), "");
    }
}

TEST_F(CameraRoadTest, TheLiveTargetSheetOpensOnOneTapAndARowChosenClosesIt)
{
    makeCamera(roadScript());
    ASSERT_TRUE(show(CaptureMode::translate));
    auto& s = *screen;
    ASSERT_TRUE(settleUntil([&] { return s.liveScannerReady(); }));
    tap("targetButton");
    ASSERT_TRUE(settleUntil([&] { return s.live().showsLanguages(); }));
    // A row of another language than the target, as the sheet lists them.
    QQuickItem* row = nullptr;
    // Filled by the search below together with the row, to be compared with the target after the
    // tap.
    QString code;
    // The rows may appear some time after the sheet opens, so the search is repeated until one
    // turns up.
    ASSERT_TRUE(settleUntil([&] {
        for (auto* item : design::test::itemsBelow(*qobject_cast<QQuickItem*>(root.get()))) {
            const QVariantMap data = item->property("modelData").toMap();
            // An item without modelData yields an empty map and fails the contains check. The test
            // for a button keeps out labels and containers that carry the same row data.
            if (item->isVisible() && item->inherits("QQuickAbstractButton") && data.contains(QStringLiteral("isTarget"))
                && !data.value(QStringLiteral("isTarget")).toBool()) {
                row = item;
                code = data.value(QStringLiteral("code")).toString();
                return true;
            }
        }
        return false;
    })) << "the sheet lists no other language";
    const QPoint centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(settleUntil([&] { return !s.live().showsLanguages(); })) << "the sheet stayed open";
    // Closing is not enough: the chosen language must also have become the target.
    EXPECT_EQ(s.live().translation().targetCode(), code);
}

// The cases run one after another on the same stamp, each starting where the one before left it.
// The move up by 80 comes before the move down by 30, so the stamp ends higher than it began.
TEST_F(CameraRoadTest, TheTimestampFollowsADragOfTenPointsOrMoreAndDropsWithTheSettingsHaptic)
{
    makeCamera(roadScript());
    ASSERT_TRUE(show(CaptureMode::timestamp));
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == RoadStatusKind::running; }));
    // The loader of the stamp's layer, then the stamp in the layer.
    auto* loader = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("liveTimestamp"));
    ASSERT_TRUE(loader);
    // Loader and stamp carry the same object name, so a second search from the root would find the
    // loader again. Its item is the layer, and the search inside that finds the stamp.
    auto* area = qvariant_cast<QQuickItem*>(loader->property("item"));
    ASSERT_TRUE(area);
    auto* stamp = design::test::findVisibleItem(area, QStringLiteral("liveTimestamp"));
    ASSERT_TRUE(stamp);
    // The stored position is a fraction of this area, so these sizes turn pixels into fractions
    // and back.
    const double w = area->width(), h = area->height();
    // The expectations below divide by the width, so it must not be zero.
    ASSERT_GT(w, 0);
    auto* zoom = design::test::findVisibleItem(qobject_cast<QQuickItem*>(root.get()), QStringLiteral("zoomStops"));
    ASSERT_TRUE(zoom);
    const auto sceneBox = [](const QQuickItem* item) {
        return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
    };
    EXPECT_FALSE(sceneBox(zoom).intersects(sceneBox(stamp))) << "the zoom capsule stands clear of the stamp";
    struct Case {
        const char* name;
        std::optional<bool> haptics;  // the setting; none: absent
        double dx, dy;
        bool moves;
    };
    const Case cases[] = {
        {"a movement under 10 points starts no drag", std::nullopt, 6, 0, false},
        {"haptics off: a silent drop", false, 60, -80, true},
        {"setting absent: the selection haptic", std::nullopt, -40, 30, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read at the drop, so it is set before the drag. An absent value is a case of its own and
        // counts as haptics on.
        test::setHaptics(*defaults, c.haptics);
        const QPointF before = screen->session().timestampPosition();
        // Drops what earlier cases left, so the comparison below sees this drag alone.
        haptics.clear();
        drag(stamp, c.dx, c.dy);
        const QPointF after = screen->session().timestampPosition();
        if (!c.moves) {
            EXPECT_EQ(after, before);
            // A press and release that never became a drag must not give feedback either.
            EXPECT_TRUE(haptics.empty());
            continue;
        }
        // The drop is the whole movement, the threshold's part included, within a pixel.
        EXPECT_NEAR(after.x(), before.x() + c.dx / w, 1.5 / w);
        // In an area 400 high, a drag of −80 is −0.2. The allowance of 1.5 pixels covers the
        // rounding of the press and of the release to whole pixels.
        EXPECT_NEAR(after.y(), before.y() + c.dy / h, 1.5 / h);
        EXPECT_EQ(haptics, c.haptics.value_or(true) ? std::vector<Haptic>{Haptic::selection} : std::vector<Haptic>{});
        const QPointF centre = stamp->mapToItem(area, QPointF(stamp->width() / 2, stamp->height() / 2));
        // The stored place is the stamp's centre, so the drawn centre is compared with it; this
        // catches a model that moves while the item does not.
        EXPECT_NEAR(centre.x(), after.x() * w, 1) << "the stamp stands where it was dropped";
        EXPECT_NEAR(centre.y(), after.y() * h, 1);
        EXPECT_FALSE(sceneBox(zoom).intersects(sceneBox(stamp))) << "and the capsule clear of it where it rests";
    }
}

}  // namespace
}  // namespace quillo::camera
