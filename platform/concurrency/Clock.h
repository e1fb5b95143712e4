#pragma once

#include "platform/concurrency/Task.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace quillo::concurrency {

// Time as services and models see it. The app uses the system clock; tests
// inject a VirtualClock and move it forward, so timed waits run instantly.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;

    // Runs `job` once `delay` has passed (at once for a delay of zero or less),
    // on a thread of the clock's own. Jobs should only post elsewhere.
    virtual std::uint64_t after(Duration delay, Job job) = 0;
    // Forgets a job that has not run yet; false when it ran or was unknown.
    virtual bool cancel(std::uint64_t id) = 0;

    class SleepAwaiter;
    // `co_await clock.sleep(d)`: continues on the same executor after `d`.
    // Cancelling the task wakes it early with CancellationError.
    SleepAwaiter sleep(Duration delay);

    // The process-wide system clock.
    static Clock& system();
};

class Clock::SleepAwaiter {
public:
    SleepAwaiter(Clock& clock, Duration delay) : m_clock(clock), m_delay(delay) { }

    bool await_ready() const noexcept { return false; }

    template <class P>
    void await_suspend(std::coroutine_handle<P> handle)
    {
        m_chain = detail::chainOf(handle);
        suspend(handle, m_chain ? *m_chain : detail::ChainContext{});
    }

    void await_resume() const
    {
        if (m_chain && m_chain->token.isCancelled())
            throw CancellationError();
    }

private:
    void suspend(std::coroutine_handle<> handle, const detail::ChainContext& chain);

    Clock& m_clock;
    Duration m_delay;
    const detail::ChainContext* m_chain = nullptr;  // lives in the awaiting frame's promise
};

inline Clock::SleepAwaiter Clock::sleep(Duration delay) { return SleepAwaiter(*this, delay); }

static_assert(std::is_trivially_destructible_v<Clock::SleepAwaiter>);

// Wall-clock time; delayed jobs run on one timer thread.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;

    TimePoint now() const override { return std::chrono::system_clock::now(); }
    std::uint64_t after(Duration delay, Job job) override;
    bool cancel(std::uint64_t id) override;

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::multimap<std::chrono::steady_clock::time_point, std::pair<std::uint64_t, Job>> m_jobs;
    std::uint64_t m_nextId = 1;
    // When the timer thread wakes by itself; min() while it is awake and
    // looks at the jobs again before it waits.
    std::chrono::steady_clock::time_point m_sleepingUntil = std::chrono::steady_clock::time_point::min();
    bool m_stopping = false;
    std::thread m_thread;
};

// Time that moves only when a test says so. `advance` runs every job that
// falls due, in deadline order, on the calling thread, with `now()` set to each
// job's deadline as it runs.
class VirtualClock final : public Clock {
public:
    // 2026-01-01 00:00:00 UTC unless told otherwise.
    explicit VirtualClock(TimePoint start = TimePoint(std::chrono::seconds(1767225600)));

    TimePoint now() const override;
    std::uint64_t after(Duration delay, Job job) override;
    bool cancel(std::uint64_t id) override;

    void advance(Duration by);
    std::size_t pendingCount() const;

private:
    mutable std::mutex m_mutex;
    TimePoint m_now;
    std::multimap<TimePoint, std::pair<std::uint64_t, Job>> m_jobs;
    std::uint64_t m_nextId = 1;
};

}  // namespace quillo::concurrency
