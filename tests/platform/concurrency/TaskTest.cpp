/*
 * Checks coroutine tasks from end to end: which executor they resume on, how errors and
 * cancellation travel along a chain of awaits, and how clocks wake sleepers. Most tests start a
 * chain on a small service that hops to its own serial executor, then drive the main loop and a
 * virtual clock from the test thread. Time stands still unless a test advances it, so a chain can
 * be held asleep at a known point while the test cancels it or looks at its state. Tests that need
 * real time create a system clock of their own.
 */
#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Progress.h"
#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace quillo::concurrency;
using namespace std::chrono_literals;

namespace {

// A service in the style of the app's: every operation runs on its own
// serial executor.
class CounterService {
public:
    explicit CounterService(Clock& clock) : m_clock(clock) { }

    // Hops to the executor before touching the value, so the plain int needs no lock however many
    // chains call this at once.
    Task<int> increment()
    {
        co_await on(m_executor);
        EXPECT_TRUE(m_executor.isCurrent());
        co_return ++m_value;
    }

    // Suspends half-way; other operations may run on the executor meanwhile.
    Task<std::string> slowAppend(std::string word, Clock::Duration pause)
    {
        co_await on(m_executor);
        // The log is shared by the operations, so the opening and closing marks show where another
        // one ran in between.
        m_log += "<" + word;
        co_await m_clock.sleep(pause);
        EXPECT_TRUE(m_executor.isCurrent());
        m_log += word + ">";
        co_return m_log;
    }

    Task<void> fail()
    {
        co_await on(m_executor);
        throw std::runtime_error("boom");
    }

    // Checks cancellation once per page, as long operations do.
    Task<int> processPages(int pages, std::atomic<int>& processed, const ProgressHandler& progress = {})
    {
        // The check stands before the count, so a page is never counted once cancellation has been
        // seen. The fraction counts the page just done: the first of 100 reports 0.01 and the last
        // 1.0.
        co_await on(m_executor);
        for (int page = 0; page < pages; ++page) {
            co_await checkCancellation();
            processed.fetch_add(1);
            report(progress, double(page + 1) / pages);
            co_await m_clock.sleep(1ms);
        }
        co_return pages;
    }

    SerialExecutor& executor() { return m_executor; }

private:
    Clock& m_clock;
    int m_value = 0;
    std::string m_log;
    // Declared last so that it is destroyed first, while the value and log its jobs use still
    // exist.
    SerialExecutor m_executor{"counter"};
};

// Destroyed with its coroutine frame: shows that a dropped chain is freed.
struct FrameSentinel {
    std::atomic<int>* destroyed;
    ~FrameSentinel() { destroyed->fetch_add(1); }
};

// Makes the test thread the main thread, so main executor jobs run only while a test drives the
// loop. The final drain runs what is still queued while the clock, a member, exists.
class TaskTest : public ::testing::Test {
protected:
    void SetUp() override { MainExecutor::shared().bindToCurrentThread(); }
    void TearDown() override { MainExecutor::shared().runUntilIdle(); }

    // Moves the virtual clock on until `done` holds, letting the main loop run.
    void advanceUntil(const std::function<bool()>& done)
    {
        // Each round moves virtual time by 1 ms and gives the loop up to 1 ms of real time, so
        // work on other threads can catch up. It gives up after 10 s of virtual time. The
        // assertion leaves only this helper; the calling test goes on.
        for (int i = 0; i < 10000 && !done(); ++i) {
            clock.advance(1ms);
            MainExecutor::shared().runUntil(done, 1ms);
        }
        ASSERT_TRUE(done());
    }

    VirtualClock clock;
};

}  // namespace

TEST_F(TaskTest, AwaitingAServiceComesBackToTheMainExecutor)
{
    CounterService service(clock);
    auto body = [&]() -> Task<int> {
        EXPECT_TRUE(MainExecutor::shared().isCurrent());
        const int first = co_await service.increment();
        EXPECT_TRUE(MainExecutor::shared().isCurrent());
        const int second = co_await service.increment();
        EXPECT_TRUE(MainExecutor::shared().isCurrent());
        // The service counts 1, then 2, so 1 * 10 + 2 gives 12 only if the awaits ran in order.
        co_return first * 10 + second;
    };
    EXPECT_EQ(syncWait(body()), 12);
}

TEST_F(TaskTest, TasksAreLazy)
{
    bool started = false;
    auto make = [&]() -> Task<void> {
        started = true;
        co_return;
    };
    {
        // Dropped without being awaited: neither creating nor destroying the task may run its
        // body.
        Task<void> task = make();
        EXPECT_FALSE(started);
    }
    EXPECT_FALSE(started);
}

TEST_F(TaskTest, ErrorsReachTheAwaiterThroughNestedTasks)
{
    CounterService service(clock);
    auto outer = [&]() -> Task<std::string> {
        try {
            co_await service.fail();
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(MainExecutor::shared().isCurrent());
            co_return std::string("caught ") + error.what();
        }
        co_return "not caught";
    };
    EXPECT_EQ(syncWait(outer()), "caught boom");
    // The same error also has to come out of the blocking wait, with no coroutine in between.
    EXPECT_THROW(syncWait(service.fail()), std::runtime_error);
}

TEST_F(TaskTest, SyncWaitWorksOffTheMainThread)
{
    SystemClock system;
    CounterService service(system);
    int result = 0;
    // Here the waiting thread is not the main one, and the main loop is not run. The join makes
    // the plain int readable afterwards.
    std::thread worker([&] { result = syncWait(service.increment()); });
    worker.join();
    EXPECT_EQ(result, 1);
}

TEST_F(TaskTest, ServiceOperationsInterleaveAtAwaitPoints)
{
    CounterService service(clock);
    std::string first;
    std::string second;
    detach(taskFrom([&]() -> Task<void> { first = co_await service.slowAppend("a", 10ms); }));
    detach(taskFrom([&]() -> Task<void> { second = co_await service.slowAppend("b", 5ms); }));
    // Both must be asleep before virtual time moves, or the deadlines shift.
    ASSERT_TRUE(MainExecutor::shared().runUntil([&] { return clock.pendingCount() == 2; }, 10s));
    // Steps of 1 ms reach the 5 ms deadline well before the 10 ms one. The log grows from "<a" to
    // "<a<b", then "<a<bb>", which the second operation returns, and at last "<a<bb>a>".
    advanceUntil([&] { return !first.empty() && !second.empty(); });
    // "b" started while "a" slept, and woke first.
    EXPECT_EQ(second, "<a<bb>");
    EXPECT_EQ(first, "<a<bb>a>");
}

TEST_F(TaskTest, CancellingBeforeTheStartStopsAtTheFirstCheck)
{
    CounterService service(clock);
    std::atomic<int> processed{0};
    bool cancelledSeen = false;
    auto handle = detach(taskFrom([&]() -> Task<void> {
        try {
            co_await service.processPages(5, processed);
        } catch (const CancellationError& error) {
            cancelledSeen = std::string(error.what()) == "Cancelled.";
        }
    }));
    // Cancelled before this thread has run the main loop. The body must still start, as the error
    // is caught inside it, but no page may be counted.
    handle.cancel();
    advanceUntil([&] { return handle.isFinished(); });
    EXPECT_TRUE(cancelledSeen);
    EXPECT_EQ(processed.load(), 0);
}

TEST_F(TaskTest, CancellingDuringWorkReachesTheAwaitedChild)
{
    CounterService service(clock);
    std::atomic<int> processed{0};
    std::vector<double> fractions;
    bool cancelled = false;
    auto handle = detach(taskFrom([&]() -> Task<void> {
        try {
            co_await service.processPages(100, processed, [&](double f) { fractions.push_back(f); });
        } catch (const CancellationError&) {
            cancelled = true;
        }
    }));
    // Three pages in, the child is between pages or asleep in one. The handle belongs to the outer
    // chain, so the cancellation has to pass down to the awaited child to stop it short of 100.
    advanceUntil([&] { return processed.load() >= 3; });
    handle.cancel();
    advanceUntil([&] { return handle.isFinished(); });
    EXPECT_TRUE(cancelled);
    EXPECT_LT(processed.load(), 100);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.front(), 0.01);
}

TEST_F(TaskTest, CancellationWakesASleeperEarly)
{
    bool cancelled = false;
    auto handle = detach(taskFrom([&]() -> Task<void> {
        try {
            // Virtual time is never advanced here, so only the cancellation can end this sleep. It
            // must also take the sleeper off the clock, which the pending count of 0 shows.
            co_await clock.sleep(std::chrono::hours(24));
        } catch (const CancellationError&) {
            cancelled = true;
        }
    }));
    MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(clock.pendingCount(), 1u);
    handle.cancel();
    EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return cancelled; }, 5s));
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(TaskTest, VirtualSleepsWakeInDeadlineOrder)
{
    std::vector<int> woke;
    // The delay is copied, since the loop variable is gone when the coroutine resumes.
    for (int delay : {30, 10, 20})
        detach(taskFrom([&, delay]() -> Task<void> {
            co_await clock.sleep(std::chrono::milliseconds(delay));
            woke.push_back(delay);
        }));
    MainExecutor::shared().runUntilIdle();
    clock.advance(15ms);
    MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(woke, (std::vector<int>{10}));
    // Passes the 20 and 30 ms deadlines in one step, though 30 was set first: sleepers due
    // together must still wake by deadline.
    clock.advance(1s);
    MainExecutor::shared().runUntilIdle();
    EXPECT_EQ(woke, (std::vector<int>{10, 20, 30}));
}

TEST_F(TaskTest, SystemClockSleepsForReal)
{
    SystemClock system;
    const auto start = std::chrono::steady_clock::now();
    syncWait(taskFrom([&]() -> Task<void> { co_await system.sleep(5ms); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 5ms);
}

// The timer thread sleeps until its soonest job: a job due sooner wakes it,
// and one due later runs after the one it slept for, ran or cancelled.
TEST_F(TaskTest, SystemClockRunsEachJobWhateverWasWaitingBefore)
{
    // One state of the timer queue before the tested job is set: an earlier job or none, perhaps
    // cancelled, and the delay of the tested job.
    struct Case {
        const char* name;
        std::optional<std::chrono::milliseconds> earlier;  // a job set first
        bool cancelEarlier;
        std::chrono::milliseconds job;
    };
    const Case cases[] = {
        {"sooner_than_one_an_hour_away", std::chrono::hours(1), false, 0ms},
        {"later_than_the_one_slept_for", 30ms, false, 60ms},
        {"later_than_a_cancelled_one", 30ms, true, 60ms},
        {"into_an_empty_queue", std::nullopt, false, 0ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemClock system;
        std::atomic<bool> earlierRan = false;
        std::promise<void> ran;
        std::uint64_t earlier = 0;
        if (c.earlier)
            earlier = system.after(*c.earlier, [&] { earlierRan = true; });
        system.after(c.job, [&] { ran.set_value(); });
        if (c.cancelEarlier)
            system.cancel(earlier);
        // The limit is far below an hour, so a timer still sleeping for the distant job fails
        // here.
        EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
        // With 30 and 60 ms the earlier job must have run by the time the later one fulfils the
        // promise. After a cancel neither branch applies; that case only asks that the later job
        // still runs.
        if (c.earlier && *c.earlier >= std::chrono::hours(1)) {
            EXPECT_FALSE(earlierRan.load()) << "a job ran an hour early";
        } else if (c.earlier && !c.cancelEarlier) {
            EXPECT_TRUE(earlierRan.load()) << "the sooner job ran after the later one";
        }
    }
}

TEST_F(TaskTest, ADestroyedScopeNeverResumesItsTasks)
{
    CounterService service(clock);
    std::atomic<int> destroyed{0};
    bool resumedAfterAwait = false;
    std::atomic<int> processed{0};
    TaskHandle handle;
    {
        TaskScope scope;
        // The lambda captures nothing and takes its state as parameters, which live in the
        // coroutine frame. A capturing lambda would be destroyed at the end of this statement,
        // while the coroutine still needs it.
        handle = scope.spawn([](CounterService& s, std::atomic<int>& dead, std::atomic<int>& count,
                                bool& resumed) -> Task<void> {
            FrameSentinel sentinel{&dead};
            co_await s.processPages(1000, count);
            resumed = true;
        }(service, destroyed, processed, resumedAfterAwait));
        advanceUntil([&] { return processed.load() >= 2; });
        EXPECT_EQ(scope.runningCount(), 1u);
    }
    // The handle is declared outside the scope, so it can still tell when the cancelled chain has
    // ended. A count of exactly 1 then shows that the frame was freed, and only once.
    advanceUntil([&] { return handle.isFinished(); });
    EXPECT_FALSE(resumedAfterAwait);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_TRUE(handle.isCancelled());
}

TEST_F(TaskTest, ManyConcurrentChainsOnOneService)
{
    CounterService service(clock);
    std::atomic<int> finished{0};
    for (int i = 0; i < 200; ++i)
        detach(taskFrom([&]() -> Task<void> {
            co_await service.increment();
            finished.fetch_add(1);
        }), &ThreadPool::shared());
    // The chains finish on pool threads, hence the atomic counter. The service's own value is a
    // plain int, so the 201 below also shows that none of the 200 increments was lost.
    EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return finished.load() == 200; }, 10s));
    EXPECT_EQ(syncWait(service.increment()), 201);
}

TEST_F(TaskTest, AwaitingTheTokenAndSleepingKeepTheChainsStateAlive)
{
    // Awaiters that held a token copy were destroyed twice by the compiler and
    // freed the chain's state early; ASan reports that here.
    bool cancelled = false;
    auto handle = detach(taskFrom([&]() -> Task<void> {
        for (int i = 0; i < 1000; ++i) {
            auto token = co_await currentCancellation();
            EXPECT_FALSE(token.isCancelled());
        }
        // Nothing advances the clock in this test, so a sleep of zero has to finish by itself.
        for (int i = 0; i < 50; ++i)
            co_await clock.sleep(Clock::Duration::zero());
        (co_await currentCancellation()).cancel();
        // The chain has just cancelled itself through its own token. The next check must throw,
        // and the handle outside must report the same cancellation.
        try {
            co_await checkCancellation();
        } catch (const CancellationError&) {
            cancelled = true;
        }
    }));
    EXPECT_TRUE(MainExecutor::shared().runUntil([&] { return handle.isFinished(); }, 10s));
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(handle.isCancelled());
}
