#pragma once

#include "platform/concurrency/Executor.h"

#include <cstddef>
#include <functional>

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

}  // namespace quillo::concurrency
