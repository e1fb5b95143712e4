#include "quillo/app/MainLoopDriver.h"

#include "platform/concurrency/Executor.h"

#include <QCoreApplication>
#include <QEvent>

#include <mutex>

namespace quillo::app {

namespace {

QEvent::Type jobEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

class JobEvent final : public QEvent {
public:
    explicit JobEvent(concurrency::Job job) : QEvent(jobEventType()), m_job(std::move(job)) { }
    void run() { m_job(); }

private:
    concurrency::Job m_job;
};

}  // namespace

// Worker threads may still hold a copy of the driver after this object is
// gone; the gate tells them so, and they fall back to the manual queue.
struct MainLoopDriver::Gate {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

MainLoopDriver::MainLoopDriver(QObject* parent) : QObject(parent), m_gate(std::make_shared<Gate>())
{
    m_gate->receiver = this;
    auto& main = concurrency::MainExecutor::shared();
    main.bindToCurrentThread();
    main.setDriver([gate = m_gate](concurrency::Job job) {
        {
            std::lock_guard lock(gate->mutex);
            if (gate->receiver) {
                // Thread-safe; the loop takes ownership of the event.
                QCoreApplication::postEvent(gate->receiver, new JobEvent(std::move(job)));
                return;
            }
        }
        concurrency::MainExecutor::shared().post(std::move(job));
    });
}

MainLoopDriver::~MainLoopDriver()
{
    // In this order: once the driver is gone, new jobs queue in the executor;
    // once the gate is shut, jobs in flight join them; then what the loop
    // already holds runs here rather than being dropped with this object.
    concurrency::MainExecutor::shared().setDriver({});
    {
        std::lock_guard lock(m_gate->mutex);
        m_gate->receiver = nullptr;
    }
    QCoreApplication::sendPostedEvents(this, jobEventType());
}

bool MainLoopDriver::event(QEvent* event)
{
    if (event->type() != jobEventType())
        return QObject::event(event);
    static_cast<JobEvent*>(event)->run();
    return true;
}

}  // namespace quillo::app
