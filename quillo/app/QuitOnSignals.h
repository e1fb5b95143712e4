#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace quillo::app {

// Ends the application's event loop cleanly (exit code 0) when the process
// gets SIGINT or SIGTERM, so that Ctrl-C or `kill` runs every destructor
// instead of killing the process mid-write. The signal handler only writes to
// a pipe; the quit happens in the loop. One instance at a time; destroying it
// restores the previous handlers.
class QuitOnSignals final : public QObject {
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void drain();

    struct Saved;
    std::unique_ptr<Saved> m_saved;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace quillo::app
