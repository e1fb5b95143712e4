#pragma once

#include <chrono>

namespace quillo::concurrency {
class CancellationToken;
}

namespace quillo::pdfdoc {

// The renderer's work on a page (drawing it, reading its text layer) is
// bounded in time and can be stopped: a page that takes longer than the
// limit, whose caller cancels, or that is drawn while the process quits ends
// at the renderer's next read of the file, without a picture or text. A page
// that ran out of time is not tried again in the same open document.

// 20 s unless set: far beyond what a real page takes, short of a page that
// would keep a core busy for minutes.
std::chrono::milliseconds renderTimeLimit();
void setRenderTimeLimit(std::chrono::milliseconds limit);

// Stops every render in progress and refuses every later one: for a process
// that is quitting, so that no render holds its teardown up.
void stopAllRenders();

// While one lives, renders on its thread also stop once `token` is
// cancelled. For a synchronous stretch of code (no suspension inside), as
// the scopes nest on the thread they were made on.
class RenderCancellation {
public:
    explicit RenderCancellation(const concurrency::CancellationToken& token);
    ~RenderCancellation();
    RenderCancellation(const RenderCancellation&) = delete;
    RenderCancellation& operator=(const RenderCancellation&) = delete;

private:
    const concurrency::CancellationToken* m_previous;
};

}  // namespace quillo::pdfdoc
