#pragma once

#include "quillo/flows/ToolFlow.h"

#include <QObject>
#include <QString>

#include <optional>
#include <string>

namespace quillo::flows {

// The print tool on the generic flow. There is no print sheet: the run sends
// the document's file as one job, named after the document, to the default
// queue of the print scheduler and waits, off the main thread, until the
// scheduler has taken it; a refusal shows the scheduler's message. Nothing
// is saved. Main thread only.
class PrintFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* flow READ flowObject CONSTANT)
    // The line under the settings: which queue the job goes to.
    Q_PROPERTY(QString queueLine READ queueLine NOTIFY queueChanged)

public:
    explicit PrintFlow(ToolFlow::Services services, QObject* parent = nullptr);
    ~PrintFlow() override;

    ToolFlow& flow() const { return *m_flow; }
    const std::optional<std::string>& queue() const { return m_queue; }
    // The number of the last job the scheduler queued.
    std::optional<int> lastJob() const { return m_lastJob; }

    concurrency::Task<std::vector<std::filesystem::path>> print(storage::StoredDocument document);
    // Asks the scheduler for its default queue, off the main thread.
    concurrency::Task<void> loadQueue();

    QObject* flowObject() const { return m_flow; }
    QString queueLine() const;

    Q_INVOKABLE void appear();

signals:
    void queueChanged();

private:
    const print::PrintServer& server() const;

    ToolFlow::Services m_services;
    ToolFlow* m_flow = nullptr;
    std::optional<std::string> m_queue;
    bool m_queueKnown = false;
    std::optional<int> m_lastJob;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::flows
