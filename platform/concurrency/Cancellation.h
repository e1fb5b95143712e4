#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quillo::concurrency {

// The one error that cancellation raises. Its text is what users see.
class CancellationError final : public std::exception {
public:
    const char* what() const noexcept override { return "Cancelled."; }
};

// Shared between a root task and every task it awaits, so cancelling the root
// reaches the leaf that is doing the work. Cancellation is cooperative: work
// notices it at its next check.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws CancellationError once cancelled.
    void check() const;

    // Calls `callback` once when the token is cancelled (at once if it already
    // is). The callback runs on the cancelling thread. Returns an id for
    // `removeCallback`.
    std::uint64_t onCancel(std::function<void()> callback) const;
    void removeCallback(std::uint64_t id) const;

    bool operator==(const CancellationToken& other) const { return m_state == other.m_state; }

private:
    struct State {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::uint64_t nextId = 1;
        std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

}  // namespace quillo::concurrency
