#pragma once

#include "platform/concurrency/Executor.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace quillo::test {

// Holds an executor until released, so that the jobs posted to it after the
// gate queue behind it. The constructor returns once the held job runs. The
// held job owns what it waits on: it still locks the mutex after the release,
// when the gate itself may be gone.
class ExecutorGate {
public:
    explicit ExecutorGate(concurrency::Executor& executor) : m_state(std::make_shared<State>())
    {
        executor.post([state = m_state] {
            std::unique_lock lock(state->mutex);
            state->held = true;
            state->changed.notify_all();
            state->changed.wait(lock, [&] { return state->released; });
        });
        std::unique_lock lock(m_state->mutex);
        m_state->changed.wait(lock, [this] { return m_state->held; });
    }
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
        bool held = false;
        bool released = false;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace quillo::test
