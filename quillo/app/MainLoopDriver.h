#pragma once

#include <QObject>

#include <memory>

namespace quillo::app {

// Runs the main executor's jobs on the Qt event loop of the thread that
// creates it, for as long as it lives. Jobs may be posted from any thread;
// each runs inside the loop, one at a time, in the order posted. Destroying it
// runs the jobs already handed to the loop and sends later ones back to the
// executor's manual queue, so none is lost when the loop ends first. Create it
// after the application object and destroy it before.
class MainLoopDriver final : public QObject {
public:
    explicit MainLoopDriver(QObject* parent = nullptr);
    ~MainLoopDriver() override;
    MainLoopDriver(const MainLoopDriver&) = delete;
    MainLoopDriver& operator=(const MainLoopDriver&) = delete;

protected:
    bool event(QEvent* event) override;

private:
    struct Gate;
    std::shared_ptr<Gate> m_gate;
};

}  // namespace quillo::app
