/*
 * Checks how MainLoopDriver ties the main executor to Qt's event loop. While a driver exists,
 * posted jobs run on the GUI thread inside the loop and in the order posted; once it is gone, they
 * wait for runUntilIdle. The tests that run the loop let their last job quit it, so their checks
 * come after exec has returned. A QCoreApplication must already exist on the thread that runs
 * them.
 */
#include "quillo/app/MainLoopDriver.h"

#include "platform/concurrency/Spawn.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <thread>
#include <vector>

namespace quillo::app {
namespace {

using namespace std::chrono_literals;
using concurrency::MainExecutor;

// Runs the Qt loop until a job quits it; a loop left running ends with 7
// after a generous wait, so that a lost job fails instead of hanging.
int runLoop()
{
    QTimer::singleShot(60s, [] { QCoreApplication::exit(7); });
    return QCoreApplication::exec();
}

// Starts out all false, so a job that never ran fails the checks that expect true.
struct Observed {
    bool onGuiThread = false;
    bool insideLoop = false;
    bool mainExecutorCurrent = false;
};

Observed observeHere()
{
    Observed seen;
    seen.onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    // The level is 0 outside exec, so a job run directly by post() or by a manual drain would show
    // up here.
    seen.insideLoop = QThread::currentThread()->loopLevel() > 0;
    seen.mainExecutorCurrent = MainExecutor::shared().isCurrent();
    return seen;
}

TEST(MainLoopDriverTest, JobPostedFromAWorkerRunsOnTheGuiThreadInsideTheLoop)
{
    MainLoopDriver driver;
    Observed seen;
    std::thread worker([&] {
        MainExecutor::shared().post([&] {
            seen = observeHere();
            // Quitting works only on a running loop. A job run before exec would leave runLoop()
            // to its timer and the result 7.
            QCoreApplication::exit(0);
        });
    });
    EXPECT_EQ(runLoop(), 0);
    worker.join();
    EXPECT_TRUE(seen.onGuiThread);
    EXPECT_TRUE(seen.insideLoop);
    EXPECT_TRUE(seen.mainExecutorCurrent);
}

TEST(MainLoopDriverTest, TaskHoppingBackToTheMainExecutorResumesInTheLoop)
{
    MainLoopDriver driver;
    concurrency::SerialExecutor service("test.service");
    Observed onService;
    Observed back;
    auto flow = [&]() -> concurrency::Task<void> {
        co_await concurrency::on(service);
        onService = observeHere();
        // The same coroutine body goes on, but on another thread, so the two records show where
        // each half ran.
        co_await concurrency::on(MainExecutor::shared());
        back = observeHere();
        QCoreApplication::exit(0);
    };
    concurrency::detach(concurrency::taskFrom(flow), &service);
    EXPECT_EQ(runLoop(), 0);
    EXPECT_FALSE(onService.onGuiThread);
    EXPECT_TRUE(back.onGuiThread);
    EXPECT_TRUE(back.insideLoop);
    EXPECT_TRUE(back.mainExecutorCurrent);
}

TEST(MainLoopDriverTest, JobsFromOneThreadRunInTheOrderPosted)
{
    MainLoopDriver driver;
    static constexpr int kJobs = 500;
    std::vector<int> ran;
    std::thread worker([&] {
        for (int i = 0; i < kJobs; ++i)
            MainExecutor::shared().post([&ran, i] {
                // Only jobs touch the vector while the loop runs, and they share the GUI thread,
                // so it needs no lock.
                ran.push_back(i);
                // Counts the jobs that ran instead of looking for number 499, so jobs out of order
                // still end the loop and fail in the comparison below.
                if (ran.size() == std::size_t{kJobs})
                    QCoreApplication::exit(0);
            });
    });
    EXPECT_EQ(runLoop(), 0);
    worker.join();
    ASSERT_EQ(ran.size(), std::size_t{kJobs});
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
}

// Catches jobs dropped at shutdown: a task waiting to resume on the main
// thread would leak its frames and never finish.
TEST(MainLoopDriverTest, NoJobIsLostWhenTheDriverGoesBeforeTheLoopRunsThem)
{
    int ran = 0;
    {
        MainLoopDriver driver;
        MainExecutor::shared().post([&] { ++ran; });  // handed to the loop, never run by it
    }
    EXPECT_EQ(ran, 1) << "the loop's pending job runs when the driver goes";

    // With no driver the post only queues: the count stays at 1 until runUntilIdle runs that
    // single job, returns 1 and brings it to 2.
    MainExecutor::shared().post([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(MainExecutor::shared().runUntilIdle(), 1u) << "later jobs wait in the manual queue";
    EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace quillo::app
