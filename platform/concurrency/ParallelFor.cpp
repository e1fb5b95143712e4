/*
 * Spreads the indices below count over the caller and some pool jobs, each taking its next index
 * from a shared atomic counter. The caller works too, as worker 0, so the loop gets done even if
 * no pool thread is free. Afterwards it waits only for helpers that have started, then rethrows
 * the first error.
 */
#include "platform/concurrency/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <sched.h>
#include <thread>

namespace quillo::concurrency {

namespace {

struct Shared {
    const std::function<void(std::size_t, unsigned)>* body = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable idle;
    bool closed = false;  // the caller is done: a job starting now must not touch `body`
    unsigned running = 0;
    std::exception_ptr error;

    void work(unsigned worker)
    {
        for (;;) {
            // After a failure, workers stop before their next index; bodies already running
            // finish, and some indices may not run at all.
            if (failed.load(std::memory_order_relaxed))
                return;
            const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
            if (index >= count)
                return;
            try {
                (*body)(index, worker);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error)
                    error = std::current_exception();
                failed = true;
                return;
            }
        }
    }
};

}  // namespace

void parallelFor(std::size_t count, unsigned helpers, const std::function<void(std::size_t, unsigned)>& body,
                 ThreadPool& pool)
{
    if (count == 0)
        return;
    // Shared ownership, because a helper may start after parallelFor() has returned; it then finds
    // closed set and leaves without touching body, which belongs to the caller.
    auto shared = std::make_shared<Shared>();
    shared->body = &body;
    shared->count = count;
    // The caller takes a share itself, so 3 indices with 8 helpers allowed post 2 jobs.
    const unsigned posted = static_cast<unsigned>(std::min<std::size_t>(helpers, count - 1));
    for (unsigned h = 1; h <= posted; ++h)
        pool.post([shared, h] {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->closed)
                    return;
                ++shared->running;
            }
            shared->work(h);
            std::lock_guard lock(shared->mutex);
            if (--shared->running == 0)
                shared->idle.notify_all();
        });
    shared->work(0);
    std::unique_lock lock(shared->mutex);
    shared->closed = true;
    shared->idle.wait(lock, [&] { return shared->running == 0; });
    if (shared->error)
        std::rethrow_exception(shared->error);
}

unsigned parallelHelpers(std::size_t count, unsigned most)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus)
                                                                         : static_cast<int>(std::thread::hardware_concurrency());
    const std::size_t further = cores > 1 ? static_cast<std::size_t>(cores - 1) : 0;
    // With 8 usable cores, most 16 and count 3 this gives min(7, 16, 2) = 2. The test on count
    // keeps count - 1 from wrapping at zero.
    return static_cast<unsigned>(std::min({further, std::size_t(most), count > 0 ? count - 1 : 0}));
}

}  // namespace quillo::concurrency
