#include "platform/concurrency/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quillo::concurrency;

TEST(ParallelFor, RunsEveryIndexOnceEachWorkerOnOneThread)
{
    ThreadPool pool(4);
    constexpr std::size_t kCount = 2000;
    std::vector<std::atomic<int>> runs(kCount);
    std::mutex mutex;
    std::map<unsigned, std::thread::id> threadOf;
    bool sharedWorker = false;
    parallelFor(kCount, 3, [&](std::size_t index, unsigned worker) {
        runs[index].fetch_add(1);
        std::lock_guard lock(mutex);
        const auto [known, added] = threadOf.try_emplace(worker, std::this_thread::get_id());
        if (!added && known->second != std::this_thread::get_id())
            sharedWorker = true;
    }, pool);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
    EXPECT_FALSE(sharedWorker);
    for (const auto& [worker, thread] : threadOf)
        EXPECT_LE(worker, 3u);
    EXPECT_EQ(threadOf.at(0), std::this_thread::get_id());
}

// The caller does all the work when no job of the pool can start, and a job
// that starts afterwards does nothing.
TEST(ParallelFor, FinishesOnTheCallerWhileThePoolIsBusy)
{
    ThreadPool pool(1);
    std::mutex mutex;
    std::condition_variable changed;
    bool blocking = false, release = false;
    pool.post([&] {
        std::unique_lock lock(mutex);
        blocking = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return blocking; });
    }
    std::vector<unsigned> workers;
    parallelFor(50, 3, [&](std::size_t, unsigned worker) { workers.push_back(worker); }, pool);
    EXPECT_EQ(workers, std::vector<unsigned>(50, 0u));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
}

TEST(ParallelFor, RethrowsTheFirstFailureAndStartsNoMoreIndices)
{
    ThreadPool pool(3);
    std::atomic<std::size_t> started{0};
    EXPECT_THROW(parallelFor(10000, 2, [&](std::size_t index, unsigned) {
        started.fetch_add(1);
        if (index == 10)
            throw std::runtime_error("part 10");
    }, pool), std::runtime_error);
    // Each worker stops at its next index once one has failed.
    EXPECT_LT(started.load(), 10000u);
}

TEST(ParallelFor, HelpersAreBoundedByTheWork)
{
    EXPECT_EQ(parallelHelpers(0), 0u);
    EXPECT_EQ(parallelHelpers(1), 0u);
    EXPECT_LE(parallelHelpers(2), 1u);
    EXPECT_LE(parallelHelpers(1000, 3), 3u);
    std::size_t runs = 0;
    parallelFor(0, 3, [&](std::size_t, unsigned) { ++runs; });
    EXPECT_EQ(runs, 0u);
}
