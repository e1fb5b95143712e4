/*
 * Checks that one run of a coroutine serves several awaiters, whether it ends in a value or an
 * error and whether they join before or after the end. The task runs on the shared pool and sleeps
 * on a virtual clock, while the awaiters run on the main executor, which the test thread drives by
 * hand. Each test waits until the clock has one pending sleeper before it advances time, because a
 * sleep begun after the advance would get a later deadline and never end.
 */
#include "platform/concurrency/SharedTask.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Spawn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>

using namespace quillo::concurrency;
using namespace std::chrono_literals;

namespace {

using Shared = SharedTask<std::string>;

// Counts the run before sleeping, so a second run would show even if it never finished. The clock
// and counter are held by reference and must outlive the coroutine; the word is copied into its
// frame.
Task<std::string> slowWord(Clock& clock, std::atomic<int>& runs, std::string word, bool fails = false)
{
    runs.fetch_add(1);
    co_await clock.sleep(1s);
    if (fails)
        throw std::runtime_error("render failed");
    co_return word;
}

// Awaits the shared task and writes down what it got.
Task<void> collect(std::shared_ptr<Shared> shared, std::optional<std::string>& into)
{
    try {
        into = co_await *shared;
    } catch (const std::runtime_error& error) {
        into = std::string("error: ") + error.what();
    }
}

class SharedTaskTest : public ::testing::Test {
protected:
    void SetUp() override { MainExecutor::shared().bindToCurrentThread(); }

    VirtualClock clock;
    std::atomic<int> runs{0};
};

TEST_F(SharedTaskTest, AwaitersThatJoinWhileItRunsShareOneRunAndItsResult)
{
    auto shared = Shared::start(slowWord(clock, runs, "ink"), &ThreadPool::shared());
    std::optional<std::string> first, second;
    detach(collect(shared, first), &MainExecutor::shared());
    detach(collect(shared, second), &MainExecutor::shared());
    MainExecutor::shared().runUntilIdle();
    ASSERT_TRUE(MainExecutor::shared().runUntil([&] { return clock.pendingCount() == 1; }, 10s));
    MainExecutor::shared().runUntilIdle();
    EXPECT_FALSE(first || second) << "both wait while the task sleeps";
    EXPECT_FALSE(shared->isFinished());

    clock.advance(1s);
    ASSERT_TRUE(MainExecutor::shared().runUntil([&] { return first && second; }, 10s));
    EXPECT_EQ(*first, "ink");
    EXPECT_EQ(*second, "ink");
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(shared->isFinished());
}

TEST_F(SharedTaskTest, AnErrorReachesEveryAwaiter)
{
    auto shared = Shared::start(slowWord(clock, runs, "ink", true), &ThreadPool::shared());
    std::optional<std::string> first, second;
    detach(collect(shared, first), &MainExecutor::shared());
    detach(collect(shared, second), &MainExecutor::shared());
    ASSERT_TRUE(MainExecutor::shared().runUntil([&] { return clock.pendingCount() == 1; }, 10s));
    clock.advance(1s);
    ASSERT_TRUE(MainExecutor::shared().runUntil([&] { return first && second; }, 10s));
    EXPECT_EQ(*first, "error: render failed");
    EXPECT_EQ(*second, "error: render failed");
}

TEST_F(SharedTaskTest, AnAwaiterAfterTheEndGetsTheResultAtOnce)
{
    auto shared = Shared::start(slowWord(clock, runs, "late"), &ThreadPool::shared());
    ASSERT_TRUE(MainExecutor::shared().runUntil([&] { return clock.pendingCount() == 1; }, 10s));
    clock.advance(1s);
    // Ends the run before anyone awaits it, so the await below can only find a stored result.
    shared->wait();
    EXPECT_TRUE(shared->isFinished());
    std::optional<std::string> got;
    detach(collect(shared, got), &MainExecutor::shared());
    // Draining the main loop is enough here, since a finished task leaves the awaiter nothing to
    // wait for.
    MainExecutor::shared().runUntilIdle();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "late");
    EXPECT_EQ(runs.load(), 1);
}

}  // namespace
