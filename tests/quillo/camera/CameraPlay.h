#pragma once

#include "quillo/capture/ui/CameraController.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>

// Drives a camera controller over the synthetic camera on a virtual clock in
// a test: its queues, the models' tasks and the window's events.
namespace quillo::test {

// Waits until every job posted to `queue` so far has run.
inline void drain(concurrency::SerialExecutor& queue)
{
    std::promise<void> done;
    queue.post([&] { done.set_value(); });
    done.get_future().wait();
}

// Lets the controller's queues (none: no controller), the main executor and
// the window's events run once; the number of main-executor jobs run.
inline std::size_t settleCamera(capture::CameraController* controller)
{
    if (controller) {
        drain(controller->sessionQueue());
        drain(controller->videoQueue());
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return concurrency::MainExecutor::shared().runUntilIdle();
}

// Moves the virtual clock frame by frame until `done` holds, each frame
// going through detection before the next one comes.
inline bool playCameraUntil(capture::CameraController* controller, concurrency::VirtualClock& clock,
                            const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    using namespace std::chrono_literals;
    for (auto t = 0ms; t < limit; t += 100ms) {
        if (done())
            return true;
        clock.advance(100ms);
        while (settleCamera(controller) > 0) {
        }
    }
    return done();
}

// Work that does not wait on the virtual clock (shots, page preparation,
// saving, a screen's own short waits on the system clock).
inline bool settleCameraUntil(capture::CameraController* controller, const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(std::chrono::minutes(2));
    while (!deadline.hasExpired()) {
        settleCamera(controller);
        if (done())
            return true;
    }
    return false;
}

}  // namespace quillo::test
