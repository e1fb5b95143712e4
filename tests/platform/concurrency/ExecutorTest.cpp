/*
 * Checks the executors by the traces their jobs leave: the order they ran in, whether two
 * overlapped and what each counted. A serial executor is always declared after its pool, so it
 * goes first, and its destructor is what lets the plain variables be read without a lock. The main
 * executor is one shared object, so each of its tests binds it to the current thread before using
 * it.
 */
#include "platform/concurrency/Executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace quillo::concurrency;

TEST(SerialExecutor, RunsJobsOneAtATimeInPostOrder)
{
    ThreadPool pool(4);
    std::vector<int> order;  // touched only by jobs of the executor
    // Holds 0 between jobs. A job that finds 1 on entry has started before another reached its
    // fetch_sub.
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<int> done{0};
    {
        SerialExecutor serial("test", pool);
        for (int i = 0; i < 2000; ++i) {
            serial.post([&, i] {
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                EXPECT_TRUE(serial.isCurrent());
                order.push_back(i);
                inside.fetch_sub(1);
                done.fetch_add(1);
            });
        }
    }  // the destructor waits for the queue to drain
    EXPECT_EQ(done.load(), 2000);
    EXPECT_FALSE(overlapped.load());
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
}

TEST(SerialExecutor, JobsPostedFromManyThreadsAreSerialised)
{
    ThreadPool pool(4);
    long counter = 0;  // no lock: the executor is the only guard
    {
        // The inner scope ends before the counter is read, so all 4 * 500 increments are in by
        // then.
        SerialExecutor serial("counter", pool);
        std::vector<std::thread> posters;
        for (int t = 0; t < 4; ++t)
            posters.emplace_back([&] {
                for (int i = 0; i < 500; ++i)
                    serial.post([&] { ++counter; });
            });
        // Joined inside the scope, so no thread posts to an executor that is gone.
        for (auto& thread : posters)
            thread.join();
    }
    EXPECT_EQ(counter, 2000);
}

TEST(SerialExecutor, WaitForQueuedReturnsOnceEveryEarlierJobRan)
{
    ThreadPool pool(2);
    SerialExecutor serial("waited", pool);
    std::atomic<int> ran{0};
    for (int i = 0; i < 200; ++i)
        serial.post([&] {
            // Makes the queue at least 10 ms long (200 * 50 us), so the wait has jobs to wait for.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            ran.fetch_add(1);
        });
    serial.waitForQueued();
    EXPECT_EQ(ran.load(), 200);
    serial.waitForQueued();  // with nothing queued
    EXPECT_EQ(ran.load(), 200);
}

TEST(MainExecutor, ManualLoopRunsJobsPostedFromOtherThreads)
{
    MainExecutor& main = MainExecutor::shared();
    main.bindToCurrentThread();
    EXPECT_TRUE(main.isMainThread());
    EXPECT_EQ(currentExecutor(), &main);

    std::vector<int> seen;
    std::thread other([&] {
        EXPECT_FALSE(main.isMainThread());
        for (int i = 0; i < 3; ++i)
            main.post([&seen, i] { seen.push_back(i); });
    });
    other.join();
    EXPECT_TRUE(main.runUntil([&] { return seen.size() == 3; }, std::chrono::seconds(5)));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(main.runUntilIdle(), 0u);
}

TEST(MainExecutor, RunUntilGivesUpAtTheTimeout)
{
    MainExecutor& main = MainExecutor::shared();
    main.bindToCurrentThread();
    EXPECT_FALSE(main.runUntil([] { return false; }, std::chrono::milliseconds(20)));
}

TEST(MainExecutor, DriverReceivesQueuedAndLaterJobs)
{
    MainExecutor& main = MainExecutor::shared();
    main.bindToCurrentThread();
    int ran = 0;
    main.post([&] { ++ran; });

    std::vector<Job> handedOver;
    main.setDriver([&](Job job) { handedOver.push_back(std::move(job)); });
    main.post([&] { ++ran; });
    // The shared executor outlives this test, and the driver refers to a local vector.
    main.setDriver({});

    ASSERT_EQ(handedOver.size(), 2u);
    EXPECT_EQ(ran, 0);
    for (auto& job : handedOver)
        job();
    EXPECT_EQ(ran, 2);
}
