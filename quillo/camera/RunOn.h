#pragma once

#include "quillo/camera/SessionImages.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"

#include <optional>
#include <type_traits>

namespace quillo::capture {
class DocumentDetector;
}

namespace quillo::camera {

// Runs `work` on `executor`; the awaiting task resumes on its own executor.
// `work` captures by reference only: the awaiting frame keeps what it names
// alive, and g++ 12 copies a closure handed to a coroutine bit by bit, which a
// closure that owns a buffer does not survive.
template <class F>
concurrency::Task<std::invoke_result_t<F&>> runOn(concurrency::Executor& executor, F work)
{
    co_await concurrency::on(executor);
    co_return work();
}

// The session's image steps on the shared thread pool, off the main thread.
concurrency::Task<Bytes> normalizedOrientationOffMain(Bytes data);
concurrency::Task<std::optional<Bytes>> centerCropOffMain(Bytes data, double aspect);
concurrency::Task<std::optional<Bytes>> turnedJPEGOffMain(Bytes data, int quarterTurns, double quality);
concurrency::Task<Bytes> rotatedOffMain(Bytes data, int quarterTurns);

// One side of a card as the camera screen keeps it: the photo turned upright,
// the card of `aspect` (width ÷ height; none: any shape) found in it and cut
// out flat. When none is found or it cannot be flattened, the largest
// rectangle of `aspect` from the middle of the photo; the upright photo when
// there is no aspect or that cut gives nothing. Never fails.
concurrency::Task<Bytes> cardSideImage(Bytes photo, std::optional<double> aspect, capture::DocumentDetector& detector);

}  // namespace quillo::camera
