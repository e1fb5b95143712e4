/*
 * Runs the add-pages camera from shot to finished page over a synthetic camera and a virtual
 * clock, so no hardware or real waiting is involved. makeCamera() builds the device and its
 * controller, and open() then starts a visit that records each finish in a list; the first test
 * goes through the editor screen instead and checks the stored PDF. Work runs on the main
 * executor, so tests settle or play the camera before reading a result. Ownership of the shared
 * controller decides who may stop it, and several tests check that.
 */
#include "quillo/camera/AddPagesCamera.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/CapturedPage.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/editor/DocumentEditorScreen.h"
#include "tests/quillo/camera/CameraPlay.h"
#include "tests/quillo/camera/CaptureTestSupport.h"
#include "tests/quillo/editor/EditorTestSupport.h"
#include "tests/quillo/pdf/engine/OutsideTools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>

namespace quillo::editor::test {
namespace {

using camera::AddPagesCamera;
using capture::CameraController;
using Kind = capture::CameraStatus::Kind;
using namespace std::chrono_literals;

// A page whose picture does not decode, with a filter to apply to it.
concurrency::Task<void> addUnreadablePage(camera::CaptureSessionModel& session)
{
    // The coroutine holds the session by reference, so the session must outlive it; the caller
    // detaches the task and then waits for the page to appear. The filter is set only if addPage()
    // returned a page.
    const AddPagesCamera::Bytes broken{0xFF, 0xD8, 0xFF, 0x00, 0x01};
    auto page = co_await session.addPage(broken);
    if (page)
        page->setFilter(capture::ScanFilter::autoFilter);
}

// The add-pages camera over the synthetic camera on a virtual clock, its
// shots kept by a session over engines of the test's own.
class AddPagesCameraTest : public EditorTest {
protected:
    ~AddPagesCameraTest() override
    {
        // The screen and the visit use the controller, so they go first. The stop is then settled
        // while the device and clock still exist, and the controller goes before the device
        // because it holds a raw pointer to it.
        screen.reset();
        visit.reset();
        if (controller) {
            controller->stop(std::nullopt);
            settle();
        }
        controller.reset();
        device.reset();
    }

    void makeCamera(cameradevice::SyntheticScript script = cameradevice::defaultSyntheticScript())
    {
        // Call this once per test and before open(). A second call would replace the device while
        // the old controller still points to it.
        device = std::make_unique<cameradevice::SyntheticCamera>(std::move(script), clock);
        controller = std::make_unique<CameraController>(CameraController::Environment{
            device.get(), &device->access(), &clock, &concurrency::MainExecutor::shared(), [] { return std::string(); }});
    }

    std::unique_ptr<camera::CaptureSessionModel> session()
    {
        // Each call makes a new session over the same engines, which is why engines is a member
        // that outlives the visits.
        return std::make_unique<camera::CaptureSessionModel>(engines.services());
    }

    AddPagesCamera& open()
    {
        // Needs makeCamera() first, since the controller is dereferenced here. The returned
        // reference is valid until visit is reset or open() is called again.
        visit = std::make_unique<AddPagesCamera>(
            AddPagesCamera::Environment{*controller, session(), [this] { ++shotFeedback; }},
            [this](std::vector<AddPagesCamera::Bytes> images) { finishes.push_back(std::move(images)); });
        visit->appear();
        settle();
        return *visit;
    }

    std::size_t settle() { return quillo::test::settleCamera(controller.get()); }
    // Use this when camera time has to pass, as it is given the virtual clock; settleUntil() is
    // not and suits work that needs no time.
    bool playUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s)
    {
        return quillo::test::playCameraUntil(controller.get(), clock, done, limit);
    }
    bool settleUntil(const std::function<bool()>& done) { return quillo::test::settleCameraUntil(controller.get(), done); }

    void shootTwice(AddPagesCamera& c)
    {
        // A failed ASSERT leaves this helper but not the calling test. Waiting for page 1 before
        // the second shot makes the texts in between predictable.
        ASSERT_TRUE(playUntil([&] { return c.canShoot(); })) << "the camera runs";
        c.shoot();
        ASSERT_TRUE(settleUntil([&] { return c.pageCount() == 1; }));
        EXPECT_EQ(c.pageCountText(), "1 page");
        EXPECT_EQ(c.addTitle(), "Add 1");
        c.shoot();
        ASSERT_TRUE(settleUntil([&] { return c.pageCount() == 2; }));
        EXPECT_EQ(c.pageCountText(), "2 pages");
        EXPECT_EQ(c.addTitle(), "Add 2");
    }

    // Declared first and so destroyed last, because the device, the controller and the screen
    // refer to it.
    concurrency::VirtualClock clock;
    camera::test::CaptureEngines engines;
    std::unique_ptr<cameradevice::SyntheticCamera> device;
    std::unique_ptr<CameraController> controller;
    std::unique_ptr<AddPagesCamera> visit;
    // One entry for each finish callback: the outer size tells how often a visit ended, the inner
    // one how many images it handed over.
    std::vector<std::vector<AddPagesCamera::Bytes>> finishes;
    int shotFeedback = 0;
    CountingLibrary library;
    std::unique_ptr<DocumentEditorScreen> screen;
};

TEST_F(AddPagesCameraTest, TwoShotsAddTwoPagesAfterTheLastOnce)
{
    makeCamera();
    const auto typed = makeDocument("Camera", {"One", "Two", "Three"});
    DocumentEditorScreen::Services services{this->services(), library, nullptr, &clock, {}, {}, 1u << 20,
                                            AddPagesCamera::opener(*controller, [this] { return session(); })};
    screen = std::make_unique<DocumentEditorScreen>(typed, std::nullopt, std::nullopt, nullptr, std::move(services));
    screen->appear();
    // The three original pages must be loaded first, so that the count of 5 below can only come
    // from the two shots.
    ASSERT_TRUE(settleUntil([&] { return screen->model()->pageCount() == 3 && !screen->isWorking(); }));

    screen->addPages()->setShowsCamera(true);
    auto* c = qobject_cast<AddPagesCamera*>(screen->addPages()->camera());
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->canAdd());
    EXPECT_EQ(c->addTitle(), "Add 0");
    // No view exists in this test, so the appearance that starts the camera is reported by hand.
    c->appear();
    EXPECT_EQ(c->session().mode(), capture::CaptureMode::scan);
    EXPECT_TRUE(controller->isDetectionEnabled());
    shootTwice(*c);
    EXPECT_EQ(std::count(haptics.begin(), haptics.end(), EditorHaptic::impact), 2) << "one impact per shot";
    EXPECT_EQ(controller->owner(), c->owner());

    // A second tap while the frames are prepared adds nothing more.
    c->add();
    c->add();
    EXPECT_TRUE(c->isPreparing());
    // Closing the camera may destroy it, so c is not used after this wait.
    ASSERT_TRUE(settleUntil([&] { return !screen->addPages()->showsCamera() && !screen->isWorking(); }));
    // Three pages plus two shots make 5, both in the file as an outside tool reads it and in the
    // model; two accepted adds would have given 7.
    EXPECT_EQ(pdf::test::toolPageCount(libraryFile(typed)), 5);
    EXPECT_EQ(screen->model()->pageCount(), 5);
    EXPECT_EQ(controller->status().kind, Kind::idle) << "the visit stopped its camera";
}

TEST_F(AddPagesCameraTest, CancelHandsOverNoneAndNothingFollowsIt)
{
    makeCamera();
    auto& c = open();
    shootTwice(c);
    c.cancel();
    ASSERT_EQ(finishes.size(), 1u);
    // Cancel still calls the finish callback, with an empty list, so the presenter learns that the
    // visit is over although two shots were taken.
    EXPECT_TRUE(finishes.front().empty());
    EXPECT_TRUE(c.isFinished());
    c.add();
    c.cancel();
    settle();
    EXPECT_EQ(finishes.size(), 1u) << "a visit ends once";
    EXPECT_NE(controller->status().kind, Kind::running);
}

TEST_F(AddPagesCameraTest, WithoutAccessItShowsNoCamera)
{
    auto script = cameradevice::defaultSyntheticScript();
    script.authorization = cameradevice::CameraAuthorization::denied;
    // Access starts out denied and asking for it is refused too, so the camera cannot come up
    // later in the test.
    script.grantOnRequest = false;
    makeCamera(std::move(script));
    auto& c = open();
    ASSERT_TRUE(playUntil([&] { return c.showsUnavailable(); }, 5s));
    EXPECT_FALSE(c.canShoot());
    EXPECT_FALSE(c.canAdd());
    c.shoot();
    settle();
    EXPECT_EQ(c.pageCount(), 0);
}

TEST_F(AddPagesCameraTest, LeavingNeverStopsACameraAnotherScreenStarted)
{
    makeCamera();
    auto& c = open();
    ASSERT_TRUE(playUntil([&] { return controller->status().kind == Kind::running; }));
    const auto other = foundation::Uuid::random();
    // Starting under another id takes the running camera over. After that the visit's id no longer
    // matches, so neither disappear() nor the visit's destruction may stop it.
    concurrency::detach(controller->start(other), &concurrency::MainExecutor::shared());
    settle();
    EXPECT_EQ(controller->owner(), other);
    c.disappear();
    visit.reset();
    settle();
    EXPECT_EQ(controller->status().kind, Kind::running);
    EXPECT_EQ(controller->owner(), other);
}

TEST_F(AddPagesCameraTest, AFailedPreparationKeepsTheShotsAndSaysWhy)
{
    makeCamera();
    auto& c = open();
    ASSERT_TRUE(playUntil([&] { return c.canShoot(); }));
    // A page whose picture no longer decodes cannot be prepared.
    concurrency::detach(addUnreadablePage(c.session()), &concurrency::MainExecutor::shared());
    ASSERT_TRUE(settleUntil([&] { return c.pageCount() == 1; }));
    c.add();
    // Waiting for the end of preparation is not proof that it failed; the empty finish list and
    // the error message below are.
    ASSERT_TRUE(settleUntil([&] { return !c.isPreparing(); }));
    EXPECT_TRUE(finishes.empty()) << "nothing is handed over";
    EXPECT_FALSE(c.isFinished());
    EXPECT_FALSE(c.errorMessage().isEmpty());
    EXPECT_EQ(c.pageCount(), 1);
    EXPECT_EQ(controller->owner(), c.owner()) << "the camera stays open";
}

}  // namespace
}  // namespace quillo::editor::test
