/*
 * Drives a real CameraController over a scripted camera in virtual time and checks the status,
 * zoom, detection and photos that come out. The fixture builds the pair from a script, and its
 * helpers alternate between draining the session, video and main queues and advancing the clock,
 * so timed behaviour such as retries and auto-capture is reached without real waiting. Operations
 * that suspend go through run(), while plain setters and camera events need settle() before their
 * effect on the device can be read. Table tests rebuild the pair for a fresh script but share one
 * clock, which keeps moving forward. The last test leaves the fixture and checks process exit in a
 * child process.
 */
#include "quillo/capture/ui/CameraController.h"

#include "quillo/capture/FrameDelegate.h"
#include "quillo/capture/ui/PreviewFrames.h"

#include "platform/camera/FrameSourceCamera.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"
#include "platform/imaging/Image.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace quillo::capture {
namespace {

using namespace std::chrono_literals;
using cameradevice::CameraAuthorization;
using cameradevice::CameraPosition;
using cameradevice::ScenePose;
using cameradevice::SyntheticCamera;
using cameradevice::SyntheticScript;
using cameradevice::SyntheticStep;
using concurrency::MainExecutor;
using concurrency::Task;
using concurrency::VirtualClock;
using foundation::Uuid;
using Kind = CameraStatus::Kind;

// A page seen a little in perspective, well inside the picture.
const ScenePose kPage{{{0.2, 0.18}, {0.8, 0.2}, {0.84, 0.8}, {0.16, 0.78}}};

// At 10 frames a second a new frame is due every 100 ms, the step play() takes. The 4:3 photo size
// is what later tests expect as sensor dimensions, and the page stands for a minute unless a test
// replaces the steps.
SyntheticScript stillPage(double seconds = 60)
{
    SyntheticScript script;
    script.videoSize = {320, 240};
    script.photoSize = {1280, 960};
    script.fps = 10;
    script.steps = {SyntheticStep{seconds, kPage, 0.0005, false}};
    return script;
}

// Posts a marker and blocks until it runs. The executor is serial, so everything queued earlier
// has finished by then, but work that those jobs post elsewhere may not have. Called from a job on
// the same queue it would wait for itself for ever.
void waitFor(concurrency::SerialExecutor& queue)
{
    std::promise<void> done;
    queue.post([&] { done.set_value(); });
    done.get_future().wait();
}

// The fixture owns the camera, the clock and the patience text that the controller reaches through
// raw pointers and a callback, so the controller has to be destroyed before any of them.
class ControllerTest : public ::testing::Test {
protected:
    // Assigning the camera destroys the previous one while an old controller may still point at
    // it, so a test that calls this again resets the controller first. Patience is handed over as
    // a callback reading the fixture's field, which lets a test choose it without changing the
    // script.
    void make(SyntheticScript script)
    {
        camera = std::make_unique<SyntheticCamera>(std::move(script), clock);
        controller = std::make_unique<CameraController>(CameraController::Environment{
            camera.get(), &camera->access(), &clock, &MainExecutor::shared(), [this] { return patience; }});
    }

    void TearDown() override
    {
        // The stop only queues device work, so settle() lets that work finish while the camera
        // still exists. The controller then goes first because its environment holds raw pointers
        // to the camera and its access object.
        if (controller) {
            controller->stop(std::nullopt);
            settle();
        }
        controller.reset();
        camera.reset();
    }

    // Runs a controller operation to its end, moving virtual time in small
    // steps whenever it waits on the clock. Time moves only once every hop
    // between the queues has run and nothing has come back from other threads
    // (the camera's photo queue) for a while, so how far it moves does not
    // depend on how busy the machine is.
    void run(Task<void> task)
    {
        // The wrapper sets this flag by reference once the operation returns, so the flag must
        // stay alive until the task is finished.
        bool done = false;
        concurrency::detach(concurrency::taskFrom([&done, t = std::move(task)]() mutable -> Task<void> {
                                co_await std::move(t);
                                done = true;
                            }),
                            &MainExecutor::shared());
        // Calling settle() inside the predicate makes the wait pump the session and video queues
        // as well. A result that hops from a camera thread through those queues to the main thread
        // therefore counts as progress and holds time back.
        auto progressed = [&] { return done || settle() > 0; };
        // The bound turns a hang into a failure: 400 rounds of 50 ms allow at most 20 s of virtual
        // time. A retry delay of 350 ms needs seven advances.
        for (int i = 0; i < 400 && !done; ++i) {
            while (!done && settle() > 0) {
            }
            // The 20 ms here are real time, spent waiting for other threads, whereas the 50 ms
            // below are virtual. Advancing without this wait could let a timeout overtake a photo
            // that is still being made.
            if (!done && !MainExecutor::shared().runUntil(progressed, 20ms))
                clock.advance(50ms);
        }
        // A fatal assertion in a helper leaves only the helper, so the calling test goes on to its
        // own expectations after a failure here.
        ASSERT_TRUE(done);
    }

    // Lets the work queued so far run; returns how many main-thread jobs ran.
    std::size_t settle()
    {
        // Drained in the direction results travel: session work first, then frames, then the
        // main-thread jobs both have posted. One pass is not always enough, since a main-thread
        // job can queue new session work; run() therefore repeats until nothing more runs.
        waitFor(controller->sessionQueue());
        waitFor(controller->videoQueue());
        return MainExecutor::shared().runUntilIdle();
    }

    // Moves time frame by frame, letting each frame through detection.
    void play(std::chrono::milliseconds span)
    {
        // Settling after every step gives each frame its own pass through detection, where one
        // large jump could bring several due at once. A span of 3000 ms makes 30 steps, and one
        // that is not a multiple of 100 ms is rounded up.
        for (auto t = 0ms; t < span; t += 100ms) {
            clock.advance(100ms);
            settle();
        }
    }

    // Declared ahead of the camera and controller, which refer to it, so it is destroyed after
    // them.
    VirtualClock clock;
    std::string patience;
    std::unique_ptr<SyntheticCamera> camera;
    std::unique_ptr<CameraController> controller;
};

TEST_F(ControllerTest, ANewControllerHasTheDocumentedDefaults)
{
    make(stillPage());
    const CameraController& c = *controller;
    EXPECT_EQ(c.status(), CameraStatus::of(Kind::idle));
    EXPECT_EQ(c.quality(), CameraQuality::hd);
    // These are the values held before any device is opened. The default sensor size is 4:3, which
    // gives the upright aspect 3024 ÷ 4032 = 0.75, and a maximum zoom of 1 leaves no zoom range
    // yet.
    EXPECT_EQ(c.sensorDimensions(), (SizeF{4032, 3024}));
    EXPECT_DOUBLE_EQ(c.previewAspect(), 0.75);
    EXPECT_DOUBLE_EQ(c.zoom(), 1);
    EXPECT_DOUBLE_EQ(c.maximumZoom(), 1);
    EXPECT_TRUE(c.isDetectionEnabled());
    EXPECT_TRUE(c.isAutoCaptureEnabled());
    EXPECT_TRUE(c.prefersUltraWide());
    EXPECT_FALSE(c.owner());
    EXPECT_FALSE(c.prefersMaximumResolution());
    EXPECT_EQ(c.stability().framesRequired(), 7);
    EXPECT_EQ(c.stability().armingFrames(), 6);
}

TEST_F(ControllerTest, AssigningAQualitySetsTheResolutionPreference)
{
    make(stillPage());
    QSignalSpy spy(controller.get(), &CameraController::prefersMaximumResolutionChanged);
    controller->setQuality(CameraQuality::hd);  // the same quality still sets the flag
    EXPECT_TRUE(controller->prefersMaximumResolution());
    controller->setQuality(CameraQuality::large);
    EXPECT_FALSE(controller->prefersMaximumResolution());
    // One change for each assignment: hd turned the flag on although the quality stayed the same,
    // and large turned it off.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(ControllerTest, StartingWalksConfiguringToRunningAndPublishesTheDevice)
{
    make(stillPage());
    std::vector<std::string> seen;
    QObject guard;  // disconnects before `seen` goes
    QObject::connect(controller.get(), &CameraController::statusChanged, &guard,
                     [&] { seen.push_back(std::string(rawValue(controller->status().kind))); });
    run(controller->start(Uuid::random()));
    // The exact list also rules out repeated notifications and any passing state in between.
    EXPECT_EQ(seen, (std::vector<std::string>{"configuring", "running"}));
    EXPECT_TRUE(camera->isRunning());
    EXPECT_EQ(controller->sensorDimensions(), (SizeF{1280, 960}));
    // The preview is upright while the sensor is landscape, so the aspect is 960 ÷ 1280.
    EXPECT_DOUBLE_EQ(controller->previewAspect(), 0.75);
    EXPECT_DOUBLE_EQ(controller->maximumZoom(), 8);  // the device offers 15
    EXPECT_DOUBLE_EQ(controller->wideAngleZoom(), 2);
    EXPECT_TRUE(controller->hasUltraWide());
    EXPECT_DOUBLE_EQ(controller->zoom(), 1);  // ultra-wide preferred and able to focus
    // Zoom relative to the wide lens: device zoom 1 divided by the wide lens's 2 gives the 0.5
    // expected here.
    EXPECT_DOUBLE_EQ(controller->relativeZoom(), 0.5);
    EXPECT_TRUE(controller->isTorchAvailable());
}

TEST_F(ControllerTest, StartingZoomFollowsTheLensAndThePreference)
{
    struct Case {
        const char* name;
        bool triple;
        bool ultraAutoFocus;
        bool prefersUltraWide;
        double zoom;
    };
    // Zoom 1 is the widest lens the device has. On a triple-lens device that is the ultra-wide
    // one, used at the start only if it is preferred and can focus by itself; otherwise the start
    // moves to the wide lens at 2.
    const Case cases[] = {
        {"single lens starts at 1", false, true, true, 1},
        {"triple lens, ultra-wide preferred", true, true, true, 1},
        {"triple lens, wide preferred", true, true, false, 2},
        {"ultra-wide without auto-focus", true, false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = stillPage();
        script.tripleLens = c.triple;
        script.ultraWideAutoFocus = c.ultraAutoFocus;
        // The old controller goes before make() replaces the camera it points to.
        controller.reset();
        make(script);
        controller->setUltraWide(c.prefersUltraWide);
        run(controller->start(std::nullopt));
        EXPECT_DOUBLE_EQ(controller->zoom(), c.zoom);
        // The published zoom could be right while the lens was never told, so the device's own
        // setting is checked too.
        EXPECT_DOUBLE_EQ(camera->controls().zoom, c.zoom);
        controller->stop(std::nullopt);
        settle();
    }
}

// Covers a hand-over between two screens, where the new one starts before the old one has stopped.
// The late stop from the old screen must not switch off the camera the new one is using.
TEST_F(ControllerTest, TheScreenThatStartedLastOwnsTheCamera)
{
    make(stillPage());
    const Uuid a = Uuid::random();
    const Uuid b = Uuid::random();
    run(controller->start(a));
    run(controller->start(b));  // running: only takes ownership
    // The second start found the session running and did not open the device again.
    EXPECT_EQ(camera->openCalls(), 1);
    controller->stop(a);
    settle();
    EXPECT_EQ(controller->status(), CameraStatus::of(Kind::running));
    EXPECT_TRUE(camera->isRunning());
    controller->stop(b);
    EXPECT_EQ(controller->status(), CameraStatus::of(Kind::idle));  // at once, before the session stops
    settle();
    EXPECT_FALSE(camera->isRunning());
    EXPECT_EQ(controller->owner(), b);  // nothing clears the owner
    run(controller->standDown(a));      // ignored: b is recorded
    EXPECT_EQ(controller->status(), CameraStatus::of(Kind::idle));
}

// An id is compared only when both sides have one: a stop goes through if no owner is recorded or
// if the caller gives no id.
TEST_F(ControllerTest, StopsWithoutAnOwnerCheck)
{
    make(stillPage());
    run(controller->start(std::nullopt));
    controller->stop(Uuid::random());  // no owner recorded: any id stops it
    settle();
    EXPECT_FALSE(camera->isRunning());

    run(controller->start(Uuid::random()));
    controller->stop(std::nullopt);  // no id: always stops
    settle();
    EXPECT_FALSE(camera->isRunning());
    EXPECT_TRUE(controller->isFramePaused());
}

TEST_F(ControllerTest, StandDownReturnsOnlyOnceTheSessionHasStopped)
{
    make(stillPage());
    const Uuid a = Uuid::random();
    run(controller->start(a));
    // run() returns once the awaited operation has ended, so the device state read next shows what
    // standDown itself waited for. A plain stop() would need a settle() first.
    run(controller->standDown(a));
    EXPECT_FALSE(camera->isRunning());  // no settle needed
    EXPECT_EQ(controller->status(), CameraStatus::of(Kind::idle));
}

// The device changes hands twice: the controller stands down, a reader installs its own frame
// handler and shows frames through the preview sink, and then the controller starts again and must
// reinstall its own handler. The reader's count and the preview's count together show who receives
// the frames.
TEST_F(ControllerTest, AReaderThatHadTheDeviceShowsItsFramesAndGivesThemBackAtTheNextStart)
{
    make(stillPage());
    const Uuid a = Uuid::random();
    run(controller->start(a));
    run(controller->standDown(a));

    // A live reader takes the device over and shows what it reads through the preview.
    concurrency::SerialExecutor readerQueue("reader");
    // Written on the reader's queue and read on the test's thread, hence atomic.
    std::atomic<int> read{0};
    const auto show = controller->previewSink();
    camera->setFrameHandler(&readerQueue, [&read, show](const cameradevice::PixelBuffer& frame) {
        ++read;
        show(frame);
    });
    camera->startRunning();
    const int shownBefore = controller->previewFrame();
    for (int i = 0; i < 5; ++i) {
        clock.advance(100ms);
        // The reader's queue is drained before settle(), so the frame has been passed to the sink
        // by the time the main-thread jobs run. The other way round, the last frame could still be
        // missing from the count.
        waitFor(readerQueue);
        settle();
    }
    EXPECT_EQ(read.load(), 5);
    EXPECT_EQ(controller->previewFrame(), shownBefore + 5) << "each frame read is shown";
    const auto latest = controller->previewFrames()->latest();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->width, 320);
    EXPECT_FALSE(controller->detectedQuad()) << "the reader's frames are not the detector's";
    // The handler refers to this test's queue and counter, so it is taken off before the device
    // stops and well before those locals go.
    camera->setFrameHandler(nullptr, {});
    camera->stopRunning();

    // The next start takes the frames back: they are shown and reach detection again.
    run(controller->start(a));
    // Both counts are taken after the restart, so only the frames of the following three seconds
    // are compared. About 30 frames are due and more than 20 must be shown, which leaves room for
    // a few lost around the start, while the reader must get none.
    const int readBefore = read.load(), shownAgain = controller->previewFrame();
    play(3000ms);
    waitFor(readerQueue);
    EXPECT_EQ(read.load(), readBefore);
    EXPECT_GT(controller->previewFrame(), shownAgain + 20);
    EXPECT_TRUE(controller->detectedQuad()) << "the page is found again";
}

TEST_F(ControllerTest, AuthorisationDecidesBetweenDeniedAndRunning)
{
    struct Case {
        const char* name;
        CameraAuthorization status;
        bool grant;
        Kind want;
    };
    // The first two rows would grant a request if one were made, yet still expect denied: only an
    // undetermined status lets the answer to a request decide.
    const Case cases[] = {
        {"restricted", CameraAuthorization::restricted, true, Kind::denied},
        {"denied", CameraAuthorization::denied, true, Kind::denied},
        {"asked and refused", CameraAuthorization::notDetermined, false, Kind::denied},
        {"asked and granted", CameraAuthorization::notDetermined, true, Kind::running},
        {"authorised", CameraAuthorization::authorized, true, Kind::running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = stillPage();
        script.authorization = c.status;
        script.grantOnRequest = c.grant;
        controller.reset();
        make(script);
        run(controller->start(std::nullopt));
        EXPECT_EQ(controller->status().kind, c.want);
    }
}

TEST_F(ControllerTest, ALaterStartAfterAccessIsGrantedRuns)
{
    auto script = stillPage();
    script.authorization = CameraAuthorization::notDetermined;
    script.grantOnRequest = false;
    make(script);
    run(controller->start(std::nullopt));
    EXPECT_EQ(controller->status().kind, Kind::denied);
    // The denial must not stick. The same controller is started again and has to read the
    // authorisation afresh.
    camera->access().setStatus(CameraAuthorization::authorized);  // granted in the settings
    run(controller->start(std::nullopt));
    EXPECT_EQ(controller->status().kind, Kind::running);
}

TEST_F(ControllerTest, ASlowSessionGetsOneRetry)
{
    struct Case {
        const char* name;
        int startsBeforeRunning;
        Kind want;
        int startCalls;
    };
    // startsBeforeRunning is the number of start calls the device needs, with 0 meaning that it
    // never runs. The last row ends idle after two calls, so there is exactly one retry and no
    // error status.
    const Case cases[] = {
        {"runs at once", 1, Kind::running, 1},
        {"runs on the retry after 0.35 s", 2, Kind::running, 2},
        {"never runs", 0, Kind::idle, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = stillPage();
        script.startsBeforeRunning = c.startsBeforeRunning;
        controller.reset();
        make(script);
        // The clock is shared by the rows and never reset, so the delay is measured from here.
        const auto before = clock.now();
        run(controller->start(std::nullopt));
        EXPECT_EQ(controller->status().kind, c.want);
        EXPECT_EQ(camera->startCalls(), c.startCalls);
        if (c.startCalls == 2) {
            EXPECT_GE(clock.now() - before, 350ms);
        }
    }
}

TEST_F(ControllerTest, ConfigurationFailuresSetTheirStatus)
{
    struct Case {
        const char* name;
        std::vector<CameraPosition> lenses;
        bool refuseInput;
        bool refuseLock;
        CameraStatus want;
    };
    // Each row stops configuration at a later stage: no lens to choose, a lens that cannot be
    // opened, and an open device that cannot be locked for set-up. The last two carry a text, so
    // the whole status is compared and not only its kind.
    const Case cases[] = {
        {"no camera", {}, false, false, CameraStatus::of(Kind::unavailable)},
        {"input refused", {CameraPosition::back}, true, false, CameraStatus::failed("The camera could not be opened.")},
        {"lock refused", {CameraPosition::back}, false, true, CameraStatus::failed("The camera could not be set up.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = stillPage();
        script.lenses = c.lenses;
        script.refuseInput = c.refuseInput;
        script.refuseLock = c.refuseLock;
        controller.reset();
        make(script);
        run(controller->start(std::nullopt));
        EXPECT_EQ(controller->status(), c.want);
        EXPECT_FALSE(camera->isRunning());
    }
}

TEST_F(ControllerTest, NoDeviceAtAllIsUnavailable)
{
    // The fixture's camera stays null here, and TearDown still works because the controller has
    // its queues without a device.
    controller = std::make_unique<CameraController>(
        CameraController::Environment{nullptr, nullptr, &clock, &MainExecutor::shared(), {}});
    run(controller->start(std::nullopt));
    EXPECT_EQ(controller->status(), CameraStatus::of(Kind::unavailable));
}

// Both halves interrupt a running session and differ in whether an owner is recorded. Without one
// nobody is known to be waiting for the camera, so it stays idle; with one, the runtime error
// raised in the second half leads to a restart.
TEST_F(ControllerTest, AnInterruptionEndsIdleAndItsEndRestartsOnlyWithAnOwner)
{
    make(stillPage());
    run(controller->start(std::nullopt));
    camera->raise(cameradevice::CameraEvent::interrupted);
    settle();
    EXPECT_EQ(controller->status().kind, Kind::idle);
    camera->raise(cameradevice::CameraEvent::interruptionEnded);
    settle();
    EXPECT_EQ(controller->status().kind, Kind::idle);  // no owner recorded

    run(controller->start(Uuid::random()));
    camera->raise(cameradevice::CameraEvent::interrupted);
    settle();
    EXPECT_EQ(controller->status().kind, Kind::idle);
    camera->raise(cameradevice::CameraEvent::runtimeError);
    // The restart is begun by the controller and not by the test, so there is no task to hand to
    // run(). Repeated settling carries it across the queues, and the bound of 20 ends the loop if
    // it never gets there.
    for (int i = 0; i < 20 && controller->status().kind != Kind::running; ++i)
        settle();
    EXPECT_EQ(controller->status().kind, Kind::running);
    EXPECT_TRUE(camera->isRunning());
}

TEST_F(ControllerTest, SwitchingToTheFrontCameraTurnsTheTorchOffAndKeepsTheStatus)
{
    make(stillPage());
    run(controller->start(std::nullopt));
    controller->setTorchOn(true);
    settle();
    EXPECT_TRUE(camera->isTorchOn());
    // Attached after the start, so it counts only what the switch publishes. Zero means the screen
    // sees no configuring state while the lenses change.
    QSignalSpy status(controller.get(), &CameraController::statusChanged);
    const int opens = camera->openCalls();
    run(controller->useFrontCamera(true));
    // Asking again for the lens already in use must not configure the device a second time.
    run(controller->useFrontCamera(true));
    EXPECT_EQ(camera->openCalls(), opens + 1);  // configured once
    EXPECT_FALSE(controller->isTorchOn());
    EXPECT_FALSE(camera->isTorchOn());
    EXPECT_EQ(status.count(), 0);
    EXPECT_FALSE(controller->isTorchAvailable());  // the front lens has none
    EXPECT_DOUBLE_EQ(controller->wideAngleZoom(), 1);
}

TEST_F(ControllerTest, ZoomIsClampedToTheUserRange)
{
    make(stillPage());
    run(controller->start(std::nullopt));
    // The range is 1 to 8: 0.5 is raised to 1 and 20 is lowered to 8. The published value changes
    // at once, but the device is set on the session queue, so its value is read only after
    // settle().
    controller->setZoom(0.5);
    EXPECT_DOUBLE_EQ(controller->zoom(), 1);
    controller->setZoom(20);
    EXPECT_DOUBLE_EQ(controller->zoom(), 8);
    settle();
    EXPECT_DOUBLE_EQ(camera->controls().zoom, 8);
    QSignalSpy spy(controller.get(), &CameraController::zoomChanged);
    controller->setUltraWide(true);  // already preferred: nothing at all
    EXPECT_EQ(spy.count(), 0);
    // Giving up the ultra-wide lens moves the zoom to the wide lens's factor, 2, from wherever it
    // stood.
    controller->setUltraWide(false);
    EXPECT_DOUBLE_EQ(controller->zoom(), 2);
}

TEST_F(ControllerTest, ATapFocusesAtTheDevicePoint)
{
    make(stillPage());
    run(controller->start(std::nullopt));
    // 195 ÷ 390 and 422 ÷ 844 are both 0.5. The centre stays the centre when the picture is turned
    // or cropped evenly, so the expected device point needs no further conversion.
    controller->focusAtViewPoint(195, 422, 390, 844);  // the centre of the view
    settle();
    const auto point = camera->controls().focusPoint;
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->x, 0.5, 1e-9);
    EXPECT_NEAR(point->y, 0.5, 1e-9);
}

TEST_F(ControllerTest, AStillPageIsFoundSteadiedAndShotOnce)
{
    make(stillPage());
    run(controller->start(std::nullopt));
    QSignalSpy ticks(controller.get(), &CameraController::autoCaptureTickChanged);
    // Thirty frames, well beyond the seven steady detections needed, so a trigger that repeated on
    // later frames would show up in the tick count.
    play(3000ms);
    ASSERT_TRUE(controller->detectedQuad());
    const auto quad = *controller->detectedQuad();
    EXPECT_NEAR(quad.topLeft.x, kPage[0].x, 0.03);
    EXPECT_NEAR(quad.topLeft.y, kPage[0].y, 0.03);
    EXPECT_NEAR(quad.bottomRight.x, kPage[2].x, 0.03);
    EXPECT_NEAR(quad.bottomRight.y, kPage[2].y, 0.03);
    EXPECT_GE(controller->stabilityProgress(), 1.0);
    EXPECT_EQ(controller->autoCaptureTick(), 1);  // once, not once per frame
    EXPECT_EQ(ticks.count(), 1);
    // After a shot auto-capture suspends itself, and the page lying still does not lift that; it
    // takes the rearm below.
    EXPECT_TRUE(controller->isAutoCaptureSuspended());

    // Rearming drops the quad and the progress at once but lifts the suspension only after 0.9 s,
    // which leaves time to change the page.
    controller->rearmAutoCapture();
    EXPECT_FALSE(controller->detectedQuad());
    EXPECT_EQ(controller->stabilityProgress(), 0);
    play(800ms);
    EXPECT_TRUE(controller->isAutoCaptureSuspended());  // not before 0.9 s
    EXPECT_EQ(controller->autoCaptureTick(), 1);
    // Now 2.8 s after the rearm. Even at one detection every 200 ms, the pause of 0.9 s and seven
    // detections of 1.4 s end at 2.3 s, so a second shot fits.
    play(2000ms);
    EXPECT_EQ(controller->autoCaptureTick(), 2);
}

TEST_F(ControllerTest, PatienceSetsHowManyDetectionsItTakes)
{
    struct Case {
        const char* name;
        const char* setting;
        int detections;
    };
    // The setting is matched by its exact spelling: "Snappy" is not recognised and gets the
    // balanced count of 7.
    const Case cases[] = {{"snappy", "snappy", 5}, {"balanced", "balanced", 7}, {"relaxed", "relaxed", 10},
                          {"wrong case", "Snappy", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        patience = c.setting;
        controller.reset();
        make(stillPage());
        run(controller->start(std::nullopt));
        int detections = 0;
        // The loop ends as soon as the shot fires, and the detection that fires it is still
        // counted in that pass. The limit of 40 passes, 8 s of virtual time, ends a row that never
        // fires.
        for (int i = 0; i < 40 && controller->autoCaptureTick() == 0; ++i) {
            clock.advance(200ms);  // one detection per throttle interval
            settle();
            if (controller->detectedQuad())
                ++detections;
        }
        EXPECT_EQ(detections, c.detections);
        EXPECT_EQ(controller->autoCaptureTick(), 1);
    }
}

TEST_F(ControllerTest, AnEmptyFrameOrDisabledDetectionClearsTheQuad)
{
    auto script = stillPage();
    // The page is there until 1.5 s, gone until 2.5 s and then back. The plays below reach 1.0,
    // 2.0 and 2.6 s, one in each part.
    script.steps = {SyntheticStep{1.5, kPage, 0, false}, SyntheticStep{1, std::nullopt, 0, false},
                    SyntheticStep{60, kPage, 0, false}};
    make(script);
    run(controller->start(std::nullopt));
    play(1000ms);
    EXPECT_TRUE(controller->detectedQuad());
    play(1000ms);  // the page has left
    EXPECT_FALSE(controller->detectedQuad());
    EXPECT_EQ(controller->stabilityProgress(), 0);
    // Losing the page also empties the tracker, so steadiness gathered before the gap cannot count
    // towards a shot after it.
    EXPECT_EQ(controller->stability().framesSeen(), 0);
    play(600ms);
    EXPECT_TRUE(controller->detectedQuad());

    QSignalSpy quads(controller.get(), &CameraController::detectedQuadChanged);
    // Switching detection off clears the quad in the call itself, without waiting for a frame, and
    // notifies once.
    controller->setDetectionEnabled(false);
    EXPECT_FALSE(controller->detectedQuad());
    EXPECT_EQ(quads.count(), 1);
    play(1000ms);  // results no longer feed the tracker
    EXPECT_FALSE(controller->detectedQuad());
    EXPECT_EQ(controller->stability().framesSeen(), 0);
}

TEST_F(ControllerTest, AnExpectedCardIsFoundAndAPageIsNot)
{
    auto script = stillPage();
    script.subject = cameradevice::SyntheticSubject::card;
    // A card held across the upright frame: 0.6 wide, 0.6 × 0.75 ÷ 1.585 tall.
    script.steps = {SyntheticStep{60, ScenePose{{{0.2, 0.4}, {0.8, 0.4}, {0.8, 0.684}, {0.2, 0.684}}}, 0, false}};
    make(script);
    // Width over height, 85.6 ÷ 54 ≈ 1.585, the ratio from which the card's height in the script
    // was worked out.
    controller->setExpectedQuadAspect(85.6 / 54);
    run(controller->start(std::nullopt));
    play(1500ms);
    ASSERT_TRUE(controller->detectedQuad());
    EXPECT_NEAR(controller->detectedQuad()->topLeft.x, 0.2, 0.03);
    EXPECT_NEAR(controller->detectedQuad()->bottomLeft.y, 0.684, 0.03);

    // The expectation changes while the camera runs, so the same card, now far from the wanted
    // shape, has to be dropped.
    controller->setExpectedQuadAspect(3.0);  // nothing that wide in view
    play(1500ms);
    EXPECT_FALSE(controller->detectedQuad());
}

TEST_F(ControllerTest, CaptureRefusesUnlessRunning)
{
    make(stillPage());
    std::optional<CaptureError> error;
    // capture() reports failure by exception, which is caught inside the coroutine so that run()
    // still sees its task finish.
    run(concurrency::taskFrom([&]() -> Task<void> {
        try {
            co_await controller->capture();
        } catch (const CaptureFailure& failure) {
            error = failure.code;
        }
    }));
    EXPECT_EQ(error, CaptureError::notRunning);
    EXPECT_EQ(errorText(CaptureError::notRunning), "The camera is not ready yet.");
    // A refused capture must not leave the preview frozen, as no photo will arrive to release it.
    EXPECT_FALSE(controller->isFramePaused());
}

TEST_F(ControllerTest, PhotosAreSizedByTheQuality)
{
    struct Case {
        const char* name;
        CameraQuality quality;
        int longSide;  // upright photo of a 1280 × 960 sensor
        bool hasOrientationTag;
    };
    const Case cases[] = {
        {"hd keeps the camera's JPEG", CameraQuality::hd, 1280, true},
        {"large is downscaled", CameraQuality::large, 1037, false},  // 1280 × 0.81
        {"small would fall under 640 and is kept", CameraQuality::small, 1280, true},
    };
    // One running session serves all rows, so this also shows that a quality set while running
    // applies to the next photo.
    make(stillPage());
    run(controller->start(std::nullopt));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setQuality(c.quality);
        std::vector<std::uint8_t> jpeg;
        run(concurrency::taskFrom([&]() -> Task<void> { jpeg = co_await controller->capture(); }));
        const auto size = imaging::probe(jpeg);
        ASSERT_TRUE(size);
        EXPECT_NEAR(std::max(size->width, size->height), c.longSide, 1);
        // Orientation 6 tells viewers to turn the stored landscape picture. The camera's own JPEG
        // carries it; a downscaled one has its pixels turned already, and keeping the tag would
        // turn it twice.
        EXPECT_EQ(imaging::imageOrientation(jpeg) == 6, c.hasOrientationTag);
        if (!c.hasOrientationTag) {
            EXPECT_GT(size->height, size->width);  // re-encoded upright
        }
        // Both are checked after each photo, since a count or pause left behind would carry over
        // into the next row.
        EXPECT_EQ(controller->inFlightCount(), 0);
        EXPECT_FALSE(controller->isFramePaused());
    }
}

TEST_F(ControllerTest, AFailedShotCarriesTheCameraText)
{
    auto script = stillPage();
    script.photoError = "The sensor overheated.";
    make(script);
    run(controller->start(std::nullopt));
    std::string message;
    run(concurrency::taskFrom([&]() -> Task<void> {
        try {
            co_await controller->capture();
        } catch (const CaptureFailure& failure) {
            // The camera's own text comes through unchanged as the exception's message.
            message = failure.what();
        }
    }));
    EXPECT_EQ(message, "The sensor overheated.");
    EXPECT_FALSE(controller->isFramePaused());
}

TEST(DownscaledJpeg, GivesNothingBelow640)
{
    // 639 is the largest size that is refused; the second call has an allowed size but bytes that
    // cannot be decoded. Both give an empty result and do not throw.
    EXPECT_FALSE(CameraController::downscaledJPEG({0xFF, 0xD8, 0xFF, 0xD9}, 639, 0.7));
    EXPECT_FALSE(CameraController::downscaledJPEG({1, 2, 3}, 1000, 0.7));  // not an image
}

// The shared controller lives for the process, but the device it is handed is
// a static that goes at exit, as the app's is. Device work the controller
// queued before the exit (a stop) ends before the device goes: the child
// exits 0 only when the device outlived that work.
TEST(SharedControllerTest, QueuedDeviceWorkEndsBeforeTheProcessCameraGoes)
{
    // This style runs the test program afresh for the child instead of continuing from a fork,
    // which matters because other tests may have left threads behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> workEnded = false;
            static const struct ProcessCamera {
                // Built before the shared controller is set up. Statics and exit handlers run in
                // reverse order, so whatever that set-up registers runs before this device is
                // destroyed.
                std::unique_ptr<cameradevice::FrameSourceCamera> device = cameradevice::FrameSourceCamera::webcam(99);
                ~ProcessCamera()
                {
                    // _Exit ends the process at once with code 1, so no later clean-up can turn
                    // the failure into the expected 0.
                    if (!workEnded)
                        std::_Exit(1);
                }
            } processCamera;
            CameraController::Environment environment;
            environment.device = processCamera.device.get();
            CameraController::setSharedEnvironment(std::move(environment));
            CameraController::shared().sessionQueue().post([] {
                // Keeps the job unfinished while the main thread goes on to exit, so the flag can
                // be set in time only if the exit waits for the queue.
                std::this_thread::sleep_for(200ms);
                workEnded = true;
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillo::capture
