#pragma once

#include "platform/concurrency/Spawn.h"
#include "platform/concurrency/Task.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace quillo::concurrency {

// A task started once whose one result any number of awaiters receive: the
// first caller starts it, later callers join it instead of starting their
// own. It runs on its own chain, so an awaiter that is cancelled or goes away
// neither cancels nor stops it. Each awaiter gets a copy of the result, or
// the task's error. Keep the shared pointer alive while awaiting it:
//   const auto load = SharedTask<Picture>::start(render(key));
//   Picture picture = co_await *load;
template <class T>
class SharedTask : public std::enable_shared_from_this<SharedTask<T>> {
    static_assert(!std::is_void_v<T>, "a shared task hands out a result");
    static_assert(std::is_copy_constructible_v<T>, "every awaiter gets its own copy");

    struct Private { };

public:
    explicit SharedTask(Private) { }

    // Starts `task` asynchronously on `startOn` (the caller's executor by default).
    static std::shared_ptr<SharedTask> start(Task<T> task, Executor* startOn = currentExecutor())
    {
        auto shared = std::make_shared<SharedTask>(Private{});
        detach(run(std::move(task), shared), startOn);
        return shared;
    }

    bool isFinished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

    // Blocks the calling thread until the task has ended. Never from an
    // executor the task itself needs.
    void wait() const
    {
        std::unique_lock lock(m_mutex);
        m_ended.wait(lock, [this] { return m_finished; });
    }

    // Trivially destructible (see Task.h): the waiting list links these
    // awaiters themselves, which live in the awaiting frames while they wait.
    class Awaiter {
    public:
        explicit Awaiter(SharedTask& owner) : m_owner(&owner) { }

        bool await_ready() const { return m_owner->isFinished(); }

        template <class P>
        bool await_suspend(std::coroutine_handle<P> handle)
        {
            m_handle = handle;
            m_resumeOn = currentExecutor();
            m_chain = detail::chainOf(handle);
            std::lock_guard lock(m_owner->m_mutex);
            if (m_owner->m_finished)
                return false;  // ended meanwhile: go on at once
            m_next = m_owner->m_waiting;
            m_owner->m_waiting = this;
            return true;
        }

        T await_resume() const
        {
            if (m_owner->m_error)
                std::rethrow_exception(m_owner->m_error);
            return *m_owner->m_value;
        }

    private:
        friend class SharedTask;
        SharedTask* m_owner;
        std::coroutine_handle<> m_handle;
        Executor* m_resumeOn = nullptr;
        const detail::ChainContext* m_chain = nullptr;  // in the awaiting frame's promise
        Awaiter* m_next = nullptr;
    };
    static_assert(std::is_trivially_destructible_v<Awaiter>);

    Awaiter operator co_await() noexcept { return Awaiter(*this); }

private:
    static Task<void> run(Task<T> task, std::shared_ptr<SharedTask> self)
    {
        try {
            self->m_value.emplace(co_await std::move(task));
        } catch (...) {
            self->m_error = std::current_exception();
        }
        self->finish();
    }

    void finish()
    {
        Awaiter* waiting = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
            waiting = std::exchange(m_waiting, nullptr);
        }
        m_ended.notify_all();
        // Everything is read out of an awaiter before it is resumed: its
        // frame may be gone the moment it runs.
        struct Resumption {
            Executor* executor;
            std::coroutine_handle<> handle;
            detail::ChainContext chain;
        };
        std::vector<Resumption> resumptions;
        for (Awaiter* awaiter = waiting; awaiter; awaiter = awaiter->m_next)
            resumptions.push_back({awaiter->m_resumeOn, awaiter->m_handle,
                                   awaiter->m_chain ? *awaiter->m_chain : detail::ChainContext{}});
        // The list holds the latest first; resume in the order they came.
        for (auto it = resumptions.rbegin(); it != resumptions.rend(); ++it)
            detail::scheduleResume(it->executor, it->handle, it->chain);
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ended;
    bool m_finished = false;
    Awaiter* m_waiting = nullptr;
    // Written once, before m_finished is set under the lock, and read only after.
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

}  // namespace quillo::concurrency
