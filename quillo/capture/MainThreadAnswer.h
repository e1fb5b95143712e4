#pragma once

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"

#include <coroutine>
#include <utility>

namespace quillo::capture {

// One answer that a main-thread callback (a platform service's event) gives to
// a suspended caller, once: later answers are dropped, and the caller always
// continues from the main executor's queue, never inside the callback.
template <class T>
struct MainThreadAnswer {
    std::coroutine_handle<> handle;
    concurrency::detail::ChainContext chain;
    bool answered = false;
    T value{};

    // False when it had been answered already.
    bool give(T answer)
    {
        if (answered)
            return false;
        answered = true;
        value = std::move(answer);
        if (const auto h = std::exchange(handle, nullptr))
            concurrency::detail::scheduleResume(&concurrency::MainExecutor::shared(), h, chain);
        return true;
    }
    // The caller's frame is going away: nothing may resume it any more.
    void abandon()
    {
        answered = true;
        handle = nullptr;
    }
};

// `AnswerAwaiter<T> wait(answer); T value = co_await wait;` Holds only a
// pointer (see platform/concurrency/Task.h on awaiters).
template <class T>
class AnswerAwaiter {
public:
    explicit AnswerAwaiter(MainThreadAnswer<T>& answer) : m_answer(&answer) { }
    bool await_ready() const noexcept { return m_answer->answered; }
    template <class P>
    void await_suspend(std::coroutine_handle<P> handle) noexcept
    {
        m_answer->handle = handle;
        if (const auto* chain = concurrency::detail::chainOf(handle))
            m_answer->chain = *chain;
    }
    T await_resume() const { return std::move(m_answer->value); }

private:
    MainThreadAnswer<T>* m_answer;
};

}  // namespace quillo::capture
