#include "platform/concurrency/Spawn.h"

#include <cstdio>

namespace quillo::concurrency {

namespace detail {

void DetachedRoot::promise_type::unhandled_exception() const noexcept
{
    try {
        throw;
    } catch (const CancellationError&) {
        // Ending quietly is what cancellation asks for.
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quillo: a detached task failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "quillo: a detached task failed\n");
    }
}

DetachedRoot runDetached(Task<void> task)
{
    // A local, not the parameter: locals go before the promise when a dropped
    // chain is destroyed, so `finished` is only set once every frame is gone.
    Task<void> owned = std::move(task);
    co_await owned;
}

TaskHandle start(Task<void> task, Executor* startOn, std::shared_ptr<Life> life)
{
    auto root = runDetached(std::move(task)).handle;
    auto& promise = root.promise();
    promise.chain.life = std::move(life);
    promise.chain.root = root;
    TaskHandle handle(promise.chain.token, promise.finished);
    const ChainContext chain = promise.chain;
    scheduleResume(startOn ? startOn : &ThreadPool::shared(), root, chain);
    return handle;
}

}  // namespace detail

TaskScope::TaskScope() : m_life(std::make_shared<detail::Life>()) { }

TaskScope::~TaskScope()
{
    m_life->alive.store(false, std::memory_order_release);
    cancelAll();
}

TaskHandle TaskScope::spawn(Task<void> task, Executor* startOn)
{
    std::erase_if(m_tasks, [](const TaskHandle& handle) { return handle.isFinished(); });
    auto handle = detail::start(std::move(task), startOn, m_life);
    m_tasks.push_back(handle);
    return handle;
}

void TaskScope::cancelAll()
{
    for (const auto& handle : m_tasks)
        handle.cancel();
}

std::size_t TaskScope::runningCount() const
{
    std::size_t count = 0;
    for (const auto& handle : m_tasks)
        count += handle.isFinished() ? 0 : 1;
    return count;
}

}  // namespace quillo::concurrency
