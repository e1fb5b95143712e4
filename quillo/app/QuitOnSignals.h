#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace quillo::app {

// Ends the application's event loop cleanly (exit code 0) when the process
// gets SIGINT or SIGTERM, so that Ctrl-C or `kill` runs every destructor
// instead of killing the process mid-write. The signal handler only writes to
// a pipe; the quit happens in the loop. One instance at a time; destroying it
// restores the previous handlers.
//
// The quit is bounded: when the instance is not destroyed within `deadline`
// of the signal (the loop blocked, or a teardown waiting on work that does
// not end, such as a render of a hostile page), a watchdog ends the process
// with _exit(kForcedExitCode). That is safe because every file is written
// completely elsewhere and moved into place: a cut leaves old files or new
// ones, never parts.
//
// `onQuit`, when given, runs once on the watchdog's thread as soon as the
// first signal arrives, whatever the loop is doing: for work that must be
// told to stop so that the teardown can finish (the app stops its renders).
class QuitOnSignals final : public QObject {
public:
    static constexpr int kForcedExitCode = 128 + 15;  // as a SIGTERM ends a process

    explicit QuitOnSignals(std::chrono::milliseconds deadline = std::chrono::seconds(2),
                           std::function<void()> onQuit = {}, QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // Whether a quit signal has arrived.
    bool received() const;

private:
    void drain();

    struct Saved;
    std::unique_ptr<Saved> m_saved;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace quillo::app
