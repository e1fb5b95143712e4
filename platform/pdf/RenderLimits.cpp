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
    explicit Entry(std::shared_ptr<RenderStop> s) : stop(std::move(s)) { }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // What the token's callback does. The callback can run after the token
    // lets go of it (cancel() calls its callbacks outside its lock), so once
    // the render has ended it leaves the stop alone: the stop is the
    // renderer document's, and the document's next render reads through it.
    void stopForToken()
    {
        std::lock_guard lock(endMutex);
        if (!ended)
            stop->set();
    }

    std::shared_ptr<RenderStop> stop;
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
            entry->stop->set();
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
                } else if (!entry->stop->isSet()) {
                    entry->timedOut = true;
                    entry->stop->set();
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

RenderWatch::RenderWatch(std::shared_ptr<RenderStop> stop) : m_entry(std::make_shared<Entry>(std::move(stop)))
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
        m_entry->stop->set();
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

bool RenderWatch::stopped() const { return m_entry->stop->isSet(); }

bool RenderWatch::timedOut() const { return m_entry->timedOut; }

}  // namespace quillo::pdfdoc
