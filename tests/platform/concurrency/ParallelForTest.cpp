#include "platform/concurrency/ParallelFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <utility>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace quillo::concurrency;

namespace {

// A pool of one thread, held by a job until the pool goes: nothing posted
// to it starts meanwhile.
struct BusyPool {
    BusyPool()
    {
        pool.post([this] {
            std::unique_lock lock(mutex);
            blocking = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return blocking; });
    }
    ~BusyPool()
    {
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool blocking = false, release = false;
    ThreadPool pool{1};  // last: it ends, and joins its thread, first
};

}  // namespace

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
    // Worker 0 is the caller, when the jobs left it an index at all.
    if (const auto caller = threadOf.find(0); caller != threadOf.end()) {
        EXPECT_EQ(caller->second, std::this_thread::get_id());
    }
}

// The caller does all the work when no job of the pool can start, and a job
// that starts afterwards does nothing.
TEST(ParallelFor, FinishesOnTheCallerWhileThePoolIsBusy)
{
    BusyPool busy;
    ThreadPool& pool = busy.pool;
    std::vector<unsigned> workers;
    parallelFor(50, 3, [&](std::size_t, unsigned worker) { workers.push_back(worker); }, pool);
    EXPECT_EQ(workers, std::vector<unsigned>(50, 0u));
}

TEST(ParallelFor, RethrowsTheFailureAndStartsNoMoreIndices)
{
    const auto failingAt10 = [](std::atomic<std::size_t>& started) {
        return [&started](std::size_t index, unsigned) {
            started.fetch_add(1);
            if (index == 10)
                throw std::runtime_error("part 10");
        };
    };
    // Side by side: the failure comes back, whichever worker met it.
    {
        ThreadPool pool(3);
        std::atomic<std::size_t> started{0};
        try {
            parallelFor(10000, 2, failingAt10(started), pool);
            ADD_FAILURE() << "no failure came back";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part 10");
        }
    }
    // On the caller alone (the pool's only thread is busy): nothing starts
    // after the failing index.
    BusyPool busy;
    ThreadPool& pool = busy.pool;
    std::atomic<std::size_t> started{0};
    EXPECT_THROW(parallelFor(10000, 2, failingAt10(started), pool), std::runtime_error);
    EXPECT_EQ(started.load(), 11u);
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

// Uneven work (index 0 the slowest, every seventh slow): each result is
// taken once, in index order, and no index starts more than `ahead` past
// the first result not yet taken.
TEST(ParallelInOrder, TakesEveryResultInOrderAndMakesAtMostAheadOfTheTaking)
{
    ThreadPool pool(4);
    constexpr std::size_t kCount = 300, kAhead = 8;
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> ranAhead{false};
    std::vector<std::size_t> order;
    parallelInOrder(kCount, 3, kAhead, [&](std::size_t index, unsigned) {
        if (index >= taken.load() + kAhead)
            ranAhead = true;
        if (index == 0 || index % 7 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(index == 0 ? 20 : 2));
        return std::to_string(index);
    }, [&](std::size_t index, std::string result) {
        EXPECT_EQ(result, std::to_string(index));
        order.push_back(index);
        taken = order.size();
    }, pool);
    ASSERT_EQ(order.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_FALSE(ranAhead.load());

    // On the caller alone, too, with one result at a time.
    BusyPool busy;
    order.clear();
    taken = 0;
    parallelInOrder(20, 3, 1, [](std::size_t index, unsigned worker) { return std::pair{index, worker}; },
                    [&](std::size_t index, std::pair<std::size_t, unsigned> result) {
                        EXPECT_EQ(result, std::pair(index, 0u));
                        order.push_back(index);
                    }, busy.pool);
    EXPECT_EQ(order.size(), 20u);
}

// A failure in either function comes back, the workers that wait for the
// failed index to be taken let go; nothing is taken after it.
TEST(ParallelInOrder, RethrowsAFailureOfMakingOrTakingAndTakesNothingAfter)
{
    for (const bool inTaking : {false, true}) {
        ThreadPool pool(4);
        std::vector<std::size_t> order;
        try {
            parallelInOrder(5000, 3, 4, [&](std::size_t index, unsigned) {
                if (!inTaking && index == 10)
                    throw std::runtime_error("part 10");
                return index;
            }, [&](std::size_t index, std::size_t) {
                if (inTaking && index == 10)
                    throw std::runtime_error("part 10");
                order.push_back(index);
            }, pool);
            ADD_FAILURE() << "no failure came back";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "part 10");
        }
        // Taking stops at the failed index; a failed making can stop it
        // earlier, while the results before it are still being made.
        if (inTaking) {
            EXPECT_EQ(order.size(), 10u);
        }
        EXPECT_LE(order.size(), 10u);
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], i);
    }
}
