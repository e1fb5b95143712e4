#pragma once

// For the document layer's own code: the stop of one render (see RenderLimits.h).

#include <atomic>
#include <cstdint>
#include <memory>

namespace quillo::pdfdoc {

// The stop of a renderer document: once set, every read of the document's
// input fails and the renderer's work on it ends at its next check. It is
// never cleared; a stopped document is dropped.
class RenderStop {
public:
    void set() { m_set.store(true, std::memory_order_relaxed); }
    bool isSet() const { return m_set.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_set{false};
};

// Watches one render of a renderer document that reads through `stop`: the
// stop is set when the render runs past the time limit, when the thread's
// RenderCancellation token is cancelled, or when all renders are stopped.
// Then every read fails and the renderer ends its work soon after, with
// whatever it drew; the caller drops that result and the renderer document
// (its parsed state may miss what it could not read).
class RenderWatch {
public:
    explicit RenderWatch(std::shared_ptr<RenderStop> stop);
    ~RenderWatch();
    RenderWatch(const RenderWatch&) = delete;
    RenderWatch& operator=(const RenderWatch&) = delete;

    // Ends the watch (the destructor does it too): from then on nothing
    // sets the stop on this render's behalf, so what stopped() says
    // afterwards stays. A stop that came before, even as the render was
    // ending, is the render's: the caller drops the renderer document, or
    // its next render would start stopped.
    void end();

    // Whether the render was stopped (for any reason) so far.
    bool stopped() const;
    // Whether it was stopped because it ran out of time.
    bool timedOut() const;

    struct Entry;

private:
    std::shared_ptr<Entry> m_entry;
    std::uint64_t m_tokenCallback = 0;
};

}  // namespace quillo::pdfdoc
