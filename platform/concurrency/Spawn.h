#pragma once

#include "platform/concurrency/Task.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quillo::concurrency {

// A started task, seen from outside: it can be cancelled.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(CancellationToken token, std::shared_ptr<std::atomic<bool>> finished)
        : m_token(std::move(token)), m_finished(std::move(finished)) { }

    void cancel() const { m_token.cancel(); }
    bool isCancelled() const { return m_token.isCancelled(); }
    // True once the task's frame is gone: it returned, threw or was dropped.
    bool isFinished() const { return m_finished && m_finished->load(std::memory_order_acquire); }
    const CancellationToken& token() const { return m_token; }

private:
    CancellationToken m_token;
    std::shared_ptr<std::atomic<bool>> m_finished;
};

namespace detail {

// The frame at the top of a detached chain. It destroys itself when it ends.
struct DetachedRoot {
    struct promise_type : PromiseBase {
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);

        DetachedRoot get_return_object() noexcept
        {
            return DetachedRoot{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept { }
        void unhandled_exception() const noexcept;
        ~promise_type() { finished->store(true, std::memory_order_release); }
    };
    std::coroutine_handle<promise_type> handle;
};

DetachedRoot runDetached(Task<void> task);
TaskHandle start(Task<void> task, Executor* startOn, std::shared_ptr<Life> life);

}  // namespace detail

// Fire-and-forget: starts `task` asynchronously on `startOn` (by default the
// executor of the caller; the shared pool when there is none). An error that
// escapes the task is logged, never rethrown; cancellation ends it quietly.
inline TaskHandle detach(Task<void> task, Executor* startOn = currentExecutor())
{
    return detail::start(std::move(task), startOn, nullptr);
}

// Tasks bound to the lifetime of a main-thread object. Destroying the scope
// cancels its tasks, and none of them resumes afterwards: a task that was
// waiting is dropped (its frames destroyed) instead of resumed. Use it from
// the main thread only.
class TaskScope {
public:
    TaskScope();
    ~TaskScope();
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Starts `task` asynchronously on the calling thread's executor.
    TaskHandle spawn(Task<void> task, Executor* startOn = currentExecutor());
    void cancelAll();
    // How many of its tasks have not finished yet.
    std::size_t runningCount() const;

private:
    std::shared_ptr<detail::Life> m_life;
    std::vector<TaskHandle> m_tasks;
};

// Runs `task` to completion and returns its result (or rethrows its error),
// blocking the calling thread. On the main thread it runs the main executor's
// jobs meanwhile. For tests, tools and `main`; never inside an executor's job.
template <class T>
T syncWait(Task<T> task)
{
    struct State {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();

    auto body = [](Task<T> inner, std::shared_ptr<State> shared) -> Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(inner);
            else
                shared->value.emplace(co_await std::move(inner));
        } catch (...) {
            shared->error = std::current_exception();
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->done = true;
        }
        shared->finished.notify_all();
    };
    detach(body(std::move(task), state));

    auto isDone = [&] {
        std::lock_guard lock(state->mutex);
        return state->done;
    };
    MainExecutor& main = MainExecutor::shared();
    if (main.isMainThread()) {
        main.runUntil(isDone);
    } else {
        std::unique_lock lock(state->mutex);
        state->finished.wait(lock, [&] { return state->done; });
    }

    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->value);
}

}  // namespace quillo::concurrency
