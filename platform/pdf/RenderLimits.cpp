#include "platform/pdf/RenderLimits.h"

#include "platform/concurrency/Cancellation.h"
#include "platform/pdf/RenderWatch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quillo::pdfdoc {

using Clock = std::chrono::steady_clock;

struct RenderWatch::Entry {
    explicit Entry(GCancellable* stop) : cancellable(G_CANCELLABLE(g_object_ref(stop))) { }
    ~Entry() { g_object_unref(cancellable); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // What the token's callback does. The callback can run after the token
    // lets go of it (cancel() calls its callbacks outside its lock), so once
    // the render has ended it leaves the stop alone: the cancellable is the
    // renderer document's, and the document's next render reads through it.
    void stopForToken()
    {
        std::lock_guard lock(endMutex);
        if (!ended)
            g_cancellable_cancel(cancellable);
    }

    GCancellable* cancellable;
    Clock::time_point deadline;
    std::atomic<bool> timedOut{false};
    std::optional<concurrency::CancellationToken> token;
    std::mutex endMutex;
    bool ended = false;
};

namespace {

std::atomic<std::int64_t> gLimitMilliseconds{20'000};
std::atomic<bool> gAllStopped{false};
thread_local const concurrency::CancellationToken* tToken = nullptr;

// The one thread that stops the renders that run past their deadline.
class Watcher {
public:
    static Watcher& shared()
    {
        static Watcher watcher;
        return watcher;
    }

    void add(const std::shared_ptr<RenderWatch::Entry>& entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
        m_changed.notify_one();
    }

    void remove(const RenderWatch::Entry* entry)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [entry](const auto& e) { return e.get() == entry; });
    }

    void stopAll()
    {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_entries)
            g_cancellable_cancel(entry->cancellable);
    }

    ~Watcher()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_one();
        m_thread.join();
    }

    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

private:
    Watcher() : m_thread([this] { run(); }) { }

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            const auto now = Clock::now();
            auto next = Clock::time_point::max();
            for (const auto& entry : m_entries) {
                if (entry->deadline > now) {
                    next = std::min(next, entry->deadline);
                } else if (!g_cancellable_is_cancelled(entry->cancellable)) {
                    entry->timedOut = true;
                    g_cancellable_cancel(entry->cancellable);
                }
            }
            if (next == Clock::time_point::max())
                m_changed.wait(lock);
            else
                m_changed.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<RenderWatch::Entry>> m_entries;
    bool m_quit = false;
    std::thread m_thread;  // last: it starts once the rest is there
};

// GMemoryInputStream that fails its reads once they are cancelled.
struct StoppableMemoryStream {
    GMemoryInputStream parent;
};
struct StoppableMemoryStreamClass {
    GMemoryInputStreamClass parent;
};

GInputStreamClass* gMemoryStreamClass = nullptr;

gssize stoppableRead(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error)
{
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
        return -1;
    return gMemoryStreamClass->read_fn(stream, buffer, count, cancellable, error);
}

gssize stoppableSkip(GInputStream* stream, gsize count, GCancellable* cancellable, GError** error)
{
    if (g_cancellable_set_error_if_cancelled(cancellable, error))
        return -1;
    return gMemoryStreamClass->skip(stream, count, cancellable, error);
}

void initStoppableClass(gpointer type, gpointer)
{
    gMemoryStreamClass = static_cast<GInputStreamClass*>(g_type_class_peek_parent(type));
    auto* streams = static_cast<GInputStreamClass*>(type);
    streams->read_fn = stoppableRead;
    streams->skip = stoppableSkip;
}

GType stoppableMemoryStreamType()
{
    static const GType type = g_type_register_static_simple(
        G_TYPE_MEMORY_INPUT_STREAM, "QuilloStoppableMemoryStream", sizeof(StoppableMemoryStreamClass),
        initStoppableClass, sizeof(StoppableMemoryStream), nullptr, GTypeFlags(0));
    return type;
}

}  // namespace

std::chrono::milliseconds renderTimeLimit() { return std::chrono::milliseconds(gLimitMilliseconds.load()); }

void setRenderTimeLimit(std::chrono::milliseconds limit)
{
    gLimitMilliseconds = std::max<std::int64_t>(1, limit.count());
}

void stopAllRenders()
{
    gAllStopped = true;
    Watcher::shared().stopAll();
}

RenderCancellation::RenderCancellation(const concurrency::CancellationToken& token) : m_previous(tToken)
{
    tToken = &token;
}

RenderCancellation::~RenderCancellation() { tToken = m_previous; }

RenderWatch::RenderWatch(GCancellable* cancellable) : m_entry(std::make_shared<Entry>(cancellable))
{
    m_entry->deadline = Clock::now() + renderTimeLimit();
    Watcher::shared().add(m_entry);
    if (tToken) {
        // The callback may still run after removeCallback returned (cancel()
        // calls its callbacks outside its lock), so it holds the entry.
        m_entry->token = *tToken;
        m_tokenCallback = tToken->onCancel([entry = m_entry] { entry->stopForToken(); });
    }
    if (gAllStopped)
        g_cancellable_cancel(cancellable);
}

RenderWatch::~RenderWatch() { end(); }

void RenderWatch::end()
{
    {
        std::lock_guard lock(m_entry->endMutex);
        if (m_entry->ended)
            return;
        m_entry->ended = true;
    }
    if (m_entry->token && m_tokenCallback)
        m_entry->token->removeCallback(m_tokenCallback);
    Watcher::shared().remove(m_entry.get());
}

bool RenderWatch::stopped() const { return g_cancellable_is_cancelled(m_entry->cancellable); }

bool RenderWatch::timedOut() const { return m_entry->timedOut; }

GInputStream* newStoppableMemoryStream(GBytes* bytes)
{
    auto* stream = static_cast<GInputStream*>(g_object_new(stoppableMemoryStreamType(), nullptr));
    g_memory_input_stream_add_bytes(G_MEMORY_INPUT_STREAM(stream), bytes);
    return stream;
}

}  // namespace quillo::pdfdoc
