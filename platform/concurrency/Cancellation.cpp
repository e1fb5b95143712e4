/*
 * Keeps a one-way cancelled flag and a list of callbacks in state that copies of a token share;
 * one mutex decides whether a callback is stored for cancel() or run at once by onCancel().
 */
#include "platform/concurrency/Cancellation.h"

namespace quillo::concurrency {

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) { }

void CancellationToken::cancel() const
{
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled.exchange(true))
            return;
        // Taken out under the lock but run without it, so a callback may call onCancel() or
        // removeCallback() on this token without deadlock. Once swapped out, a callback can no
        // longer be removed.
        callbacks.swap(m_state->callbacks);
    }
    for (auto& [id, callback] : callbacks)
        callback();
}

bool CancellationToken::isCancelled() const { return m_state->cancelled.load(std::memory_order_acquire); }

void CancellationToken::check() const
{
    if (isCancelled())
        throw CancellationError();
}

std::uint64_t CancellationToken::onCancel(std::function<void()> callback) const
{
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled.load()) {
            const auto id = m_state->nextId++;
            m_state->callbacks.emplace_back(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationToken::removeCallback(std::uint64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    std::erase_if(m_state->callbacks, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace quillo::concurrency
