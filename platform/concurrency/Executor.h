#pragma once

#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillo::concurrency {

using Job = std::function<void()>;

// Something that runs jobs. Code can ask which executor it is running on
// (`currentExecutor()`); tasks use that to come back to where they were.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(Job job) = 0;
    bool isCurrent() const;
};

// The executor whose job is running on this thread; on the thread bound to the
// main executor, the main executor; otherwise nullptr.
Executor* currentExecutor();

// A fixed set of worker threads shared by every serial executor. It is an
// executor too: jobs posted to it run concurrently, in no promised order.
class ThreadPool final : public Executor {
public:
    explicit ThreadPool(unsigned threads);
    ~ThreadPool() override;  // finishes the queued jobs, then joins
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process-wide pool: one thread per core, at least two.
    static ThreadPool& shared();

    void post(Job job) override;

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Runs its jobs one at a time, in the order posted, on threads of a pool. A
// service owns one: whatever it runs there is serialised without a lock, and a
// task that suspends lets the next job run (reentrancy at await points).
class SerialExecutor final : public Executor {
public:
    explicit SerialExecutor(std::string label = {}, ThreadPool& pool = ThreadPool::shared());
    ~SerialExecutor() override;  // waits until no job of it is queued or running
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(Job job) override;
    const std::string& label() const { return m_label; }

    // Returns once every job posted before the call has run; jobs posted
    // meanwhile may still be queued. Never from one of its own jobs.
    void waitForQueued();

private:
    void drain();

    std::string m_label;
    ThreadPool& m_pool;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_scheduled = false;
};

// The main thread's executor. In the app a driver hands its jobs to the Qt
// event loop; in tests and tools the bound thread runs them with
// `runUntilIdle()` or `runUntil(...)`.
class MainExecutor final : public Executor {
public:
    static MainExecutor& shared();

    void post(Job job) override;

    // Marks the calling thread as the main thread. The first thread to ask for
    // `shared()` is bound by default.
    void bindToCurrentThread();
    bool isMainThread() const;

    // Hands every job, queued and future, to `driver` (the app's event loop).
    // An empty driver goes back to the manual run loop.
    void setDriver(std::function<void(Job)> driver);

    // Runs queued jobs, including the ones they post, until none is left.
    // Returns how many ran. Only on the main thread.
    std::size_t runUntilIdle();

    // Runs jobs as they arrive until `done()` holds or `timeout` passes; true
    // when `done()` held. Only on the main thread.
    bool runUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds::max());

private:
    MainExecutor();
    void run(Job& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<Job> m_jobs;
    std::function<void(Job)> m_driver;
    std::thread::id m_mainThread;
};

}  // namespace quillo::concurrency
