/*
 * Runs posted jobs on pool threads, one at a time on such a pool, or on the main thread, and notes
 * in a thread-local which executor the running job belongs to. A serial executor has no thread: it
 * posts a drain to the pool that works through its own queue. The main executor queues jobs for
 * its run loop until a driver is set, then hands them to that. Jobs run outside the queue mutexes,
 * so a job may post to its own executor.
 */
#include "platform/concurrency/Executor.h"

#include <algorithm>
#include <future>
#include <memory>

namespace quillo::concurrency {

namespace {

thread_local Executor* tCurrent = nullptr;

// Sets the current executor for the duration of one job.
class CurrentExecutorScope {
public:
    // Scopes nest: a serial drain runs inside a pool job, so the pool must be current again when
    // the drain ends.
    explicit CurrentExecutorScope(Executor* executor) : m_previous(tCurrent) { tCurrent = executor; }
    ~CurrentExecutorScope() { tCurrent = m_previous; }
    CurrentExecutorScope(const CurrentExecutorScope&) = delete;
    CurrentExecutorScope& operator=(const CurrentExecutorScope&) = delete;

private:
    Executor* m_previous;
};

}  // namespace

bool Executor::isCurrent() const { return currentExecutor() == this; }

Executor* currentExecutor()
{
    if (tCurrent)
        return tCurrent;
    MainExecutor& main = MainExecutor::shared();
    return main.isMainThread() ? &main : nullptr;
}

// ThreadPool

ThreadPool::ThreadPool(unsigned threads)
{
    threads = std::max(1u, threads);
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads)
        thread.join();
}

ThreadPool& ThreadPool::shared()
{
    // Leaked on purpose: jobs may still be posted while statics are destroyed.
    static ThreadPool* pool = new ThreadPool(std::max(2u, std::thread::hardware_concurrency()));
    return *pool;
}

void ThreadPool::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void ThreadPool::work()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // An empty queue here means m_stopping is set. While jobs remain, a stopping worker
            // goes on taking them, which is how the destructor gets the queue finished before it
            // joins.
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        CurrentExecutorScope scope(this);
        job();
    }
}

// SerialExecutor

SerialExecutor::SerialExecutor(std::string label, ThreadPool& pool) : m_label(std::move(label)), m_pool(pool) { }

SerialExecutor::~SerialExecutor()
{
    // Must not be reached from one of its own jobs: m_scheduled stays true until the drain running
    // that job is done, so the wait would not end.
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_scheduled; });
}

void SerialExecutor::post(Job job)
{
    bool schedule = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        // m_scheduled is true while a drain is queued or running, so there is at most one and the
        // order holds. Three posts before the drain starts queue three jobs but one drain.
        schedule = !m_scheduled;
        m_scheduled = true;
    }
    if (schedule)
        m_pool.post([this] { drain(); });
}

void SerialExecutor::waitForQueued()
{
    // The job shares the promise: it may still be setting it when the waiter
    // has returned.
    const auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    post([ran] { ran->set_value(); });
    done.wait();
}

void SerialExecutor::drain()
{
    CurrentExecutorScope scope(this);
    // A bounded batch, then back into the pool, so one busy service cannot
    // hold a worker thread forever.
    for (int ran = 0; ran < 64; ++ran) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty()) {
                m_scheduled = false;
                // Notified under the lock: the waiting destructor cannot go on to destroy m_idle
                // until this drain has let go of the mutex.
                m_idle.notify_all();
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
    // m_scheduled stays true here, so post() adds no second drain. With 150 jobs waiting, three
    // drains run 64, 64 and 22.
    m_pool.post([this] { drain(); });
}

// MainExecutor

MainExecutor::MainExecutor() : m_mainThread(std::this_thread::get_id()) { }

MainExecutor& MainExecutor::shared()
{
    static MainExecutor* main = new MainExecutor();
    return *main;
}

void MainExecutor::bindToCurrentThread()
{
    std::lock_guard lock(m_mutex);
    m_mainThread = std::this_thread::get_id();
}

bool MainExecutor::isMainThread() const
{
    std::lock_guard lock(m_mutex);
    return m_mainThread == std::this_thread::get_id();
}

void MainExecutor::run(Job& job)
{
    CurrentExecutorScope scope(this);
    job();
}

void MainExecutor::post(Job job)
{
    std::function<void(Job)> driver;
    {
        std::unique_lock lock(m_mutex);
        if (!m_driver) {
            m_jobs.push_back(std::move(job));
            // Told once the lock is let go: woken under it, the main thread
            // would only wait for it again.
            lock.unlock();
            m_posted.notify_all();
            return;
        }
        // Copied so it can be called without the lock; a driver that runs the job at once may then
        // post again without deadlock.
        driver = m_driver;
    }
    driver([this, job = std::move(job)]() mutable { run(job); });
}

void MainExecutor::setDriver(std::function<void(Job)> driver)
{
    std::deque<Job> queued;
    {
        std::lock_guard lock(m_mutex);
        m_driver = std::move(driver);
        if (!m_driver)
            return;
        // Reposted below in their old order, outside the lock because post() takes it.
        queued.swap(m_jobs);
    }
    for (auto& job : queued)
        post(std::move(job));
}

std::size_t MainExecutor::runUntilIdle()
{
    std::size_t ran = 0;
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty())
                return ran;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        run(job);
        ++ran;
    }
}

bool MainExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    // max() stands for no limit and is not added to now(), which would overflow.
    const bool bounded = timeout != std::chrono::milliseconds::max();
    const auto deadline = bounded ? Clock::now() + timeout : Clock::time_point::max();
    for (;;) {
        runUntilIdle();
        if (done())
            return true;
        std::unique_lock lock(m_mutex);
        if (m_jobs.empty()) {
            // Re-check now and then: `done` may depend on work finishing elsewhere
            // without a post to this executor.
            const auto wakeAt = std::min(deadline, Clock::now() + std::chrono::milliseconds(5));
            // With nothing posted, a 12 ms timeout is waited out in steps of about 5, 5 and 2 ms.
            m_posted.wait_until(lock, wakeAt, [this] { return !m_jobs.empty(); });
        }
        if (bounded && Clock::now() >= deadline && m_jobs.empty()) {
            // Released first, since done() may call post(), which takes this mutex.
            lock.unlock();
            return done();
        }
    }
}

}  // namespace quillo::concurrency
