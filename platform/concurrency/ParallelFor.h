#pragma once

#include "platform/concurrency/Executor.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace quillo::concurrency {

// Runs `body(index, worker)` once for every index below `count`, on the
// calling thread and on up to `helpers` jobs posted to `pool`, and returns
// when every index has run. `worker` is 0 on the calling thread and 1 …
// helpers on the jobs, so that each worker can keep state of its own (a
// document opened once per worker, say); indices are handed out in order,
// each to whichever worker is free first. The caller works too, so the call
// finishes even when no job of the pool ever starts; a job that starts after
// the work is done does nothing.
//
// The first exception any body throws is rethrown here once the bodies
// already running have returned; no further index starts after it.
void parallelFor(std::size_t count, unsigned helpers, const std::function<void(std::size_t index, unsigned worker)>& body,
                 ThreadPool& pool = ThreadPool::shared());

// How many helpers parallelFor is worth on this machine for `count` indices
// of real work each: one per further core, at most `most`.
unsigned parallelHelpers(std::size_t count, unsigned most = 3);

// parallelFor whose results are taken in order: `make(index, worker)` runs
// for every index as the body does there, and `take(index, result)` gets
// each result in index order, 0 first, one call at a time, on whichever
// worker made the result that let it go on (so `take` needs no lock of its
// own and may append to one output). No index starts more than `ahead`
// (at least 1) past the first result not yet taken, so at most that many
// results wait at once, however uneven the work. The first exception of
// either function is rethrown, as parallelFor does; nothing is taken after it.
template <class Make, class Take>
void parallelInOrder(std::size_t count, unsigned helpers, std::size_t ahead, const Make& make, const Take& take,
                     ThreadPool& pool = ThreadPool::shared())
{
    using Result = std::invoke_result_t<const Make&, std::size_t, unsigned>;
    if (ahead == 0)
        ahead = 1;
    std::vector<std::optional<Result>> waiting(ahead);  // index i in slot i % ahead
    std::mutex mutex;
    std::condition_variable progressed;
    std::size_t taken = 0;
    bool failed = false;
    parallelFor(count, helpers, [&](std::size_t index, unsigned worker) {
        try {
            {
                std::unique_lock lock(mutex);
                progressed.wait(lock, [&] { return failed || index < taken + ahead; });
                if (failed)
                    return;
            }
            Result result = make(index, worker);
            std::lock_guard lock(mutex);
            if (failed)
                return;
            waiting[index % ahead].emplace(std::move(result));
            bool moved = false;
            while (taken < count && waiting[taken % ahead]) {
                std::optional<Result> next;
                next.swap(waiting[taken % ahead]);
                take(taken, std::move(*next));
                ++taken;
                moved = true;
            }
            if (moved)
                progressed.notify_all();
        } catch (...) {
            {
                std::lock_guard lock(mutex);
                failed = true;
            }
            progressed.notify_all();
            throw;
        }
    }, pool);
}

}  // namespace quillo::concurrency
