#pragma once

#include "platform/concurrency/Executor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quillo::test {

// Holds an executor until released, so that the jobs posted to it after the
// gate queue behind it. The constructor returns once the held jobs run: one
// holds a serial executor, one for each of its threads a pool
// (`threadsOfSharedPool()` for the shared one). The held jobs own what they
// wait on: they still lock the mutex after the release, when the gate itself
// may be gone.
class ExecutorGate {
public:
    explicit ExecutorGate(concurrency::Executor& executor, unsigned jobs = 1) : m_state(std::make_shared<State>())
    {
        for (unsigned i = 0; i < jobs; ++i)
            executor.post([state = m_state] {
                std::unique_lock lock(state->mutex);
                ++state->held;
                state->changed.notify_all();
                state->changed.wait(lock, [&] { return state->released; });
            });
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [&] { return m_state->held == jobs; });
    }

    // How many threads concurrency::ThreadPool::shared() has.
    static unsigned threadsOfSharedPool() { return std::max(2u, std::thread::hardware_concurrency()); }
    ~ExecutorGate() { release(); }
    ExecutorGate(const ExecutorGate&) = delete;
    ExecutorGate& operator=(const ExecutorGate&) = delete;

    // Runs `letGo` (an owner's destructor that should wait for the work the
    // gate holds back) while another thread releases the gate after `delay`;
    // true when `letGo` returned only after the release, that is, it waited.
    bool waitsForRelease(const std::function<void()>& letGo,
                         std::chrono::milliseconds delay = std::chrono::milliseconds(200))
    {
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            std::this_thread::sleep_for(delay);
            released = true;
            release();
        });
        letGo();
        const bool waited = released;
        releaser.join();
        return waited;
    }

    void release()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
        m_state->changed.notify_all();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        unsigned held = 0;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace quillo::test
