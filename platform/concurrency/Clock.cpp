/*
 * Runs jobs after a delay and builds a cancellable coroutine sleep on top. Both clocks keep their
 * jobs in a multimap ordered by deadline, take the earliest out under the mutex and run it
 * unlocked, so a job may call after() or cancel() on the same clock. SystemClock does this on its
 * own thread against the steady clock, VirtualClock inside advance() on the caller's thread.
 */
#include "platform/concurrency/Clock.h"

#include <algorithm>

namespace quillo::concurrency {

namespace {

// Removes the job with `id` from a deadline-ordered queue; false when absent.
template <class Queue>
bool eraseJob(Queue& jobs, std::uint64_t id)
{
    const auto found = std::find_if(jobs.begin(), jobs.end(), [id](const auto& entry) { return entry.second.first == id; });
    if (found == jobs.end())
        return false;
    jobs.erase(found);
    return true;
}

}  // namespace

void Clock::SleepAwaiter::suspend(std::coroutine_handle<> handle, const detail::ChainContext& chain)
{
    Executor* const executor = currentExecutor();

    // The timer and a cancellation race to wake the sleeper; the first wins.
    struct Wake {
        std::atomic<bool> woken{false};
        std::atomic<std::uint64_t> timer{0};
        std::atomic<std::uint64_t> callback{0};
    };
    auto wake = std::make_shared<Wake>();
    // The exchange lets one caller through: whichever of timer and cancellation comes second gets
    // false and leaves the handle alone, since resuming a coroutine twice is undefined behaviour.
    auto resume = [wake, executor, handle, chain] {
        if (wake->woken.exchange(true))
            return false;
        detail::scheduleResume(executor, handle, chain);
        return true;
    };

    // Once the timer is armed, the coroutine may already be running elsewhere and its frame, with
    // this awaiter, be gone. After that call only locals and copies are used.
    Clock& clock = m_clock;
    const CancellationToken token = chain.token;
    wake->timer = clock.after(m_delay, [wake, resume, token] {
        if (resume())
            token.removeCallback(wake->callback);
    });
    // On a token already cancelled this runs the callback at once and returns 0; ids start at 1,
    // so removing 0 below does nothing.
    wake->callback = token.onCancel([wake, resume, &clock] {
        if (resume())
            clock.cancel(wake->timer);
    });
    // The timer may have fired before the callback was registered.
    if (wake->woken.load())
        token.removeCallback(wake->callback);
}

Clock& Clock::system()
{
    static SystemClock* clock = new SystemClock();
    return *clock;
}

// SystemClock

SystemClock::SystemClock() : m_thread([this] { run(); }) { }

SystemClock::~SystemClock()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::uint64_t SystemClock::after(Duration delay, Job job)
{
    std::uint64_t id = 0;
    bool sooner = false;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        const auto deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::max(delay, Duration::zero()));
        m_jobs.emplace(deadline, std::make_pair(id, std::move(job)));
        // The thread is woken only for a job due before it would wake anyway.
        sooner = deadline < m_sleepingUntil;
    }
    // With the thread asleep until second 10, a job due at 4 wakes it and one due at 12 does not.
    if (sooner)
        m_changed.notify_all();
    return id;
}

bool SystemClock::cancel(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    return eraseJob(m_jobs, id);
}

void SystemClock::run()
{
    using Steady = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_jobs.empty()) {
            m_sleepingUntil = Steady::time_point::max();
            m_changed.wait(lock);
            m_sleepingUntil = Steady::time_point::min();
            continue;
        }
        const auto next = m_jobs.begin()->first;
        if (Steady::now() < next) {
            m_sleepingUntil = next;
            m_changed.wait_until(lock, next);
            m_sleepingUntil = Steady::time_point::min();
            continue;
        }
        // Taken out before it runs, so cancel() returns false for a job that has started. Jobs
        // still queued when m_stopping is seen are dropped unrun.
        Job job = std::move(m_jobs.begin()->second.second);
        m_jobs.erase(m_jobs.begin());
        lock.unlock();
        job();
        lock.lock();
    }
}

// VirtualClock

VirtualClock::VirtualClock(TimePoint start) : m_now(start) { }

Clock::TimePoint VirtualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

std::uint64_t VirtualClock::after(Duration delay, Job job)
{
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
        // A job without a delay skips the queue and runs on the caller before after() returns, so
        // its id can no longer be cancelled.
        if (delay > Duration::zero()) {
            m_jobs.emplace(m_now + std::chrono::duration_cast<TimePoint::duration>(delay),
                           std::make_pair(id, std::move(job)));
            return id;
        }
    }
    job();
    return id;
}

bool VirtualClock::cancel(std::uint64_t id)
{
    std::lock_guard lock(m_mutex);
    return eraseJob(m_jobs, id);
}

void VirtualClock::advance(Duration by)
{
    TimePoint target;
    {
        std::lock_guard lock(m_mutex);
        target = m_now + std::chrono::duration_cast<TimePoint::duration>(std::max(by, Duration::zero()));
    }
    // The target stays fixed while jobs add more: advancing 10 s with a job at 3 s that asks for
    // another 4 s later runs them at 3 and 7, then leaves the time at 10.
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty() || m_jobs.begin()->first > target) {
                m_now = target;
                return;
            }
            m_now = m_jobs.begin()->first;
            job = std::move(m_jobs.begin()->second.second);
            m_jobs.erase(m_jobs.begin());
        }
        job();
    }
}

std::size_t VirtualClock::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

}  // namespace quillo::concurrency
