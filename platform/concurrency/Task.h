#pragma once

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Executor.h"

#include <atomic>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillo::concurrency {

template <class T = void>
class Task;

namespace detail {

// Whether the owner of a chain of tasks (a model, through TaskScope) still exists.
struct Life {
    std::atomic<bool> alive{true};
};

// What every task of one chain shares: the chain's cancellation, its owner's
// life and the root frame to destroy when that owner is gone.
struct ChainContext {
    CancellationToken token;
    std::shared_ptr<Life> life;
    std::coroutine_handle<> root;
};

struct PromiseBase {
    std::coroutine_handle<> continuation;
    Executor* resumeOn = nullptr;  // where the awaiter continues; inline when null
    ChainContext chain;
    std::exception_ptr error;
};

// Resumes `handle` on `executor` (at once when null), unless the chain's owner
// is gone: then the whole chain is destroyed from its root, so no code of a
// destroyed model ever runs again.
inline void scheduleResume(Executor* executor, std::coroutine_handle<> handle, const ChainContext& chain)
{
    auto job = [handle, life = chain.life, root = chain.root] {
        if (life && !life->alive.load(std::memory_order_acquire) && root) {
            root.destroy();
            return;
        }
        handle.resume();
    };
    if (executor)
        executor->post(std::move(job));
    else
        job();
}

template <class P>
const ChainContext* chainOf(std::coroutine_handle<P> handle)
{
    if constexpr (std::is_base_of_v<PromiseBase, P>)
        return &handle.promise().chain;
    else
        return nullptr;
}

struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }

    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> handle) noexcept
    {
        PromiseBase& promise = handle.promise();
        if (!promise.continuation)
            return std::noop_coroutine();
        if (!promise.resumeOn || promise.resumeOn == currentExecutor())
            return promise.continuation;
        // Copy out first: once posted, the awaiter may destroy this frame.
        const auto continuation = promise.continuation;
        const auto executor = promise.resumeOn;
        const ChainContext chain = promise.chain;
        scheduleResume(executor, continuation, chain);
        return std::noop_coroutine();
    }

    void await_resume() const noexcept { }
};

template <class T>
struct ValuePromise : PromiseBase {
    std::optional<T> value;

    template <class U>
        requires std::is_convertible_v<U&&, T>
    void return_value(U&& result)
    {
        value.emplace(std::forward<U>(result));
    }

    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct ValuePromise<void> : PromiseBase {
    void return_void() { }
    void take()
    {
        if (error)
            std::rethrow_exception(error);
    }
};

}  // namespace detail

// Awaiters must be trivially destructible, or be named locals
// (`Awaiter a{...}; co_await a;`): g++ 12 destroys an awaiter that is a
// temporary of the co_await expression twice, which corrupts any reference
// count or container it holds. Every awaiter here keeps only handles and
// pointers into the awaiting frame for that reason.

// A lazy coroutine: nothing runs until it is awaited (or detached). Awaiting
// starts it on the awaiting thread; when it ends, the awaiter continues on the
// executor it was on, as with actors. Exceptions reach the awaiter. The
// awaiter's cancellation applies to it. Move-only.
template <class T>
class [[nodiscard]] Task {
public:
    struct promise_type : detail::ValuePromise<T> {
        Task get_return_object() noexcept { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        detail::FinalAwaiter final_suspend() const noexcept { return {}; }
        void unhandled_exception() noexcept { this->error = std::current_exception(); }
    };

    Task(Task&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) { }
    Task& operator=(Task&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = std::exchange(other.m_handle, nullptr);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    struct Awaiter {
        std::coroutine_handle<promise_type> child;

        bool await_ready() const noexcept { return false; }

        template <class P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept
        {
            auto& promise = child.promise();
            promise.continuation = parent;
            promise.resumeOn = currentExecutor();
            if (const auto* chain = detail::chainOf(parent))
                promise.chain = *chain;
            return child;
        }

        T await_resume() { return child.promise().take(); }
    };

    Awaiter operator co_await() && noexcept { return Awaiter{m_handle}; }
    Awaiter operator co_await() & noexcept { return Awaiter{m_handle}; }

private:
    explicit Task(std::coroutine_handle<promise_type> handle) noexcept : m_handle(handle) { }
    void reset()
    {
        if (m_handle)
            std::exchange(m_handle, nullptr).destroy();
    }

    std::coroutine_handle<promise_type> m_handle;
};

// `co_await on(executor)` continues the current task on `executor` (at once
// when already there). A service starts each of its operations with it.
class ResumeOn {
public:
    explicit ResumeOn(Executor& target) : m_target(target) { }

    bool await_ready() const noexcept { return m_target.isCurrent(); }

    template <class P>
    void await_suspend(std::coroutine_handle<P> handle)
    {
        const auto* chain = detail::chainOf(handle);
        detail::scheduleResume(&m_target, handle, chain ? *chain : detail::ChainContext{});
    }

    void await_resume() const noexcept { }

private:
    Executor& m_target;
};

inline ResumeOn on(Executor& executor) { return ResumeOn(executor); }

// `co_await checkCancellation()` throws CancellationError when the task's
// chain has been cancelled.
class CheckCancellation {
public:
    bool await_ready() const noexcept { return false; }

    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) noexcept
    {
        if (const auto* chain = detail::chainOf(handle))
            m_cancelled = chain->token.isCancelled();
        return false;
    }

    void await_resume() const
    {
        if (m_cancelled)
            throw CancellationError();
    }

private:
    bool m_cancelled = false;
};

inline CheckCancellation checkCancellation() { return {}; }

// `co_await currentCancellation()` gives the task's token, for plain functions
// that loop over pages and check it themselves.
class CurrentCancellation {
public:
    bool await_ready() const noexcept { return false; }

    template <class P>
    bool await_suspend(std::coroutine_handle<P> handle) noexcept
    {
        m_chain = detail::chainOf(handle);
        return false;
    }

    CancellationToken await_resume() const { return m_chain ? m_chain->token : CancellationToken(); }

private:
    const detail::ChainContext* m_chain = nullptr;  // lives in the awaiting frame's promise
};

inline CurrentCancellation currentCancellation() { return {}; }

static_assert(std::is_trivially_destructible_v<ResumeOn>);
static_assert(std::is_trivially_destructible_v<CheckCancellation>);
static_assert(std::is_trivially_destructible_v<CurrentCancellation>);
static_assert(std::is_trivially_destructible_v<Task<int>::Awaiter>);

// A coroutine lambda's captures live in the closure, not in its frame: a
// temporary closure dies before its task runs. `taskFrom` moves the closure
// into a frame of its own, so `detach(taskFrom([&] -> Task<void> {...}))` is safe.
template <class F>
auto taskFrom(F closure) -> decltype(closure())
{
    co_return co_await closure();
}

}  // namespace quillo::concurrency
