#pragma once

#include <functional>

class QQuickWindow;

namespace quillo::app {

// What a caller of `runApp` may add to the app's run; the app itself passes
// none. The road suite uses it to drive the real window.
struct AppHooks {
    // Called once from the event loop, after the window drew its first frame
    // and the root was told it shows (and after a link given on the command
    // line was delivered). The app runs on until something quits the loop.
    std::function<void(QQuickWindow& window)> shown;
};

// The whole app: the application object, the single-instance hand-off, every
// service, the window and the event loop, composed once. Returns the
// process's exit status; a second start hands its request to the running
// app and returns 0.
int runApp(int argc, char** argv, const AppHooks& hooks = {});

}  // namespace quillo::app
