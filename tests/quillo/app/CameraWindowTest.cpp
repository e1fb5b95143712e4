#include "quillo/app/AppShell.h"
#include "quillo/app/AppWindow.h"
#include "quillo/app/RootTabController.h"
#include "quillo/camera/CameraScreenModel.h"
#include "quillo/camera/CaptureReviewRouter.h"
#include "quillo/camera/CaptureSessionModel.h"
#include "quillo/camera/DocumentReviewModel.h"
#include "quillo/camera/ManualCropModel.h"
#include "quillo/capture/ui/CameraController.h"
#include "quillo/capture/ui/CameraFrameProvider.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/FileStore.h"

#include "platform/camera/CameraChoice.h"
#include "platform/camera/SyntheticCamera.h"
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Spawn.h"
#include "tests/quillo/camera/CameraPlay.h"
#include "tests/quillo/camera/SyntheticPageMatch.h"
#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

#include <future>

namespace quillo::app {
namespace {

using namespace std::chrono_literals;
using capture::CameraController;
using Kind = capture::CameraStatus::Kind;
namespace fs = std::filesystem;

QQuickItem* findVisible(QQuickItem* item, const QString& name)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findVisible(child, name))
            return found;
    return nullptr;
}

// The whole window of the app in this process, its shared camera the
// synthetic one on a virtual clock: a page glides in over a desk and holds.
// The controller is made once for the process, so this program holds this
// one test.
class CameraWindowTest : public test::HomeTest {
protected:
    static cameradevice::SyntheticScript script()
    {
        auto script = cameradevice::defaultSyntheticScript();
        script.videoSize = {320, 240};
        script.photoSize = {1280, 960};
        script.fps = 10;
        return script;
    }

    CameraWindowTest() : device(script(), clock)
    {
        CameraController::setSharedEnvironment(
            {&device, &device.access(), &clock, &concurrency::MainExecutor::shared(), [] { return std::string(); }});
    }
    ~CameraWindowTest() override
    {
        CameraController::shared().stop(std::nullopt);
        settle();
    }

    CameraController& controller() { return CameraController::shared(); }

    // Lets the camera's queues, the models' tasks and the window's events run.
    std::size_t settle() { return quillo::test::settleCamera(&controller()); }

    bool playUntil(const std::function<bool()>& done)
    {
        return quillo::test::playCameraUntil(&controller(), clock, done, 60s);
    }
    bool settleUntil(const std::function<bool()>& done) { return quillo::test::settleCameraUntil(&controller(), done); }

    // Runs `task` on the main executor, the window's events going on meanwhile.
    template <class T>
    T awaitOnMain(concurrency::Task<T> task)
    {
        std::optional<T> result;
        concurrency::detach(
            [](concurrency::Task<T> inner, std::optional<T>& out) -> concurrency::Task<void> {
                out.emplace(co_await std::move(inner));
            }(std::move(task), result),
            &concurrency::MainExecutor::shared());
        EXPECT_TRUE(settleUntil([&] { return result.has_value(); }));
        return result.value_or(T{});
    }
    void awaitOnMain(concurrency::Task<void> task)
    {
        bool done = false;
        concurrency::detach(
            [](concurrency::Task<void> inner, bool& finished) -> concurrency::Task<void> {
                co_await std::move(inner);
                finished = true;
            }(std::move(task), done),
            &concurrency::MainExecutor::shared());
        EXPECT_TRUE(settleUntil([&] { return done; }));
    }

    void tap(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre);
    }
    QQuickItem* visible(const char* name) { return findVisible(window->contentItem(), QString::fromLatin1(name)); }

    concurrency::VirtualClock clock;
    cameradevice::SyntheticCamera device;
    MainWindow window;
};

TEST_F(CameraWindowTest, TheScanTabShootsAGlidingPageByItselfAndSavesItIntoTheLibrary)
{
    if (!quillo::test::haveTool("qpdf") || !quillo::test::haveTool("pdfimages") || !quillo::test::haveTool("pdftoppm") ||
        !quillo::test::haveTool("compare"))
        GTEST_SKIP() << "needs qpdf, poppler-utils and ImageMagick";
    AppServices services;
    AppShell shell(services);
    shell.root().setOnboardingSeen(true);
    QQmlEngine engine;
    // The window goes before the engine and the shell it shows, also when an
    // assertion ends the test early: its animations must not outlive them.
    const auto closeWindow = qScopeGuard([&] { window.reset(); });
    capture::CameraFrameProvider::install(engine, controller());
    QString errors;
    window = showMainWindow(engine, {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}}, &errors);
    ASSERT_TRUE(window) << errors.toStdString();
    shell.root().shown();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settle();
    EXPECT_EQ(controller().status().kind, Kind::idle) << "the camera waits for the Scan tab";

    // The Scan tab, tapped in the tab bar, shows the camera screen and starts the camera.
    tap(visible("tab-scan"));
    ASSERT_TRUE(settleUntil([&] { return shell.root().selection() == RootTab::scan; }));
    QQuickItem* tab = visible("scanTab");
    ASSERT_TRUE(tab);
    auto* screen = qobject_cast<camera::CameraScreenModel*>(tab->property("model").value<QObject*>());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(playUntil([&] { return controller().status().kind == Kind::running; }));
    EXPECT_EQ(controller().owner(), screen->screenID());
    EXPECT_EQ(controller().stability().framesRequired(), 7);

    // The page glides in, holds, and automatic capture takes it once it is steady.
    const auto started = clock.now();
    ASSERT_TRUE(playUntil([&] { return screen->session().pageCount() == 1 && !screen->shooting().isShooting(); }));
    EXPECT_EQ(controller().autoCaptureTick(), 1);
    EXPECT_GE(clock.now() - started, 2000ms) << "not before the page held still";
    ASSERT_TRUE(settleUntil([&] { return screen->session().page(0)->thumbnail() != nullptr; }));

    // Finish, as the user taps it, covers the camera with the review.
    ASSERT_TRUE(settleUntil([&] { return visible("finish") != nullptr; }));
    tap(visible("finish"));
    ASSERT_TRUE(settleUntil([&] { return screen->covers().showsReview(); }));
    ASSERT_TRUE(settleUntil([&] { return controller().status().kind == Kind::idle; })) << "the review covers the camera";
    auto* router = qobject_cast<camera::CaptureReviewRouter*>(screen->covers().reviewObject());
    ASSERT_TRUE(router);
    ASSERT_TRUE(settleUntil([&] { return router->review() != nullptr; }));
    auto* review = router->review();

    // The crop screen takes the page's outline as it stands; then Save.
    review->cropCurrent();
    ASSERT_TRUE(settleUntil([&] { return review->crop() != nullptr; }));
    awaitOnMain(review->crop()->prepareCorners());
    review->crop()->applyLater();
    ASSERT_TRUE(settleUntil([&] { return review->crop() == nullptr && !screen->session().isWorking(); }));
    review->save();

    // The arrival screen shows the saved document; its back button closes it all.
    QQuickItem* back = nullptr;
    ASSERT_TRUE(settleUntil([&] { return (back = visible("backButton")) != nullptr; }));
    const auto listed = awaitOnMain(services.documentStore().allDocuments());
    ASSERT_EQ(listed.size(), 1u);
    tap(back);
    ASSERT_TRUE(settleUntil([&] { return !screen->covers().showsReview() && shell.root().selection() != RootTab::scan; }));
    EXPECT_FALSE(shell.router().cameraMode());
    ASSERT_TRUE(settleUntil([&] { return controller().status().kind == Kind::idle; }));

    // Outside tools read it as one JPEG page that matches the filmed page laid flat.
    const fs::path pdf = storage::FileStore::shared().documentsURL() / listed.front().relativePath;
    EXPECT_EQ(quillo::test::runTool({"qpdf", "--check", pdf.string()}).exitCode, 0);
    const auto images = quillo::test::runTool({"pdfimages", "-list", pdf.string()}).output;
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;  // two header lines and one image
    EXPECT_NE(images.find(" jpeg "), std::string::npos) << images;
    std::string failure;
    const double score = camera::test::flatPageNCC(device, 10, 1280, 960, pdf, home(), failure);
    EXPECT_GE(score, 0.8) << "normalised cross-correlation " << score << failure;
}

}  // namespace
}  // namespace quillo::app
