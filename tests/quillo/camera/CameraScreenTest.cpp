/*
 * Drives a camera screen through its modes, shots, imports, hand-offs and live scanners, and
 * checks what it asks of the camera and what it shows. The screen gets a fake camera, a settings
 * file in the test's home and a clock that moves when a test advances it. Calls go from the screen
 * into the fake, which records them, and its signals go back to the screen. Work the screen starts
 * is queued on the main executor, so a test settles the queue or advances the clock before it
 * looks at results. The geometry tests need none of this and call the layout functions with plain
 * numbers.
 */
#include "quillo/camera/CameraScreenModel.h"

#include "quillo/camera/CameraStage.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CardSheetReviewModel.h"
#include "quillo/navigation/ToolRouter.h"

#include "quillo/translate/LiveTranslation.h"
#include "quillo/translate/TranslationCatalogue.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/translation/ApertiumEngine.h"
#include "tests/platform/vision/fixtures/TextImages.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/imaging/Image.h"
#include "platform/vision/QRCodeImage.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/capture/PDFImageListing.h"
#include "tests/support/Tools.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace quillo::camera {
namespace {

using namespace std::chrono_literals;
using cameradevice::CameraAccess;
using cameradevice::CameraChoice;
using cameradevice::CameraDevice;
using cameradevice::makeCamera;
using capture::CameraJob;
using capture::CameraStatus;
using capture::CaptureMode;
using capture::CardTemplate;
using capture::DetectedQuad;
using capture::ScanFilter;
using foundation::Uuid;
using test::runMainUntil;
using test::runOnMain;
using StatusKind = CameraStatus::Kind;
using Shutter = CameraShooting::Shutter;
using Trailing = CameraScreenModel::Trailing;
namespace fs = std::filesystem;

// A camera that records what the screen asks of it and keeps the owner rule
// of the shared controller. Starts and shots may be held until a test lets
// them go, to see what the screen does meanwhile.
class FakeCamera final : public ScreenCamera {
public:
    explicit FakeCamera(concurrency::Clock& clock) : m_clock(clock) { }

    QObject* viewObject() override { return nullptr; }
    CameraStatus status() const override { return m_status; }
    concurrency::Task<void> start(Uuid owner) override
    {
        // The call and the owner are recorded before the wait, so a test sees that a start was
        // asked for while the status is still the old one. A stop made during the wait does not
        // cancel the start: the status still changes when the sleep ends, and the screen has to
        // stop the camera once more.
        calls.push_back("start");
        m_owner = owner;
        if (startDelay > 0ms)
            co_await m_clock.sleep(startDelay);
        // startsTo is read after the sleep, so a value set while the start is held counts. Setting
        // it to denied or failed beforehand makes the start end in that state, without an
        // exception.
        setStatus(startsTo);
    }
    void stop(Uuid owner) override
    {
        // A foreign token returns before anything is recorded, so a refused stop leaves no trace
        // in calls. While no start has named an owner, whoever asks may stop. The owner is kept
        // after a stop, and the same screen can therefore stop again.
        if (m_owner && *m_owner != owner)
            return;
        calls.push_back("stop");
        setStatus(CameraStatus::of(StatusKind::idle));
    }
    concurrency::Task<void> standDown(Uuid owner) override
    {
        // Same rule as in stop. The body has no wait in it, so once the task runs the status is
        // idle when it ends. The owner stays set, which lets tests compare the token before and
        // after a live scanner has used the device.
        if (m_owner && *m_owner != owner)
            co_return;
        calls.push_back("standDown");
        setStatus(CameraStatus::of(StatusKind::idle));
    }
    concurrency::Task<Bytes> capture() override
    {
        // Counted before the status check, so a shot refused because the camera is not running
        // counts too. A test that finds shots unchanged therefore knows that the screen did not
        // ask at all.
        ++shots;
        // The status is checked once, before the delay. A camera stopped while the shot is held
        // still delivers its photo.
        if (m_status.kind != StatusKind::running)
            throw capture::CaptureFailure(capture::CaptureError::notRunning);
        if (shotDelay > 0ms)
            co_await m_clock.sleep(shotDelay);
        // The photo is copied at the end of the shot. A test that swaps the photo between two
        // shots gets the new bytes from the second one.
        co_return photo;
    }
    void rearmAutoCapture() override { calls.push_back("rearm"); }
    void resetStability() override { calls.push_back("resetStability"); }
    concurrency::Task<void> useFrontCamera(bool front) override
    {
        m_front = front;
        co_return;
    }
    bool usesFrontCamera() const override { return m_front; }
    void setUltraWide(bool preferred) override { ultraWide = preferred; }
    bool isDetectionEnabled() const override { return detection; }
    void setDetectionEnabled(bool enabled) override { detection = enabled; }
    std::optional<double> expectedQuadAspect() const override { return aspect; }
    void setExpectedQuadAspect(std::optional<double> a) override { aspect = a; }
    bool isAutoCaptureEnabled() const override { return autoCapture; }
    void setAutoCaptureEnabled(bool enabled) override { autoCapture = enabled; }
    bool isTorchAvailable() const override { return torchAvailable; }
    bool isTorchOn() const override { return torch; }
    void setTorchOn(bool on) override { torch = on; }
    capture::CameraQuality quality() const override { return m_quality; }
    void setQuality(capture::CameraQuality q) override { m_quality = q; }
    capture::SizeF sensorDimensions() const override { return {4032, 3024}; }
    std::optional<DetectedQuad> detectedQuad() const override { return m_quad; }
    double zoom() const override { return m_zoom; }
    double maximumZoom() const override { return maxZoom; }
    void setZoom(double factor) override
    {
        // The factor is stored as it comes, without a clamp to maxZoom. When a test reads back a
        // limited zoom, the limit was applied by the screen. The signal goes out even if the value
        // is the same as before.
        m_zoom = factor;
        emit settingsChanged();
    }
    CameraDevice* device() override { return liveDevice; }
    const CameraAccess& access() const override { return m_access; }
    void setAccess(cameradevice::CameraAuthorization status) { m_access.setStatus(status); }
    // Counts the frames a live scanner hands to the preview.
    std::function<void(const cameradevice::PixelBuffer&)> previewSink() override
    {
        // The sink holds its own share of the counter and no pointer to the camera, so a scanner
        // may keep calling it after the camera is gone. The counter is atomic, so frames may be
        // counted on one thread while a test reads the number on another.
        return [shown = shownFrames](const cameradevice::PixelBuffer& frame) {
            if (!frame.isEmpty())
                ++*shown;
        };
    }

    void tick() { emit autoCaptureTickChanged(); }
    // A new outline from the detector; what the screen starts on it runs.
    void see(std::optional<DetectedQuad> quad)
    {
        // The outline is stored before the signal, since a receiver asks detectedQuad() for the
        // new value. The executor then runs without moving the clock, so work that waits for a
        // delay, such as clearing a lost card outline, is still pending on return.
        m_quad = quad;
        emit detectedQuadChanged();
        concurrency::MainExecutor::shared().runUntilIdle();
    }
    void takeOver(Uuid owner) { m_owner = owner; }
    const std::optional<Uuid>& owner() const { return m_owner; }
    int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    // The calls in the order they came: start, stop, standDown, rearm and resetStability. Setters
    // such as the torch or the zoom are not listed. Tests clear the list to look at one step
    // alone, and one test adds its own "ready" entry to see where that falls among the others.
    std::vector<std::string> calls;
    CameraStatus startsTo = CameraStatus::of(StatusKind::running);
    // Both delays run on the clock given to the constructor. With zero there is no sleep at all,
    // so a start or shot ends as soon as its task is run.
    std::chrono::milliseconds startDelay{0};
    std::chrono::milliseconds shotDelay{0};
    Bytes photo;
    // Attempts, not photos: capture() raises it before it can fail.
    int shots = 0;
    bool ultraWide = true;
    bool detection = true;
    std::optional<double> aspect;
    bool autoCapture = true;
    bool torchAvailable = true;
    bool torch = false;
    double maxZoom = 6;
    CameraDevice* liveDevice = nullptr;
    std::shared_ptr<std::atomic<int>> shownFrames = std::make_shared<std::atomic<int>>(0);

private:
    void setStatus(CameraStatus s)
    {
        // An unchanged status sends no signal, so a second stop of an idle camera is recorded in
        // calls but does not wake the screen.
        if (m_status == s)
            return;
        m_status = s;
        emit statusChanged();
    }

    concurrency::Clock& m_clock;
    CameraStatus m_status = CameraStatus::of(StatusKind::idle);
    std::optional<Uuid> m_owner;
    bool m_front = false;
    capture::CameraQuality m_quality = capture::CameraQuality::hd;
    std::optional<DetectedQuad> m_quad;
    double m_zoom = 1;
    CameraAccess m_access;
};

// The corners are fractions of the picture, going round from one corner to the next: 0.8 of the
// width and 0.4 of the height. The same value serves as the outline seen in the viewfinder and as
// the card found in a photo.
const DetectedQuad kCard{{0.1, 0.3}, {0.9, 0.3}, {0.9, 0.7}, {0.1, 0.7}, 0.9f};

class CameraScreenTest : public test::CaptureScreenTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because home() and the clock come from it. The settings file
        // lies in that home, so a choice stored by one test does not reach the user's own
        // settings.
        CaptureScreenTest::SetUp();
        defaults = std::make_unique<foundation::UserDefaults>(home() / "defaults.json");
        camera = std::make_unique<FakeCamera>(clock);
        camera->photo = test::deskPhoto(true);
    }
    void TearDown() override
    {
        // The screen refers to the camera, the settings, the clock and the router, so it goes
        // first. The executor then runs what the screen had queued, before the base fixture takes
        // away what that work may still use.
        screen.reset();
        concurrency::MainExecutor::shared().runUntilIdle();
        CaptureScreenTest::TearDown();
    }

    CameraScreenModel& make(CaptureMode mode, bool withRouter = false, bool withOnClose = false,
                            translate::TranslationCatalogue* catalogue = nullptr)
    {
        // A router made once stays for the rest of the test, and another() hands it to each screen
        // built later, whatever withRouter says then.
        if (withRouter && !router)
            router = std::make_unique<navigation::ToolRouter>();
        std::function<void()> onClose;
        // Both ways out are only recorded: "onClose" here, "dismiss" in the environment. Nothing
        // hides the screen as an app would, so a test has to call setActive(false) or
        // disappeared() itself.
        if (withOnClose)
            onClose = [this] { closes.push_back("onClose"); };
        // The new screen is built before the assignment destroys the old one, so for a moment both
        // listen to the same camera. A test that also replaces the camera must reset the screen
        // first, or the old screen would refer to a destroyed camera.
        screen = another(mode, std::move(onClose), catalogue);
        return *screen;
    }
    // A screen of its own on the same camera, as the Scan tab's screen and a
    // camera opened from a tool are.
    std::unique_ptr<CameraScreenModel> another(CaptureMode mode, std::function<void()> onClose = {},
                                               translate::TranslationCatalogue* catalogue = nullptr)
    {
        // The camera, settings and clock are the fixture's own, so a test can change a setting or
        // the camera's state under a living screen. The detector is taken when the screen is
        // built: setting it later has no effect on that screen.
        CameraScreenModel::Environment env{*camera,
                                           engines().services(detector),
                                           environment(router.get()),
                                           *defaults,
                                           clock,
                                           [this] { closes.push_back("dismiss"); },
                                           {},
                                           catalogue};
        return std::make_unique<CameraScreenModel>(mode, std::move(onClose), std::move(env));
    }
    // Shows the screen active and lets its activation end.
    CameraScreenModel& open(CaptureMode mode, bool withRouter = false)
    {
        auto& s = make(mode, withRouter);
        // The screen appears before it becomes active. With no start delay the camera has its
        // final status on return; with one, the start is still held and the test must advance the
        // clock.
        s.appeared();
        s.setActive(true);
        settle();
        return s;
    }
    // Runs what is queued now and does not wait for time to pass. Work that sleeps on the test's
    // clock needs advance(), and work done on other threads needs runMainUntil.
    static void settle() { concurrency::MainExecutor::shared().runUntilIdle(); }
    void advance(std::chrono::milliseconds by)
    {
        // Moving the clock makes sleeping tasks due, and settling then runs them. Two steps such
        // as 39 ms and 1 ms put a check on either side of a deadline at 40 ms.
        clock.advance(by);
        settle();
    }
    void shootAndWait()
    {
        // Waits for the shot itself and then for what it left in the queue, such as a review
        // taking the camera away. The clock stays still, so a shotDelay above zero would keep this
        // waiting: tests with held shots use shootLater() and advance().
        runOnMain(screen->shooting().shoot());
        settle();
    }
    fs::path writeFile(const std::string& name, const Bytes& bytes)
    {
        const auto path = home() / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // file is complete when the path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    Bytes qrPhoto(const std::string& text)
    {
        return imaging::encodeJPEG(*vision::qrCodeImage(text, 600), 0.95).value();
    }

    // Members are destroyed in reverse order, so the screen goes before the router, the camera and
    // the settings it was given. A new member the screen refers to belongs above it.
    std::unique_ptr<foundation::UserDefaults> defaults;
    std::unique_ptr<FakeCamera> camera;
    std::unique_ptr<navigation::ToolRouter> router;
    std::unique_ptr<CameraScreenModel> screen;
    // Tells which way a screen was left, and how often. Comparing the whole list also catches a
    // second close.
    std::vector<std::string> closes;
    // In place of the engines' detector for the screens made next.
    capture::DocumentDetector* detector = nullptr;

    // After a kept live translation closed the screen: the translate flow
    // opens 0.28 s later on the clock, on the one document "Translate", a
    // sound one-page PDF; its file.
    fs::path translateFlowOpensOnTheKeptDocument()
    {
        EXPECT_FALSE(router->flowKind());
        // The two steps bracket the delay: after 270 ms no flow may be open, and 10 ms later, at
        // 280 ms, it must be.
        advance(270ms);
        EXPECT_FALSE(router->flowKind());
        advance(10ms);
        EXPECT_EQ(router->flowKind(), navigation::ToolFlowKind::translate);
        EXPECT_FALSE(screen->shooting().isProcessingCapture());
        int listed = 0;
        // The comparison adds 1 for a match and 0 otherwise. The whole store is searched, so a
        // second document made by the second keep would show up as 2.
        for (const auto& d : runOnMain(engines().store.allDocuments()))
            listed += d.name == "Translate";
        EXPECT_EQ(listed, 1) << "one document for two keeps";
        // The fatal ASSERT macros need a function that returns void. This one returns a path, so
        // it records the failure and gives back an empty path, which callers check before they
        // open the file.
        if (!router->flowDocument()) {
            ADD_FAILURE() << "the flow has no document";
            return {};
        }
        EXPECT_EQ(router->flowDocument()->name, "Translate");
        EXPECT_TRUE(router->flowDocumentIsMadeForTheFlow()) << "the translation replaces the kept page";
        const auto pdf = engines().files.resolve(router->flowDocument()->relativePath);
        EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", pdf.string()}).exitCode, 0);
        EXPECT_EQ(quillo::test::pageCount(pdf), 1);
        return pdf;
    }
};

// Activation ------------------------------------------------------------------

TEST_F(CameraScreenTest, ActivationSetsTheCameraAndSessionUpForEachMode)
{
    const std::optional<double> none;
    struct Case {
        CaptureMode mode;
        std::optional<double> aspect;
        bool detection;
        bool ultraWide;
        const char* camera;  // the last owner call
        std::optional<ScanFilter> preset;
    };
    const Case cases[] = {
        {CaptureMode::scan, none, true, true, "start", ScanFilter::removeHandwriting},
        {CaptureMode::idCard, 85.6 / 54, true, false, "start", ScanFilter::removeHandwriting},
        {CaptureMode::passport, 0.704, true, false, "start", ScanFilter::removeHandwriting},
        {CaptureMode::book, none, true, true, "start", ScanFilter::removeHandwriting},
        {CaptureMode::whiteboard, none, true, true, "start", std::nullopt},
        {CaptureMode::slides, none, true, true, "start", std::nullopt},
        {CaptureMode::extractText, none, true, true, "start", ScanFilter::removeHandwriting},
        {CaptureMode::idPhoto, 35.0 / 45, false, false, "start", std::nullopt},
        {CaptureMode::timestamp, none, false, true, "start", std::nullopt},
        {CaptureMode::qrCode, none, false, false, "standDown", std::nullopt},
        {CaptureMode::translate, none, false, false, "standDown", std::nullopt},
        {CaptureMode::megaScan, none, false, true, "start", std::nullopt},
    };
    // Both settings are stored before a screen exists, since activation is what reads them. The
    // fake starts with auto-capture on, so finding it off below shows that the stored value
    // reached the camera.
    defaults->set("scan.defaultFilter", "removeHandwriting");
    defaults->set("scan.autoCapture", false);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(capture::rawValue(c.mode)));
        // A camera no other screen holds.
        screen.reset();
        camera = std::make_unique<FakeCamera>(clock);
        // The fake starts with the opposite of what the mode needs, so the expected value can only
        // come from the screen having set it.
        camera->detection = !c.detection;
        auto& s = open(c.mode);
        EXPECT_EQ(s.session().mode(), c.mode);
        EXPECT_EQ(s.job(), CameraJob::of(c.mode));
        EXPECT_EQ(camera->aspect.has_value(), c.aspect.has_value());
        if (c.aspect && camera->aspect) {
            EXPECT_DOUBLE_EQ(*camera->aspect, *c.aspect);
        }
        EXPECT_EQ(camera->detection, c.detection);
        // The modes that switch detection off also clear the detector's stability, once. Modes
        // that detect leave it alone during activation.
        EXPECT_EQ(camera->count("resetStability"), c.detection ? 0 : 1);
        EXPECT_EQ(camera->ultraWide, c.ultraWide);
        EXPECT_FALSE(camera->autoCapture);
        ASSERT_FALSE(camera->calls.empty());
        EXPECT_EQ(camera->calls.back(), c.camera);
        // The expected name is turned into a std::string because comparing two char pointers would
        // compare addresses. The live modes, whose last owner call is standDown, are the ones
        // where the scanner may take the device.
        EXPECT_EQ(s.liveScannerReady(), std::string(c.camera) == "standDown");
        EXPECT_EQ(s.session().presetFilter(), c.preset);
        // Batch is off after activation in all twelve modes, book included. Choosing the book job
        // on an open screen is what turns it on, as the job test below shows.
        EXPECT_EQ(s.session().isBatchEnabled(), false);
    }
}

TEST_F(CameraScreenTest, AnInactiveScreenStopsOnlyAsTheOwner)
{
    auto& s = make(CaptureMode::scan);
    // No start has happened yet, so the camera has no owner and accepts the stop. It is recorded
    // even though the status was already idle.
    s.setActive(false);
    settle();
    EXPECT_EQ(camera->calls, (std::vector<std::string>{"stop"}));

    // Another screen took the camera over: nothing this one does stops it.
    s.setActive(true);
    settle();
    // Only the fake's owner changes; the screen is not told and still takes itself for the running
    // one. Stops it asks for with its old token are dropped by the fake before they are recorded.
    camera->takeOver(Uuid::random());
    camera->calls.clear();
    s.setActive(false);
    settle();
    s.disappeared();
    s.close();
    EXPECT_EQ(camera->count("stop"), 0);
}

TEST_F(CameraScreenTest, ReactivationReturnsToTheInitialModeAndClearsSigning)
{
    auto& s = open(CaptureMode::scan);
    s.selectJob(CameraJob::sign());
    EXPECT_TRUE(s.session().signAfterSave());
    s.selectJob(CameraJob::of(CaptureMode::whiteboard));
    EXPECT_FALSE(s.session().signAfterSave()) << "signing stays with the sign job";
    // Signing is turned on again just before the screen goes inactive. After the whiteboard job it
    // was already off, and the last check would then prove nothing about reactivation.
    s.selectJob(CameraJob::sign());
    s.setActive(false);
    settle();
    s.setActive(true);
    settle();
    EXPECT_EQ(s.job(), CameraJob::of(CaptureMode::scan));
    EXPECT_EQ(s.session().mode(), CaptureMode::scan);
    EXPECT_FALSE(s.session().signAfterSave());
}

TEST_F(CameraScreenTest, TheTimestampPlaceIsAskedForUntilOneIsKnown)
{
    auto& s = open(CaptureMode::timestamp);
    EXPECT_EQ(engines().placeRequests, 1);
    EXPECT_FALSE(s.session().timestampPlace());
    // The place becomes known only after the first lookup has come back empty. The second visit
    // asks again and gets it, which makes two requests. Choosing the timestamp job once more
    // leaves the count at 2, because a known place is kept.
    engines().place = "Lisbon, Portugal";
    s.setActive(false);
    settle();
    s.setActive(true);
    settle();
    EXPECT_EQ(engines().placeRequests, 2) << "a place of nil is looked up again";
    EXPECT_EQ(s.session().timestampPlace(), "Lisbon, Portugal");
    s.selectJob(CameraJob::of(CaptureMode::scan));
    s.selectJob(CameraJob::of(CaptureMode::timestamp));
    settle();
    EXPECT_EQ(engines().placeRequests, 2);
}

TEST_F(CameraScreenTest, CameraLeftOnWhileHiddenIsStoppedAfterItsStart)
{
    // The start now sleeps for 100 ms, so the screen can go away while it is under way.
    camera->startDelay = 100ms;
    auto& s = make(CaptureMode::scan);
    s.appeared();
    s.setActive(true);
    settle();
    s.disappeared();  // the tab went away while the camera started
    // Stops recorded while the start was still held are dropped here. The "stop" expected at the
    // end of the list must therefore come after the start has finished and found the screen
    // hidden.
    camera->calls.clear();
    advance(100ms);
    EXPECT_EQ(camera->status().kind, StatusKind::idle);
    EXPECT_EQ(camera->calls.back(), "stop");

    // A cover closes and opens again before the restart ends.
    s.appeared();
    // The screen is still active from the first part, so it is made inactive first to get a fresh
    // activation and with it a new start.
    s.setActive(false);
    settle();
    s.setActive(true);
    settle();
    advance(100ms);
    ASSERT_EQ(camera->status().kind, StatusKind::running);
    s.covers().finish();
    EXPECT_EQ(camera->status().kind, StatusKind::idle) << "covered: stopped at once";
    s.covers().dismissReview();
    settle();
    // Dismissing the review has begun a restart that is held for 100 ms. Covering the screen again
    // within that time means the start ends with the camera running under a cover, and the screen
    // must stop it.
    s.covers().finish();
    advance(100ms);
    EXPECT_EQ(camera->status().kind, StatusKind::idle) << "the restart found the screen covered again";
    s.covers().dismissReview();
    settle();
    advance(100ms);
    EXPECT_EQ(camera->status().kind, StatusKind::running);
}

TEST_F(CameraScreenTest, TheCameraRunsAgainEachTimeAClosedTabScreenIsChosenAgain)
{
    // The Scan tab keeps its screen: close() hands the tab back, which makes
    // the screen inactive; choosing Scan again makes it active again.
    const auto picture = writeFile("desk.jpg", test::deskPhoto(true));
    // The device plays a picture file and runs on the system clock, while the screens use the
    // test's clock. One device serves all twelve modes, each with a fresh fake camera pointing at
    // it.
    auto device = makeCamera(CameraChoice{CameraChoice::Kind::file, 0, picture}, concurrency::Clock::system());
    const CaptureMode modes[] = {CaptureMode::scan,      CaptureMode::idCard,      CaptureMode::passport,
                                 CaptureMode::book,      CaptureMode::whiteboard,  CaptureMode::slides,
                                 CaptureMode::extractText, CaptureMode::idPhoto,   CaptureMode::timestamp,
                                 CaptureMode::qrCode,    CaptureMode::translate,   CaptureMode::megaScan};
    for (const CaptureMode mode : modes) {
        SCOPED_TRACE(std::string(capture::rawValue(mode)));
        // The old screen goes before the camera it refers to is replaced.
        screen.reset();
        camera = std::make_unique<FakeCamera>(clock);
        camera->liveDevice = device.get();
        auto& s = make(mode, false, true);
        s.appeared();
        const bool live = mode == CaptureMode::qrCode || mode == CaptureMode::translate;
        // In the two live modes the camera stands down and its status stays idle, so a running
        // scanner is the sign of life there. In the other modes it is the camera's status.
        const auto runs = [&] {
            return live ? !s.live().scannerKind().empty() : camera->status().kind == StatusKind::running;
        };
        // The first visit shows that the screen starts. The second and third show that close()
        // leaves nothing behind that blocks a later start or stops it early.
        for (int visit = 1; visit <= 3; ++visit) {
            SCOPED_TRACE("visit " + std::to_string(visit));
            s.setActive(true);
            settle();
            EXPECT_TRUE(runs());
            EXPECT_EQ(camera->calls.back(), live ? "standDown" : "start");
            s.close();
            settle();
            EXPECT_EQ(camera->status().kind, StatusKind::idle);
            EXPECT_EQ(s.live().scannerKind(), "");
            s.setActive(false);
            settle();
        }
        // A restart still to come when the screen closed stays off.
        s.setActive(true);
        settle();
        // Finishing covers the screen and stops the camera, and dismissing the review would
        // normally bring it back. With close() in between, that restart must not happen.
        s.covers().finish();
        s.close();
        s.covers().dismissReview();
        settle();
        EXPECT_FALSE(runs()) << "closed: nothing runs until the screen is chosen again";
        s.setActive(false);
        settle();
    }
    // The device is a local of this test, while the screen is a member that would live on until
    // TearDown. It is destroyed here, and its queued work run, while the device still exists.
    screen.reset();
    settle();
}

TEST_F(CameraScreenTest, TheRevealPlaysOncePerAppearance)
{
    auto& s = make(CaptureMode::scan);
    QSignalSpy reveals(&s.viewfinder(), &CameraViewfinder::revealChanged);
    s.appeared();
    settle();
    // The reveal begins 40 ms after the screen appears: 39 ms is too early and one more is enough.
    // A second appeared() without a disappeared() changes nothing, and disappeared() sets the
    // value back to 0 so the next visit starts from there.
    advance(39ms);
    EXPECT_EQ(s.viewfinder().reveal(), 0);
    advance(1ms);
    EXPECT_EQ(s.viewfinder().reveal(), 1);
    s.appeared();
    advance(100ms);
    EXPECT_EQ(reveals.count(), 1);
    s.disappeared();
    EXPECT_EQ(s.viewfinder().reveal(), 0);
}

// Jobs --------------------------------------------------------------------------

TEST_F(CameraScreenTest, SelectingAJobSetsTheCameraUp)
{
    struct Case {
        CameraJob job;
        CardTemplate card;
        std::optional<double> aspect;
        bool detection;
        bool reset;
        bool front;
        bool batch;
    };
    const std::optional<double> none;
    // The rows run in order on one screen, so each starts from what the one before left. The ID
    // photo row turns the front camera on and the mega scan row must turn it off; the book row
    // turns batch on and the card row must turn it off.
    const Case cases[] = {
        {CameraJob::of(CaptureMode::scan), CardTemplate::idCard, none, true, false, false, false},
        {CameraJob::of(CaptureMode::book), CardTemplate::idCard, none, true, false, false, true},
        {CameraJob::of(CaptureMode::idCard), CardTemplate::general, none, true, false, false, false},
        {CameraJob::of(CaptureMode::idCard), CardTemplate::certificate, 210.0 / 297, true, false, false, false},
        {CameraJob::of(CaptureMode::passport), CardTemplate::idCard, 0.704, true, false, false, false},
        {CameraJob::of(CaptureMode::idPhoto), CardTemplate::idCard, 7.0 / 9, false, true, true, false},
        {CameraJob::of(CaptureMode::megaScan), CardTemplate::idCard, none, false, true, false, false},
        {CameraJob::of(CaptureMode::qrCode), CardTemplate::idCard, none, false, true, false, false},
    };
    auto& s = open(CaptureMode::book);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job.id() + " " + std::string(capture::rawValue(c.card)));
        // The template is set on the session directly, without selectCardTemplate(), so the shape
        // found on the camera afterwards comes from choosing the job. For the certificate that is
        // 210 / 297, about 0.707; the general template gives no shape.
        s.session().setCardTemplate(c.card);
        s.settings().setShowsQualityPicker(true);
        camera->calls.clear();
        haptics.clear();
        s.selectJob(c.job);
        settle();
        EXPECT_EQ(s.job(), c.job);
        EXPECT_FALSE(s.settings().showsQualityPicker());
        EXPECT_EQ(camera->aspect.has_value(), c.aspect.has_value());
        if (c.aspect && camera->aspect) {
            EXPECT_DOUBLE_EQ(*camera->aspect, *c.aspect);
        }
        EXPECT_EQ(camera->detection, c.detection);
        EXPECT_EQ(camera->count("resetStability"), c.reset ? 1 : 0);
        EXPECT_EQ(camera->usesFrontCamera(), c.front);
        EXPECT_EQ(s.session().isBatchEnabled(), c.batch);
        EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::selection});
    }

    // The sign job is a scan with a flag on the session. It shares the scan's camera set-up, so
    // the flag is the one thing here that tells the two apart.
    s.selectJob(CameraJob::sign());
    EXPECT_EQ(s.session().mode(), CaptureMode::scan);
    EXPECT_TRUE(camera->detection);
    EXPECT_FALSE(camera->aspect);
    EXPECT_TRUE(s.session().signAfterSave());

    s.selectJob(CameraJob::photos());
    EXPECT_EQ(s.session().mode(), CaptureMode::scan) << "photos keeps the mode";
    EXPECT_FALSE(camera->detection);
    EXPECT_TRUE(s.showsLibraryPicker());
    EXPECT_FALSE(s.session().signAfterSave());
}

TEST_F(CameraScreenTest, EnteringIDCardModeStartsFromTheFirstSide)
{
    auto& s = open(CaptureMode::idCard);
    // With two sides wanted, the first shot leaves one side stored and opens no review. That
    // half-done state is what leaving and entering the mode again must clear.
    s.shooting().setCardSides(2);
    shootAndWait();
    EXPECT_EQ(s.shooting().capturedSideCount(), 1);
    s.selectJob(CameraJob::of(CaptureMode::scan));
    s.selectJob(CameraJob::of(CaptureMode::idCard));
    EXPECT_EQ(s.shooting().capturedSideCount(), 0);
}

TEST_F(CameraScreenTest, TheCardOutlineIsHeldForAMomentAfterTheCardIsLost)
{
    auto& s = open(CaptureMode::idCard);
    camera->see(kCard);
    EXPECT_EQ(s.viewfinder().cardQuad(), kCard);
    EXPECT_TRUE(s.viewfinder().frameGuideQt().isEmpty()) << "the outline stands in for the guide";
    camera->see(std::nullopt);
    advance(300ms);
    // The outline is cleared 450 ms after the loss. Here 300 ms pass, the card is found, and 300
    // ms more pass: 600 ms after the loss the outline is still there, so the first clearing was
    // cancelled. After the second loss 449 ms keep it and one more removes it.
    camera->see(kCard);  // found again in time: the clearing is cancelled
    advance(300ms);
    EXPECT_EQ(s.viewfinder().cardQuad(), kCard);
    camera->see(std::nullopt);
    advance(449ms);
    EXPECT_TRUE(s.viewfinder().cardQuad());
    advance(1ms);
    EXPECT_FALSE(s.viewfinder().cardQuad());
    EXPECT_FALSE(s.viewfinder().frameGuideQt().isEmpty());

    camera->see(kCard);
    s.selectJob(CameraJob::of(CaptureMode::scan));
    EXPECT_FALSE(s.viewfinder().cardQuad()) << "leaving the mode clears it at once";
    camera->see(kCard);
    EXPECT_FALSE(s.viewfinder().cardQuad()) << "other modes hold no card outline";
}

// Shots -------------------------------------------------------------------------

TEST_F(CameraScreenTest, AShotAddsAPageAndFlashes)
{
    auto& s = open(CaptureMode::scan);
    QSignalSpy shutter(&s.shooting(), &CameraShooting::shutterChanged);
    QSignalSpy processing(&s.shooting(), &CameraShooting::isProcessingCaptureChanged);
    shootAndWait();
    EXPECT_EQ(s.session().pageCount(), 1);
    EXPECT_FALSE(s.covers().showsReview()) << "a scan keeps shooting";
    // Two changes for one shot: processing goes on and off again. A flag left on, or switched
    // twice, would give another number.
    EXPECT_EQ(processing.count(), 2);
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::impact});
    // The flash is still showing because the test's clock has not moved during the shot. It ends
    // 90 ms later, when the shutter also returns from 40 / 58 of its size to full size.
    EXPECT_TRUE(s.shooting().shutterFlash());
    EXPECT_DOUBLE_EQ(s.shooting().shutterScale(), 40.0 / 58);
    advance(90ms);
    EXPECT_FALSE(s.shooting().shutterFlash());
    EXPECT_DOUBLE_EQ(s.shooting().shutterScale(), 1);
    EXPECT_EQ(s.trailingControl(), Trailing::Finish);

    s.selectJob(CameraJob::of(CaptureMode::idPhoto));
    shootAndWait();
    EXPECT_EQ(s.session().pageCount(), 2);
    EXPECT_TRUE(s.covers().showsReview()) << "an ID photo goes to its editor at once";
    EXPECT_TRUE(s.covers().reviewObject());
}

TEST_F(CameraScreenTest, AFailedShotShowsTheCamerasTextAndNothingElse)
{
    auto& s = open(CaptureMode::scan);
    s.disappeared();  // stops the camera
    // Haptics from opening the screen are dropped, so the empty list below speaks of the failed
    // shot alone. The fake is idle by now and throws notRunning.
    haptics.clear();
    shootAndWait();
    EXPECT_EQ(s.session().errorMessage(), capture::errorText(capture::CaptureError::notRunning));
    EXPECT_TRUE(haptics.empty());
    EXPECT_FALSE(s.shooting().shutterFlash());
    EXPECT_FALSE(s.shooting().isProcessingCapture());
    EXPECT_FALSE(s.shooting().isShooting());
    EXPECT_EQ(s.session().pageCount(), 0);
}

TEST_F(CameraScreenTest, ASecondShotDuringAShotTakesNoPhoto)
{
    auto& s = open(CaptureMode::scan);
    // The first shot sleeps on the test's clock inside capture(), which keeps the screen in its
    // shooting state for as long as the test wants.
    camera->shotDelay = 50ms;
    EXPECT_TRUE(s.shooting().canShoot());
    s.shooting().shootLater();
    settle();
    EXPECT_TRUE(s.shooting().isShooting());
    EXPECT_FALSE(s.shooting().canShoot()) << "the shutter is disabled meanwhile";
    s.shooting().shootLater();  // a double tap
    camera->tick();  // and auto-capture firing
    settle();
    advance(50ms);
    // The page is made by code that may need real time, so the test waits for the state itself
    // instead of settling once. The photo count must still be 1: the second tap and the tick did
    // not reach the camera.
    ASSERT_TRUE(runMainUntil([&] { return !s.shooting().isShooting(); }));
    settle();
    EXPECT_EQ(camera->shots, 1);
    EXPECT_EQ(s.session().pageCount(), 1);
    EXPECT_EQ(camera->count("rearm"), 1) << "the refused tick still rearms auto-capture";
    EXPECT_TRUE(s.shooting().canShoot());

    // A one-sided card gets one side from a double tap.
    s.selectJob(CameraJob::of(CaptureMode::idCard));
    s.shooting().shootLater();
    s.shooting().shootLater();
    settle();
    advance(50ms);
    ASSERT_TRUE(runMainUntil([&] { return !s.shooting().isShooting(); }));
    // The two taps would fill a front and a back if both counted. The card takes one side, so the
    // review opens after the first.
    EXPECT_EQ(s.shooting().capturedSideCount(), 1);
    EXPECT_TRUE(s.covers().showsCardReview());
}

TEST_F(CameraScreenTest, AutoCaptureShootsInTheFiveDocumentModesOnly)
{
    auto& s = open(CaptureMode::scan);
    int expected = 0;
    for (const CaptureMode mode : capture::kAllCaptureModes) {
        SCOPED_TRACE(std::string(capture::rawValue(mode)));
        s.selectJob(CameraJob::of(mode));
        settle();
        if (mode == CaptureMode::idPhoto)
            s.covers().dismissReview();
        // Switched on again after each job is chosen, because choosing a job may write the stored
        // setting to the camera. Without this a missing shot could come from the switch instead of
        // the mode.
        camera->autoCapture = true;
        const bool fires = mode == CaptureMode::scan || mode == CaptureMode::book ||
                           mode == CaptureMode::whiteboard || mode == CaptureMode::slides ||
                           mode == CaptureMode::extractText;
        // the fake is running in every mode here, so a shot would succeed
        runOnMain(camera->start(s.screenID()));
        camera->tick();
        ASSERT_TRUE(runMainUntil([&] { return !s.shooting().isShooting(); }));
        settle();
        // The count carries over from mode to mode, so a shot in a mode that should not fire would
        // also upset the checks after it. Each shot taken also rearms auto-capture, which keeps
        // the two counts equal.
        expected += fires ? 1 : 0;
        EXPECT_EQ(camera->shots, expected);
        EXPECT_EQ(camera->count("rearm"), expected);
    }
    camera->autoCapture = false;
    s.selectJob(CameraJob::of(CaptureMode::scan));
    camera->autoCapture = false;
    camera->tick();
    settle();
    EXPECT_EQ(camera->shots, expected) << "auto-capture off";
}

// The Scan tab keeps its screen while it is hidden, and a camera opened from
// a tool runs over the same camera: its auto-capture ticks reach both. Only
// the screen running the camera shoots, so the hidden one gathers no pages
// that its next visit would save with its own.
TEST_F(CameraScreenTest, OnlyTheScreenRunningTheCameraShootsOnAutoCapture)
{
    // Built with another() because the fixture's screen member holds a single screen. Both screens
    // are connected to the same camera and both receive its tick; the one that was made inactive
    // must ignore it.
    auto scanTab = another(CaptureMode::scan);
    scanTab->appeared();
    scanTab->setActive(false);
    settle();
    auto& shown = open(CaptureMode::scan);
    camera->tick();
    ASSERT_TRUE(runMainUntil([&] { return !shown.shooting().isShooting() && shown.session().pageCount() == 1; }));
    settle();
    EXPECT_EQ(camera->shots, 1);
    EXPECT_EQ(scanTab->session().pageCount(), 0) << "the hidden screen shot too";

    // Covered by its review, the shown screen takes no shot either.
    shown.covers().setShowsReview(true);
    settle();
    camera->tick();
    settle();
    EXPECT_EQ(camera->shots, 1);
    EXPECT_EQ(shown.session().pageCount(), 1);
}

// Imports -----------------------------------------------------------------------

TEST_F(CameraScreenTest, PickedPicturesBecomePagesAndBadOnesAreSkipped)
{
    auto truncated = test::deskPhoto(true);
    // Half the file is enough to keep the start of the JPEG while the picture data breaks off, so
    // it looks like a picture until it is decoded.
    truncated.resize(truncated.size() / 2);
    // A PNG header claiming 20000 × 10000 pixels and nothing behind it.
    Bytes huge = imaging::encodePNG(imaging::Image(4, 4)).value();
    const std::uint32_t w = 20000, h = 10000;
    for (int i = 0; i < 4; ++i) {
        // In a PNG the width is stored at byte 16 and the height at byte 20, four bytes each with
        // the highest first. For 20000, which is 0x4E20, the shifts by 24, 16, 8 and 0 write 00,
        // 00, 4E and 20.
        huge[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
        huge[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    const std::string text = "not a picture";
    const auto notImage = writeFile("notes.jpg", Bytes(text.begin(), text.end()));
    const auto cut = writeFile("cut.jpg", truncated);
    const auto big = writeFile("big.png", huge);

    auto& s = open(CaptureMode::scan);
    runOnMain(s.importPicked({notImage, cut, big, home() / "missing.jpg"}));
    EXPECT_EQ(s.session().pageCount(), 0);
    EXPECT_FALSE(s.covers().showsReview());
    EXPECT_FALSE(s.session().errorMessage()) << "nothing loaded: no message";

    std::vector<fs::path> many;
    for (int i = 0; i < 14; ++i)
        many.push_back(writeFile("photo-" + std::to_string(i) + ".jpg", test::flatPhoto(200, 300)));
    // The cut file goes second, within the first twelve of fifteen files. Those twelve are
    // photo-0, the cut one and photo-1 to photo-10, which makes 11 pages. A skipped file still
    // uses up a place: photo-11 does not move up to replace it.
    many.insert(many.begin() + 1, cut);
    s.session().setCardTemplate(CardTemplate::idCard);
    s.selectJob(CameraJob::of(CaptureMode::idCard));
    runOnMain(s.importPicked(many));
    EXPECT_EQ(s.session().pageCount(), 11) << "the first twelve taken, the cut one skipped";
    EXPECT_EQ(s.shooting().capturedSideCount(), 0) << "picked photos are pages, not card sides";
    EXPECT_TRUE(s.covers().showsReview());
    EXPECT_FALSE(s.shooting().isProcessingCapture());
}

TEST_F(CameraScreenTest, AQRImportReadsTheFirstCodeOnly)
{
    auto& s = open(CaptureMode::qrCode);
    const auto plain = writeFile("plain.jpg", test::flatPhoto(300, 300));
    runOnMain(s.importPicked({plain}));
    EXPECT_EQ(s.session().errorMessage(), "No code found in that image.");
    EXPECT_EQ(s.session().pageCount(), 0);

    const auto first = writeFile("first.jpg", qrPhoto("https://example.org/first"));
    const auto second = writeFile("second.jpg", qrPhoto("second code"));
    haptics.clear();
    // The picture without a code comes first and is passed over, without a message this time. The
    // search ends at the first code found, so the third picture has no effect.
    runOnMain(s.importPicked({plain, first, second}));
    ASSERT_TRUE(s.covers().scannedCode());
    EXPECT_EQ(s.covers().scannedCode()->payload, "https://example.org/first");
    EXPECT_EQ(s.session().scannedCode(), "https://example.org/first");
    EXPECT_TRUE(s.covers().codeResultObject());
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});
    EXPECT_TRUE(s.covers().isCovered());

    // A code arriving while a result is showing is dropped, or the sheet would change under the
    // reader. Dismissing clears both the sheet's code and the session's, which makes room for the
    // next one.
    s.codeFound({"other", "qr"});
    EXPECT_EQ(s.covers().scannedCode()->payload, "https://example.org/first") << "a pending code is kept";
    s.covers().dismissCodeResult();
    EXPECT_FALSE(s.covers().scannedCode());
    EXPECT_FALSE(s.session().scannedCode());
}

// Hand-offs ---------------------------------------------------------------------

TEST_F(CameraScreenTest, TheCardReviewKeepsReplacesOrDropsTheSides)
{
    auto& s = open(CaptureMode::idCard);
    // No card in a plain picture and no shape to cut: each side is the photo.
    s.selectCardTemplate(CardTemplate::general);
    camera->photo = test::flatPhoto(120, 80);
    s.shooting().setCardSides(2);
    shootAndWait();
    EXPECT_FALSE(s.covers().showsCardReview());
    shootAndWait();
    ASSERT_TRUE(s.covers().showsCardReview());
    auto* review = qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject());
    ASSERT_TRUE(review);
    // The review covers the viewfinder, so the camera is stopped while it shows.
    EXPECT_EQ(camera->status().kind, StatusKind::idle) << "covered";

    const Bytes edited = test::flatPhoto(40, 30);
    // With two sides the valid positions are 0 and 1. The values just outside on either end must
    // change nothing, which is checked before a valid replacement is made.
    for (const int bad : {-1, 2})
        review->callbacks().onReplace(bad, edited);
    EXPECT_EQ(s.shooting().capturedSides()[0], camera->photo);
    review->callbacks().onReplace(1, edited);
    EXPECT_EQ(s.shooting().capturedSides()[1], edited);

    review->callbacks().onRetake(0);
    EXPECT_FALSE(s.covers().showsCardReview());
    EXPECT_EQ(s.shooting().retakingSide(), 0);
    // A retake keeps both sides and only notes which one is being replaced. If the picture were
    // dropped at this point, leaving without a new shot would lose it.
    EXPECT_EQ(s.shooting().capturedSideCount(), 2);
    // The camera has to restart after the review is gone. Without this step the next shot would
    // find it idle and fail.
    settle();
    camera->photo = test::flatPhoto(80, 50);
    shootAndWait();
    EXPECT_EQ(s.shooting().capturedSides()[0], camera->photo) << "the retake replaced the first side";
    ASSERT_TRUE(s.covers().showsCardReview());
    // The review is asked for again because the earlier one was dismissed by the retake.
    // Cancelling drops both sides.
    qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject())->callbacks().onCancel();
    EXPECT_EQ(s.shooting().capturedSideCount(), 0);
    settle();
    EXPECT_EQ(camera->status().kind, StatusKind::running) << "back to the live camera";
}

TEST_F(CameraScreenTest, ASavedCardSheetArrivesAndAFailedOneSaysSo)
{
    auto& s = open(CaptureMode::idCard, true);
    router->setCameraMode(CaptureMode::idCard);
    shootAndWait();
    const auto picture = writeFile("side.jpg", test::flatPhoto(200, 120));
    auto made = runOnMain(engines().engine.makePDF({picture}, {}, "ID Card 2027"));
    // The sheet is handed over as a path alone, and the document is expected under the file's name
    // without its extension. The made PDF is therefore renamed to the wanted name in its own
    // folder.
    const auto sheet = made.parent_path() / "ID Card 2027.pdf";
    fs::rename(made, sheet);
    haptics.clear();
    qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject())->callbacks().onDone(sheet);
    EXPECT_FALSE(s.covers().showsCardReview());
    ASSERT_TRUE(runMainUntil([&] { return s.covers().arrivedDocument().has_value(); }));
    EXPECT_EQ(s.covers().arrivedDocument()->name, "ID Card 2027");
    EXPECT_EQ(haptics, std::vector<Haptic>{Haptic::success});
    ASSERT_EQ(arrivals.size(), 1u);
    closeArrival();
    EXPECT_FALSE(s.covers().arrivedDocument());
    EXPECT_EQ(closes, std::vector<std::string>{"dismiss"});
    EXPECT_FALSE(router->cameraMode());

    haptics.clear();
    // A path with no file behind it makes the save fail. The message is then the sole result: no
    // arrival and no success haptic.
    runOnMain(s.saveCardSheet(home() / "gone.pdf"));
    EXPECT_EQ(s.session().errorMessage(), "The card sheet could not be saved.");
    EXPECT_FALSE(s.covers().arrivedDocument());
    EXPECT_TRUE(haptics.empty());
}

TEST_F(CameraScreenTest, CloseStopsTheCameraAndLeavesTheRouterAloneWhenItHasNoMode)
{
    make(CaptureMode::scan, true, true);
    // Watches for writes to the router. Its camera mode is already empty, so close() must not set
    // it again and send listeners a needless signal.
    QSignalSpy writes(router.get(), &navigation::ToolRouter::cameraModeChanged);
    screen->setActive(true);
    settle();
    screen->close();
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(closes, std::vector<std::string>{"onClose"}) << "onClose, never dismiss";
    EXPECT_EQ(camera->status().kind, StatusKind::idle);

    int tools = 0;
    router->setOnOpenTools([&] { ++tools; });
    router->setCameraMode(CaptureMode::scan);
    screen->openAllTools();
    EXPECT_EQ(tools, 1);
    EXPECT_FALSE(router->cameraMode());

    // Without a router All tools only closes.
    closes.clear();
    make(CaptureMode::scan);
    screen->openAllTools();
    EXPECT_EQ(closes, std::vector<std::string>{"dismiss"});
}

TEST_F(CameraScreenTest, AReviewThatCompletesClosesTheScreen)
{
    auto& s = open(CaptureMode::scan, true);
    router->setCameraMode(CaptureMode::scan);
    shootAndWait();
    // Opens the review as the Finish control does. The cast returns null for an object of another
    // type, so the assertion also checks which kind of review was opened.
    s.covers().finish();
    auto* review = qobject_cast<CaptureReviewRouter*>(s.covers().reviewObject());
    ASSERT_TRUE(review);
    EXPECT_EQ(review->destination(), CaptureReviewRouter::Destination::Review);
    // The document review's save ends in its completion.
    ASSERT_TRUE(review->review());
    review->review()->save();
    // The document is really saved, which may take several turns of the executor. The screen
    // closes when the arrival is closed, not when the save ends.
    ASSERT_TRUE(runMainUntil([&] { return !arrivals.empty(); }));
    closeArrival();
    EXPECT_FALSE(s.covers().showsReview());
    EXPECT_EQ(closes, std::vector<std::string>{"dismiss"});
    EXPECT_FALSE(router->cameraMode());
    EXPECT_EQ(camera->status().kind, StatusKind::idle);
}

// Rows, menu and sheet ----------------------------------------------------------

TEST_F(CameraScreenTest, ChoicesAreStoredUnderTheirKeys)
{
    auto& s = open(CaptureMode::scan);
    s.looks().chooseLookFilter(ScanFilter::grayscale);
    EXPECT_EQ(defaults->getString("scan.defaultFilter", ""), "grayscale");
    EXPECT_EQ(s.looks().shownLookFilter(), ScanFilter::grayscale);
    EXPECT_TRUE(s.looks().hasPresetLook());

    s.selectJob(CameraJob::of(CaptureMode::whiteboard));
    EXPECT_EQ(s.looks().shownLookFilter(), ScanFilter::whiteboard);
    EXPECT_FALSE(s.looks().hasPresetLook());
    for (const auto& chip : s.looks().lookChips())
        EXPECT_FALSE(chip.toMap().value("selected").toBool()) << "the whiteboard look is not a chip";
    // The look applies to the page but must not replace the stored default. Otherwise one
    // whiteboard would change the look of later scans.
    s.looks().chooseLookFilter(ScanFilter::enhance);
    EXPECT_EQ(defaults->getString("scan.defaultFilter", ""), "grayscale") << "whiteboard saves no default";

    s.settings().chooseAutoCapture(false);
    EXPECT_FALSE(camera->autoCapture);
    EXPECT_FALSE(defaults->getBool("scan.autoCapture", true));
    EXPECT_EQ(s.settings().patience(), "balanced");
    // An unknown value in the settings file is read as "balanced", the same as when nothing is
    // stored. The setting is written under the living screen and read when asked for.
    defaults->set("scan.patience", "sluggish");
    EXPECT_EQ(s.settings().patience(), "balanced");
    s.settings().choosePatience("snappy");
    EXPECT_EQ(defaults->getString("scan.patience", ""), "snappy");
    s.settings().chooseQuality("small");
    EXPECT_EQ(camera->quality(), capture::CameraQuality::small);
    // Both sides of the 4032 × 3024 sensor are scaled by about 0.476, so the label keeps the
    // sensor's 4:3 shape.
    EXPECT_EQ(s.settings().sizeLabel("small"), "1919×1439");

    s.settings().toggleCaptureSettings();
    EXPECT_TRUE(s.settings().showsQualityPicker());
    s.settings().toggleCaptureSettings();
    EXPECT_FALSE(s.settings().showsQualityPicker());
    EXPECT_EQ(haptics.size(), 8u) << "selection, two looks, auto, speed, quality, settings twice";

    // Changed while the screen is open, so the setting has to be read when a haptic is about to
    // play. The actions themselves still take effect: the torch is on and the page is added.
    defaults->set("haptics.enabled", false);
    haptics.clear();
    s.looks().chooseLookFilter(ScanFilter::original);
    s.toggleTorch();
    s.settings().openCaptureSettings();
    s.selectJob(CameraJob::of(CaptureMode::scan));
    camera->startsTo = CameraStatus::of(StatusKind::running);
    shootAndWait();
    EXPECT_TRUE(haptics.empty());
    EXPECT_TRUE(camera->torch);
    EXPECT_EQ(s.session().pageCount(), 1);
}

TEST_F(CameraScreenTest, TheShutterRowFollowsTheModeAndThePages)
{
    struct Case {
        CaptureMode mode;
        bool torch;
        Shutter shutter;
        Trailing trailing;
    };
    const Case cases[] = {
        {CaptureMode::scan, true, Shutter::Shot, Trailing::Look},
        {CaptureMode::whiteboard, false, Shutter::Shot, Trailing::Look},
        {CaptureMode::translate, false, Shutter::Keep, Trailing::Empty},
        {CaptureMode::translate, true, Shutter::Keep, Trailing::Flash},
        {CaptureMode::qrCode, true, Shutter::Live, Trailing::Flash},
        {CaptureMode::idPhoto, true, Shutter::Shot, Trailing::Empty},
        {CaptureMode::megaScan, true, Shutter::Shot, Trailing::Empty},
    };
    auto& s = open(CaptureMode::scan);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(capture::rawValue(c.mode)));
        // The fake changes without a signal, so the row has to be worked out from the camera's
        // present state. Translate appears with and without a torch, since that decides between a
        // flash control and an empty place.
        camera->torchAvailable = c.torch;
        s.selectJob(CameraJob::of(c.mode));
        EXPECT_EQ(s.shooting().shutterKind(), c.shutter);
        EXPECT_EQ(s.trailingControl(), c.trailing);
    }
    // The page is added by work that goes on after the call returns, so the count is waited for.
    // The mode is still megaScan, whose place was empty before; the first page puts Finish there.
    s.session().addPageData(QByteArray::fromStdString(std::string(camera->photo.begin(), camera->photo.end())));
    ASSERT_TRUE(runMainUntil([&] { return s.session().pageCount() == 1; }));
    EXPECT_EQ(s.trailingControl(), Trailing::Finish) << "pages: Finish in every mode";
    EXPECT_TRUE(s.settings().showsCaptureModeMenu() == false) << "megaScan shows its title";
}

// Geometry ----------------------------------------------------------------------

TEST(CameraStageGeometry, TheStageMeasuresItself)
{
    struct Case {
        const char* name;
        double w, h;
        bool compact;
        double viewfinder;
        double strip, shutter;
    };
    // The width is 390 in all three cases, and so is the full height of 488, which does not depend
    // on the screen's height. In the second case 488 − 40 + 12 gives 460. Somewhere between 700
    // and 600 the layout turns compact, and the strip and shutter row shrink to 28 and 93.
    const Case cases[] = {
        {"tall phone", 390, 844, false, 488, 36, 100},
        {"short, still regular: A = F − 40 + 12", 390, 700, false, 460, 36, 100},
        {"short: compact", 390, 600, true, 479, 28, 93},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto layout = stageLayout(c.w, c.h);
        EXPECT_DOUBLE_EQ(layout.fullViewfinderHeight, 488);
        EXPECT_EQ(layout.compact, c.compact);
        EXPECT_DOUBLE_EQ(layout.viewfinderHeight, c.viewfinder);
        EXPECT_DOUBLE_EQ(layout.modeStripHeight, c.strip);
        EXPECT_DOUBLE_EQ(layout.shutterRowHeight, c.shutter);
    }
}

TEST(CameraStageGeometry, GuidesKeepTheirAspectWithinTheArea)
{
    // The width comes first: 0.84 × 366 is 307.4, and divided by the aspect of 1.585 that gives
    // 193.9 high. The rectangle is centred across the viewfinder.
    const auto card = frameGuideRect({85.6 / 54, 0.84, false}, 366, 488);
    EXPECT_NEAR(card.width, 307.4, 0.05);
    EXPECT_NEAR(card.height, 193.9, 0.05);
    EXPECT_NEAR(card.x, (366 - card.width) / 2, 1e-9);
    // Here 0.9 × 366 is 329.4 wide, which would need a height of 465.9. The bound is 0.88 × 488,
    // or 429.4, so the height is set to that and the width follows as 429.4 × 0.707, about 303.6.
    const auto certificate = frameGuideRect({210.0 / 297, 0.9, false}, 366, 488);
    EXPECT_NEAR(certificate.width, 303.6, 0.05);
    EXPECT_NEAR(certificate.height, 429.4, 0.05) << "limited by 88 % of the height";
    // Exactly at the bound the width-limited size stays.
    const auto exact = frameGuideRect({1, 0.88, false}, 100, 100);
    EXPECT_DOUBLE_EQ(exact.width, 88);
    EXPECT_DOUBLE_EQ(exact.height, 88);

    // On an area 800 wide and 400 high the reticle is a square of 272, which is 0.68 of 400. Its
    // centre lies at 168, or 0.42 of 400, a little above the middle.
    const auto reticle = codeReticleRect(800, 400);
    EXPECT_DOUBLE_EQ(reticle.width, 272);
    EXPECT_DOUBLE_EQ(reticle.height, 272);
    EXPECT_DOUBLE_EQ(reticle.y + reticle.height / 2, 168);
    EXPECT_DOUBLE_EQ(revealDiameter(300, 400, 0), 1);
    // The diagonal of 300 × 400 is 500, and the full reveal is 2.2 times that. A circle of this
    // size covers the corners too. At progress 0 the diameter is 1 and not 0.
    EXPECT_DOUBLE_EQ(revealDiameter(300, 400, 1), 1100);
}

TEST(CameraStageGeometry, TheGuideFollowsTheModeAndTheCard)
{
    using M = CaptureMode;
    EXPECT_FALSE(frameGuideSpec(M::idCard, CardTemplate::general));
    EXPECT_EQ(frameGuideSpec(M::idCard, CardTemplate::bankCard), (capture::FrameGuideSpec{85.6 / 54, 0.9, false}));
    EXPECT_EQ(frameGuideSpec(M::idCard, CardTemplate::passport), (capture::FrameGuideSpec{125.0 / 88, 0.9, false}));
    EXPECT_EQ(frameGuideSpec(M::idCard, CardTemplate::certificate), (capture::FrameGuideSpec{210.0 / 297, 0.9, false}));
    // Passport mode has its own upright shape of 0.704 and ignores the card template. The passport
    // template in card mode is the landscape one, 125 / 88 or about 1.42.
    EXPECT_EQ(frameGuideSpec(M::passport, CardTemplate::general), (capture::FrameGuideSpec{0.704, 0.86, true}));
    EXPECT_EQ(frameGuideSpec(M::idPhoto, CardTemplate::general), (capture::FrameGuideSpec{35.0 / 45, 0.62, false}));
    for (const M mode : {M::scan, M::book, M::whiteboard, M::slides, M::extractText, M::timestamp, M::qrCode,
                         M::translate, M::megaScan})
        EXPECT_FALSE(frameGuideSpec(mode, CardTemplate::idCard)) << capture::rawValue(mode);
}

// What the viewfinder draws, by mode, card and outline, in a 366 × 488 viewfinder.
TEST(CameraStageGeometry, TheViewfinderDrawsTheGuideItsSceneCallsFor)
{
    using M = CaptureMode;
    using Spec = capture::FrameGuideSpec;
    struct Case {
        const char* name;
        ViewfinderScene scene;
        std::optional<Spec> guide;
        bool follows;
    };
    const Case cases[] = {
        // The card guide is drawn smaller than the template's own, and holds still.
        {"card_waiting", {M::idCard, CardTemplate::bankCard, false, 1}, Spec{85.6 / 54, 0.84, false}, false},
        {"general_card_waiting", {M::idCard, CardTemplate::general, false, 1}, Spec{85.6 / 54, 0.84, false}, false},
        {"card_outlined", {M::idCard, CardTemplate::bankCard, true, 1}, std::nullopt, false},
        {"passport", {M::passport, CardTemplate::general, false, 1}, Spec{0.704, 0.86, true}, true},
        // The silhouette and the mega scan's own guide take the frame's place.
        {"id_photo", {M::idPhoto, CardTemplate::general, false, 1}, std::nullopt, false},
        {"mega_scan", {M::megaScan, CardTemplate::general, false, 1}, std::nullopt, false},
        {"scan", {M::scan, CardTemplate::bankCard, false, 1}, std::nullopt, false},
        {"qr_code", {M::qrCode, CardTemplate::general, false, 1}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewfinderLayout layout = viewfinderLayout(c.scene, 366, 488);
        // The card guide is 0.84 of the width here, against 0.9 in the template's own spec. The
        // general template has no spec of its own, yet while waiting it still shows the 85.6 × 54
        // shape.
        EXPECT_EQ(layout.guide, c.guide);
        EXPECT_EQ(layout.guideFollowsDetection, c.follows);
        // The rectangle is there exactly when the guide is, and it must equal what frameGuideRect
        // gives for that spec. The reticle is worked out in every case, whether or not the mode
        // reads codes.
        EXPECT_EQ(layout.guideRect.has_value(), c.guide.has_value());
        if (c.guide) {
            EXPECT_EQ(*layout.guideRect, frameGuideRect(*c.guide, 366, 488));
        }
        EXPECT_EQ(layout.reticle, codeReticleRect(366, 488));
    }
    EXPECT_DOUBLE_EQ(viewfinderLayout({M::scan, CardTemplate::general, false, 0}, 300, 400).revealDiameter, 1);
    EXPECT_DOUBLE_EQ(viewfinderLayout({M::scan, CardTemplate::general, false, 1}, 300, 400).revealDiameter, 1100);
}

// Card capture ------------------------------------------------------------------

TEST_F(CameraScreenTest, ACardNotFoundIsCutToItsTemplatesShape)
{
    // A 12-megapixel portrait photo with nothing card-like in it.
    const Bytes plain = test::flatPhoto(3024, 4032, 0xFF808890u);
    struct Case {
        CardTemplate card;
        std::pair<int, int> size;
    };
    // The cut is centred and takes at most 0.88 of each side. For an ID card 0.88 × 3024 gives
    // 2661 wide, and divided by 1.585 that is 1679 high. A certificate would be 3763 high at that
    // width, so the height limits it: 0.88 × 4032 is 3548, and times 0.707 that is 2509 wide. The
    // general template has no shape and keeps the whole photo.
    const Case cases[] = {
        {CardTemplate::idCard, {2661, 1679}},
        {CardTemplate::certificate, {2509, 3548}},
        {CardTemplate::passport, {2661, 1873}},
        {CardTemplate::general, {3024, 4032}},
    };
    auto& s = open(CaptureMode::idCard);
    camera->photo = plain;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(capture::rawValue(c.card)));
        s.selectCardTemplate(c.card);
        shootAndWait();
        ASSERT_EQ(s.shooting().capturedSideCount(), 1);
        EXPECT_EQ(test::pixelSize(s.shooting().capturedSides()[0]), c.size);
        if (c.card == CardTemplate::general) {
            EXPECT_EQ(s.shooting().capturedSides()[0], plain) << "the upright photo as it came";
        }
        EXPECT_TRUE(s.covers().showsCardReview());
        EXPECT_FALSE(s.shooting().isProcessingCapture());
        // Cancelling drops the side and uncovers the camera, so the next template starts with no
        // sides and a running camera.
        qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject())->callbacks().onCancel();
        settle();
    }
}

// Finds a card in every photo but cannot straighten it.
class UnflattenableCards final : public capture::DocumentDetector {
public:
    concurrency::Task<std::optional<DetectedQuad>> detect(Bytes, std::optional<double>) override
    {
        ++detections;
        co_return kCard;
    }
    concurrency::Task<Bytes> flatten(Bytes, DetectedQuad) override
    {
        ++flattenings;
        // The failure lies in the task and reaches the screen when it awaits the result. That
        // needs the function to be a coroutine, which the co_return below makes it although it is
        // not reached; without it the exception would come straight out of the call.
        throw capture::ImagePipelineFailure(capture::ImagePipelineError::renderFailed);
        co_return Bytes{};
    }
    int detections = 0;
    int flattenings = 0;
};

TEST_F(CameraScreenTest, AFoundCardThatCannotBeFlattenedIsCutFromTheMiddle)
{
    UnflattenableCards cards;
    // Set before the screen is opened, since the detector is passed on when the screen is built.
    detector = &cards;
    struct Case {
        CardTemplate card;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {CardTemplate::passport, {2661, 1873}},
        {CardTemplate::bankCard, {2661, 1679}},
        {CardTemplate::general, {3024, 4032}},  // no shape to cut: the upright photo
    };
    auto& s = open(CaptureMode::idCard);
    camera->photo = test::flatPhoto(3024, 4032, 0xFF808890u);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(capture::rawValue(c.card)));
        const int before = cards.flattenings;
        s.selectCardTemplate(c.card);
        shootAndWait();
        // One more attempt per shot shows that the found outline was used first and the cut is the
        // fallback. The sizes match those of a photo with no card in it, so the outline plays no
        // part in the cut.
        EXPECT_EQ(cards.flattenings, before + 1) << "the found card was tried first";
        ASSERT_EQ(s.shooting().capturedSideCount(), 1);
        EXPECT_EQ(test::pixelSize(s.shooting().capturedSides()[0]), c.size);
        EXPECT_TRUE(s.covers().showsCardReview());
        EXPECT_FALSE(s.shooting().isProcessingCapture());
        qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject())->callbacks().onCancel();
        settle();
    }
}

TEST_F(CameraScreenTest, AnUndecodableCardPhotoIsStoredUnchanged)
{
    auto& s = open(CaptureMode::idCard);
    // The first two bytes are those a JPEG starts with, but no picture follows. One template has
    // no shape and the other has one to cut: in both cases the side is kept as it came, so a shot
    // is not lost because it cannot be decoded.
    camera->photo = Bytes{0xFF, 0xD8, 0x00, 0x11, 0x22};
    for (const CardTemplate card : {CardTemplate::general, CardTemplate::bankCard}) {
        s.selectCardTemplate(card);
        shootAndWait();
        ASSERT_EQ(s.shooting().capturedSideCount(), 1);
        EXPECT_EQ(s.shooting().capturedSides()[0], camera->photo);
        EXPECT_FALSE(s.shooting().isProcessingCapture());
        qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject())->callbacks().onCancel();
        settle();
    }
}

TEST_F(CameraScreenTest, ARetakeReplacesTheBackOnly)
{
    auto& s = open(CaptureMode::idCard);
    s.selectCardTemplate(CardTemplate::general);
    s.shooting().setCardSides(2);
    QVariantMap chrome = s.chrome();
    EXPECT_EQ(chrome["cardHint"], "FRONT — FIT THE CARD, THEN SHOOT");
    camera->photo = test::flatPhoto(120, 80, 0xFF112233u);
    shootAndWait();
    EXPECT_FALSE(s.covers().showsCardReview()) << "the camera stays for the back";
    EXPECT_EQ(s.chrome()["cardHint"], "BACK — FLIP THE CARD, THEN SHOOT");
    // A copy, so it still holds the first picture after later shots have changed the stored sides.
    const Bytes front = s.shooting().capturedSides()[0];
    shootAndWait();
    ASSERT_TRUE(s.covers().showsCardReview());
    qobject_cast<CardSheetReviewModel*>(s.covers().cardReviewObject())->callbacks().onRetake(1);
    settle();
    EXPECT_EQ(s.chrome()["cardHint"], "RESHOOT THE BACK");
    // The retake gets a picture of another size and colour. Otherwise the old back and the new one
    // would have the same bytes, and the replacement could not be seen.
    camera->photo = test::flatPhoto(90, 60, 0xFF445566u);
    shootAndWait();
    ASSERT_EQ(s.shooting().capturedSideCount(), 2);
    EXPECT_EQ(s.shooting().capturedSides()[0], front);
    EXPECT_EQ(s.shooting().capturedSides()[1], camera->photo);
    EXPECT_FALSE(s.shooting().retakingSide());
    EXPECT_TRUE(s.covers().showsCardReview());
}

// Chrome --------------------------------------------------------------------------

TEST_F(CameraScreenTest, TemplatesSetTheDetectorsShapeAndZoomStopsTheZoom)
{
    auto& s = open(CaptureMode::idCard);
    QSignalSpy templateChanges(&s.session(), &CaptureSessionModel::cardTemplateChanged);
    s.selectCardTemplateNamed("passport");
    EXPECT_DOUBLE_EQ(camera->aspect.value(), 125.0 / 88);
    EXPECT_EQ(s.chrome()["cardSizeLabel"], "TD3 · 125 × 88 MM");
    s.selectCardTemplateNamed("general");
    EXPECT_FALSE(camera->aspect) << "any four-sided shape";
    EXPECT_EQ(s.chrome()["cardSizeLabel"], "");
    s.selectCardTemplateNamed("certificate");
    EXPECT_DOUBLE_EQ(camera->aspect.value(), 210.0 / 297);
    EXPECT_EQ(templateChanges.count(), 3);
    const auto hapticsBefore = haptics.size();
    // The shape is taken off the camera behind the screen's back. Choosing the same template again
    // must restore it, although the session has nothing to announce.
    camera->aspect.reset();
    s.selectCardTemplateNamed("certificate");
    EXPECT_EQ(templateChanges.count(), 3) << "the same template again notifies nobody";
    EXPECT_DOUBLE_EQ(camera->aspect.value(), 210.0 / 297) << "but sets the shape again";
    EXPECT_EQ(haptics.size(), hapticsBefore + 1);

    camera->see(kCard);
    EXPECT_EQ(s.chrome()["cardBadge"], "CARD FOUND");
    EXPECT_TRUE(s.chrome()["cardFound"].toBool());

    s.selectJob(CameraJob::of(CaptureMode::scan));
    // A camera that reaches 2.995 is still offered the third stop. Choosing 3 then sets 2.995,
    // which the screen must have limited itself, as the fake stores what it is given.
    camera->maxZoom = 2.995;
    EXPECT_TRUE(s.chrome()["showsZoomStops"].toBool());
    EXPECT_EQ(s.chrome()["zoomStops"].toList().size(), 3);
    s.chooseZoomStop(3);
    EXPECT_DOUBLE_EQ(camera->zoom(), 2.995);
    s.chooseZoomStop(1);
    const auto stops = s.chrome()["zoomStops"].toList();
    EXPECT_TRUE(stops[0].toMap()["selected"].toBool());
    EXPECT_FALSE(stops[1].toMap()["selected"].toBool());
}

TEST_F(CameraScreenTest, ThePageRowTogglesTheSessionsOptions)
{
    auto& s = open(CaptureMode::book);
    EXPECT_EQ(s.chrome()["pageRowItems"].toStringList(),
              (QStringList{"bookToggle", "spacer", "bookSplit", "bookOrder"}))
        << "a fresh session splits spreads";
    // The argument is the position of the option: 0 for a single page, 1 for a split spread.
    // Without splitting there is nothing to turn or order, so those two controls leave the row.
    s.chooseBookSplitting(0);
    EXPECT_FALSE(s.session().bookSplitsSpread());
    EXPECT_EQ(s.chrome()["pageRowItems"].toStringList(), QStringList{"bookToggle"});
    s.chooseBookSplitting(1);
    // The spy starts after the choices above, so it counts the two flips and nothing else.
    QSignalSpy bookChanges(&s.session(), &CaptureSessionModel::bookOptionsChanged);
    s.flipBookSplit();
    s.flipBookOrder();
    EXPECT_EQ(bookChanges.count(), 2);
    EXPECT_EQ(s.chrome()["bookSplitSymbol"], "rectangle.split.1x2");
    EXPECT_EQ(s.chrome()["bookOrderLabel"], "B → A");
    const auto guide = s.viewfinder().bookGuide(400, 600);
    EXPECT_EQ(guide["first"], "B") << "the second half comes first";

    s.selectJob(CameraJob::of(CaptureMode::idCard));
    EXPECT_EQ(s.chrome()["cardSidesChoice"].toMap()["selection"], 0);
    // Again a position and not a number of sides: option 0 is one side and option 1 is two.
    s.chooseCardSides(1);
    EXPECT_EQ(s.shooting().cardSides(), 2);

    s.selectJob(CameraJob::of(CaptureMode::scan));
    s.chooseBatch(1);
    EXPECT_TRUE(s.session().isBatchEnabled());
    const auto hapticsBefore = haptics.size();
    s.chooseBatch(1);
    EXPECT_TRUE(s.session().isBatchEnabled());
    EXPECT_EQ(haptics.size(), hapticsBefore + 1) << "the chosen option again still plays";

    shootAndWait();
    EXPECT_TRUE(s.chrome()["pageRowItems"].toStringList().isEmpty()) << "pages: the strip instead";
    EXPECT_EQ(s.chrome()["pageCountText"], "1 PAGE");
}

TEST_F(CameraScreenTest, TheTimestampIsDroppedWithinItsBoundsWithTheSettingsHaptic)
{
    struct Case {
        const char* name;
        std::optional<bool> haptics;  // the setting; none: absent
        QPointF from;
        double dx, dy, width, height;
        QPointF stored;
    };
    // The drag is divided by the size of the area and added to the start: 0.28 + 39 / 390 is 0.38
    // and 0.86 − 52 / 520 is 0.76. The result is held within 0.16 to 0.84 across and 0.1 to 0.9
    // down. In the landscape case 0.5 − 300 / 800 is 0.125, which becomes 0.16.
    const Case cases[] = {
        {"far left and down", std::nullopt, {0.28, 0.86}, -1000, 1000, 390, 520, {0.16, 0.9}},
        {"beyond right and top", std::nullopt, {0.28, 0.86}, 1000, -1000, 390, 520, {0.84, 0.1}},
        {"inside, haptics on", true, {0.28, 0.86}, 39, -52, 390, 520, {0.38, 0.76}},
        {"haptics off: silent", false, {0.28, 0.86}, 39, -52, 390, 520, {0.38, 0.76}},
        {"landscape, off", false, {0.5, 0.5}, -300, 0, 800, 400, {0.16, 0.5}},
        {"ends where it began: clamped, haptic", std::nullopt, {0.05, 0.95}, 0, 0, 390, 520, {0.16, 0.9}},
        {"ends where it began, off", false, {0.3, 0.3}, 0, 0, 390, 520, {0.3, 0.3}},
    };
    auto& s = open(CaptureMode::timestamp);
    EXPECT_EQ(s.timestampRows()["header"], "CLOCK-IN");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets, clears or removes the setting before each drop. With no setting the haptic plays,
        // as value_or(true) below says.
        test::setHaptics(*defaults, c.haptics);
        s.session().setTimestampPosition(c.from);
        haptics.clear();
        s.dropTimestamp(c.dx, c.dy, c.width, c.height);
        EXPECT_NEAR(s.session().timestampPosition().x(), c.stored.x(), 1e-9);
        EXPECT_NEAR(s.session().timestampPosition().y(), c.stored.y(), 1e-9);
        EXPECT_EQ(haptics, c.haptics.value_or(true) ? std::vector<Haptic>{Haptic::selection} : std::vector<Haptic>{});
    }
}

TEST_F(CameraScreenTest, ThePDFChipLeavesForTheFileImporter)
{
    auto& s = open(CaptureMode::scan, true);
    router->setCameraMode(CaptureMode::scan);
    s.importPDF();
    settle();
    EXPECT_EQ(closes, (std::vector<std::string>{"dismiss"}));
    EXPECT_FALSE(router->cameraMode());
    EXPECT_EQ(camera->calls.back(), "stop");
    // The importer opens 260 ms after the screen has closed: not yet at 250, and 10 ms later it
    // does. The screen is destroyed in between, so the waiting call must not depend on it.
    advance(250ms);
    EXPECT_FALSE(router->isImportingFiles());
    screen.reset();  // the call outlives the screen
    advance(10ms);
    EXPECT_TRUE(router->isImportingFiles());

    closes.clear();
    auto& without = open(CaptureMode::scan);
    without.importPDF();
    settle();
    EXPECT_EQ(closes, (std::vector<std::string>{"dismiss"}));
    advance(260ms);  // the router's call ends, so nothing is left waiting on the test's clock
}

TEST_F(CameraScreenTest, StatusPanelsFollowTheCamerasStatus)
{
    camera->startsTo = CameraStatus::of(StatusKind::denied);
    auto& s = open(CaptureMode::scan);
    EXPECT_EQ(s.statusPanelQt()["title"], "Camera access is off");
    camera->startsTo = CameraStatus::failed("Device busy");
    // The start uses the screen's own token, so the camera keeps its owner. The screen learns of
    // the new state through the status signal alone.
    runOnMain(camera->start(s.screenID()));
    EXPECT_EQ(s.statusPanelQt()["message"], "Device busy");
    camera->startsTo = CameraStatus::of(StatusKind::running);
    runOnMain(camera->start(s.screenID()));
    EXPECT_TRUE(s.statusPanelQt().isEmpty());
}

// Live scanners ---------------------------------------------------------------------

TEST_F(CameraScreenTest, TheLiveScannerGetsTheDeviceOnlyAfterTheCameraStoodDown)
{
    auto& s = open(CaptureMode::scan);
    std::vector<std::string> seen;
    // Two connections to one signal: this one keeps the values sent, the next puts "ready" among
    // the camera's calls. The order between the camera standing down and the scanner being
    // released can then be read from one list.
    QObject::connect(&s, &CameraScreenModel::liveScannerReadyChanged, [&] {
        seen.push_back(s.liveScannerReady() ? "ready" : "not ready");
    });
    // The owner calls only, and when the scanner became ready among them.
    QObject::connect(&s, &CameraScreenModel::liveScannerReadyChanged, [&] {
        if (s.liveScannerReady())
            camera->calls.push_back("ready");
    });
    // Leaves out rearm and resetStability, which also land in the list and would upset an exact
    // comparison of the hand-over.
    const auto ownerCalls = [&] {
        std::vector<std::string> calls;
        for (const auto& c : camera->calls)
            if (c == "start" || c == "stop" || c == "standDown" || c == "ready")
                calls.push_back(c);
        return calls;
    };
    camera->calls.clear();
    s.selectJob(CameraJob::of(CaptureMode::qrCode));
    settle();
    EXPECT_EQ(ownerCalls(), (std::vector<std::string>{"standDown", "ready"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"ready"}));
    s.selectJob(CameraJob::of(CaptureMode::translate));
    settle();
    EXPECT_EQ(ownerCalls(), (std::vector<std::string>{"standDown", "ready"})) << "qrCode and translate hand nothing over";
    EXPECT_TRUE(s.liveScannerReady());
    const Uuid owner = *camera->owner();
    s.selectJob(CameraJob::of(CaptureMode::scan));
    settle();
    EXPECT_EQ(seen, (std::vector<std::string>{"ready", "not ready"}));
    EXPECT_EQ(ownerCalls().back(), "start");
    EXPECT_EQ(*camera->owner(), owner) << "the same token";
    EXPECT_EQ(camera->status().kind, StatusKind::running);

    // Back and forth while the camera starts: the end state is the route's.
    camera->startDelay = 100ms;
    s.selectJob(CameraJob::of(CaptureMode::qrCode));
    settle();
    s.selectJob(CameraJob::of(CaptureMode::scan));
    settle();
    s.selectJob(CameraJob::of(CaptureMode::qrCode));
    settle();
    advance(100ms);
    EXPECT_EQ(ownerCalls().back(), "ready");
    EXPECT_EQ(ownerCalls()[ownerCalls().size() - 2], "standDown");
    EXPECT_TRUE(s.liveScannerReady());
    EXPECT_EQ(camera->status().kind, StatusKind::idle);
}

TEST_F(CameraScreenTest, TheLiveCodeScannerReadsAPlayedCode)
{
    if (!quillo::test::haveTool("qrencode") || !quillo::test::haveTool("zbarimg"))
        GTEST_SKIP() << "needs qrencode and zbarimg";
    const auto picture = home() / "code.png";
    const std::string text = "https://example.org/quillo?scan=33";
    ASSERT_EQ(quillo::test::runTool({"qrencode", "-s", "12", "-m", "4", "-o", picture.string(), text}).exitCode, 0);
    auto zbar = quillo::test::runTool({"zbarimg", "--raw", "-q", picture.string()});
    ASSERT_EQ(zbar.exitCode, 0);
    // The payload is the last line; the reader may print notices before it.
    while (!zbar.output.empty() && (zbar.output.back() == '\n' || zbar.output.back() == '\r'))
        zbar.output.pop_back();
    // When there is no line end, rfind gives npos, and adding 1 wraps it to 0, so the whole output
    // is kept. The line ends at the back are removed first, or the last line would be empty.
    zbar.output = zbar.output.substr(zbar.output.rfind('\n') + 1);

    concurrency::Clock& system = concurrency::Clock::system();
    auto device = makeCamera(CameraChoice{CameraChoice::Kind::file, 0, picture}, system);
    camera->liveDevice = device.get();
    auto& s = open(CaptureMode::scan);
    s.live().setViewSize(366, 488);
    s.selectJob(CameraJob::of(CaptureMode::qrCode));
    ASSERT_TRUE(runMainUntil([&] { return s.covers().showsCodeResult(); }));
    EXPECT_EQ(s.covers().scannedCode()->payload, zbar.output);
    EXPECT_EQ(s.live().scannerKind(), "code");
    EXPECT_GT(camera->shownFrames->load(), 0) << "the scanner's frames are the preview's";
    const auto standDown = std::find(camera->calls.begin(), camera->calls.end(), "standDown");
    ASSERT_NE(standDown, camera->calls.end());
    // Searched from the first standDown onwards. The start made when the screen opened in scan
    // mode comes before it and is allowed; one after it would take the device from the scanner.
    EXPECT_EQ(std::find(standDown, camera->calls.end(), "start"), camera->calls.end());
    s.covers().dismissCodeResult();
    settle();
    EXPECT_EQ(std::find(standDown, camera->calls.end(), "start"), camera->calls.end())
        << "the device stays with the scanner";
    const Uuid owner = *camera->owner();
    s.selectJob(CameraJob::of(CaptureMode::scan));
    settle();
    EXPECT_EQ(s.live().scannerKind(), "");
    EXPECT_EQ(camera->calls.back(), "start");
    EXPECT_EQ(*camera->owner(), owner);
}

TEST_F(CameraScreenTest, AKeptLiveTranslationBecomesADocumentForTheTranslationFlow)
{
    auto& s = open(CaptureMode::translate, true);
    router->setCameraMode(CaptureMode::translate);
    const auto image = imaging::decode(test::textLinePhoto("Good morning"));
    ASSERT_TRUE(image);
    const auto [w, h] = test::pixelSize(test::textLinePhoto("Good morning"));
    concurrency::detach(s.keepLiveCapture(*image), &concurrency::MainExecutor::shared());
    // Lets the first keep run until it waits, with processing switched on. The second keep, made
    // below, meets that state and gives up.
    settle();
    EXPECT_TRUE(s.shooting().isProcessingCapture());
    concurrency::detach(s.keepLiveCapture(*image), &concurrency::MainExecutor::shared());  // returns at once
    ASSERT_TRUE(runMainUntil([&] { return !closes.empty(); }));
    EXPECT_EQ(closes, (std::vector<std::string>{"dismiss"}));
    EXPECT_FALSE(router->cameraMode()) << "closed, not only dismissed";
    EXPECT_EQ(camera->calls.back(), "stop");
    const auto pdf = translateFlowOpensOnTheKeptDocument();
    ASSERT_FALSE(pdf.empty());
    const auto images = quillo::test::listedImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_EQ(images[0].width, w);
    EXPECT_EQ(images[0].height, h);
    // At 150 pixels an inch the page measures the picture's pixels × 72 / 150 in points, so the
    // picture fills it at its own size.
    EXPECT_NEAR(images[0].xPPI, 150, 1) << "the page at the picture's size";
}

TEST_F(CameraScreenTest, WithoutTranslationLanguagesThePillSaysSo)
{
    struct NoPairs final : translation::TranslationEngine {
        std::vector<std::string> supportedLanguages() const override { return {}; }
        translation::PairStatus status(const std::string&, const std::string&) const override
        {
            return translation::PairStatus::unsupported;
        }
        std::shared_ptr<translation::TranslationSession> makeSession(const translation::TranslationConfiguration&) override
        {
            return nullptr;
        }
    } none;
    // The catalogue is built on an engine that offers no language and refuses each pair. The
    // camera still plays a picture with readable text, so the missing languages are what the
    // failure pill reports.
    translate::TranslationCatalogue catalogue{none};
    const auto picture = writeFile("lines.jpg", test::textLinePhoto("Good morning"));
    auto device = makeCamera(CameraChoice{CameraChoice::Kind::file, 0, picture}, concurrency::Clock::system());
    camera->liveDevice = device.get();
    auto& s = make(CaptureMode::translate, false, false, &catalogue);
    s.appeared();
    s.setActive(true);
    ASSERT_TRUE(runMainUntil([&] { return s.live().chrome()["pill"] == "failure"; }));
    EXPECT_EQ(s.live().chrome()["pillText"],
              "Translation isn't available on this device: no translation languages are installed.");
    EXPECT_EQ(s.live().chrome()["source"], "Auto");
    s.selectJob(CameraJob::of(CaptureMode::scan));
    settle();
    EXPECT_EQ(s.live().scannerKind(), "") << "leaving the mode ends the scanner";
}

TEST_F(CameraScreenTest, ALiveScannerThatCannotReadSaysWhyInTheBanner)
{
    using capture::CodeScannerView;
    using capture::LiveTranslateScanner;
    struct Case {
        const char* name;
        CaptureMode mode;
        bool device;
        bool refusesToOpen;
        bool accessRefused;
        std::optional<std::string> message;
    };
    const std::string couldNotStart = LiveTranslateScanner::kStartFailurePrefix;
    const Case cases[] = {
        {"text: the device does not open", CaptureMode::translate, true, true, false,
         couldNotStart + "The camera could not be opened."},
        {"text: access refused", CaptureMode::translate, true, false, true, LiveTranslateScanner::kUnavailableMessage},
        {"text: no device", CaptureMode::translate, false, false, false, LiveTranslateScanner::kUnavailableMessage},
        {"code: access refused", CaptureMode::qrCode, true, false, true, CodeScannerView::kUnavailableMessage},
        {"code: no device", CaptureMode::qrCode, false, false, false, CodeScannerView::kUnavailableMessage},
        {"code: the device does not open, tried again quietly", CaptureMode::qrCode, true, true, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cameradevice::SyntheticScript script;
        // The device exists but refuses to be opened. This differs from having no device or no
        // access, which give the scanner's general message.
        script.refuseInput = c.refusesToOpen;
        cameradevice::SyntheticCamera device(script, clock);
        camera = std::make_unique<FakeCamera>(clock);
        camera->liveDevice = c.device ? &device : nullptr;
        if (c.accessRefused)
            camera->setAccess(cameradevice::CameraAuthorization::denied);
        auto& s = open(c.mode);
        // Ready in each of these cases: it says that the camera has stood down, not that the
        // scanner can read.
        EXPECT_TRUE(s.liveScannerReady());
        EXPECT_EQ(s.session().errorMessage(), c.message);
        // The device is a local of this loop and the camera is replaced in the next round, so the
        // screen has to go before either of them.
        screen.reset();
        settle();
    }
}

// `apertium -u eng-spa` on the text alone.
std::string spanishByTheTool(const fs::path& folder, const std::string& text)
{
    const auto in = folder / "apertium-in.txt";
    std::ofstream(in, std::ios::binary) << text;
    // With -u the tool does not mark words it cannot translate, so its output is plain text that
    // can be compared with the overlay. The input is written without a line end.
    const auto result = quillo::test::runTool({"apertium", "-u", "eng-spa", in.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST_F(CameraScreenTest, EnglishLinesOfAPlayedPictureAreTranslatedIntoSpanishAndKept)
{
    if (!fs::exists("/usr/share/apertium/modes/eng-spa.mode") || !quillo::test::haveTool("apertium"))
        GTEST_SKIP() << "apertium-eng-spa is not installed";
    const std::vector<std::string> lines{"Good morning", "The library opens at nine"};
    namespace text = quillo::test::vision;
    const auto page = text::textImage(960, 720, {{lines[0], {80, 200}}, {lines[1], {80, 400}}}, text::kLatinFamily, 56);
    const auto picture = writeFile("lines.png", imaging::encodePNG(page).value());
    auto device = makeCamera(CameraChoice{CameraChoice::Kind::file, 0, picture}, concurrency::Clock::system());
    camera->liveDevice = device.get();
    translation::ApertiumEngine engine;
    translate::TranslationCatalogue catalogue{engine};
    // The screen goes before the device, engine and catalogue it uses, however the test ends.
    const struct ScreenFirst {
        std::unique_ptr<CameraScreenModel>& screen;
        ~ScreenFirst() { screen.reset(); }
    } screenFirst{screen};
    defaults->set("translate.target", "es");
    auto& s = make(CaptureMode::translate, true, false, &catalogue);
    router->setCameraMode(CaptureMode::translate);
    s.live().setViewSize(480, 360);
    std::vector<QString> pills;
    QObject::connect(&s.live(), &CameraLive::chromeChanged, [&] {
        // A text is kept only when it differs from the last one, so the list shows the pill's
        // course without repeats. It is looked through later for a message that has gone by then.
        const QString pill = s.live().chrome()["pillText"].toString();
        if (pills.empty() || pills.back() != pill)
            pills.push_back(pill);
    });
    s.appeared();
    s.setActive(true);
    const auto& live = s.live().translation().model();
    const auto translated = [&] {
        // The number of lines is checked first: with no lines found yet, the loop would have
        // nothing to object to and the answer would be true.
        if (live.items().size() != lines.size())
            return false;
        for (const auto& item : live.items())
            if (!live.translations().contains(item.transcript))
                return false;
        return true;
    };
    // Frame by frame on the screen's clock, each step given a moment for the
    // reading and the engine's answers.
    for (int frame = 0; frame < 900 && !translated(); ++frame) {
        clock.advance(100ms);
        concurrency::MainExecutor::shared().runUntil(translated, 100ms);
    }
    ASSERT_TRUE(translated()) << live.items().size() << " lines, " << live.translations().size() << " translated";
    EXPECT_EQ(live.detected(), translate::TranslationLanguage{"en"});
    const QVariantList overlay = s.live().translation().items();
    ASSERT_EQ(overlay.size(), 2);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(live.items()[i].transcript, lines[i]);
        const QVariantMap row = overlay[static_cast<int>(i)].toMap();
        EXPECT_TRUE(row["hasTranslation"].toBool());
        // Each line is translated alone by the command-line tool, so the expected text follows the
        // language data installed on the machine instead of being fixed here.
        EXPECT_EQ(row["translation"].toString().toStdString(), spanishByTheTool(home(), lines[i]));
    }
    const QVariantMap chrome = s.live().chrome();
    EXPECT_EQ(chrome["source"], "English");
    EXPECT_EQ(chrome["target"], "Spanish");
    EXPECT_EQ(chrome["pill"], "none") << "every line translated";
    EXPECT_NE(std::find(pills.begin(), pills.end(), QStringLiteral("Reading 2 lines…")), pills.end())
        << pills.size() << " pills, the last: " << pills.back().toStdString();

    // The shutter twice: the first still becomes the document, the second keep returns at once.
    s.live().requestCapture();
    s.live().requestCapture();
    ASSERT_TRUE(runMainUntil([&] { return !closes.empty(); }));
    EXPECT_EQ(closes, (std::vector<std::string>{"dismiss"}));
    EXPECT_FALSE(router->cameraMode());
    EXPECT_EQ(camera->calls.back(), "stop");
    EXPECT_EQ(s.live().scannerKind(), "") << "the live scanner is the camera here: it stops too";
    const auto pdf = translateFlowOpensOnTheKeptDocument();
    ASSERT_FALSE(pdf.empty());
    const auto images = quillo::test::listedImages(pdf);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].encoding, "jpeg");
    EXPECT_NEAR(images[0].xPPI, 150, 1);
    EXPECT_NEAR(images[0].yPPI, 150, 1);
    // The page is the picture's size at 150 pixels an inch.
    double width = 0, height = 0;
    const std::string size = quillo::test::pageSizeLine(pdf);
    // sscanf returns how many numbers it read, so 2 means both were found. The size is in points:
    // a picture 960 pixels wide, for example, gives 960 × 72 / 150, or 460.8.
    ASSERT_EQ(std::sscanf(size.c_str(), "Page size: %lf x %lf", &width, &height), 2) << size;
    EXPECT_NEAR(width, images[0].width * 72.0 / 150, 0.5) << size;
    EXPECT_NEAR(height, images[0].height * 72.0 / 150, 0.5) << size;
}

}  // namespace
}  // namespace quillo::camera
