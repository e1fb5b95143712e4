#pragma once

// For the document layer's own code: the stop of one render (see RenderLimits.h).

#include <gio/gio.h>

#include <cstdint>
#include <memory>

namespace quillo::pdfdoc {

// Watches one render of a renderer document whose input reads through
// `cancellable`: the cancellable is cancelled when the render runs past the
// time limit, when the thread's RenderCancellation token is cancelled, or
// when all renders are stopped. Then every read fails and the renderer ends
// its work soon after, with whatever it drew; the caller drops that result
// and the renderer document (its parsed state may miss what it could not read).
class RenderWatch {
public:
    explicit RenderWatch(GCancellable* cancellable);
    ~RenderWatch();
    RenderWatch(const RenderWatch&) = delete;
    RenderWatch& operator=(const RenderWatch&) = delete;

    // Ends the watch (the destructor does it too): from then on nothing
    // stops the cancellable on this render's behalf, so what stopped() says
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

// A memory input stream whose reads fail once their cancellable is
// cancelled (GMemoryInputStream's own ignore it). The renderer reads
// documents made in memory through it.
GInputStream* newStoppableMemoryStream(GBytes* bytes);

}  // namespace quillo::pdfdoc
