#pragma once

#include "platform/concurrency/Executor.h"

#include <algorithm>
#include <condition_variable>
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
