/*
 * Printing runs through a ToolFlow whose action submits the chosen document to the print scheduler
 * and returns an empty file list, since a print job leaves no new file. Beside it the flow keeps
 * the default queue's name: appear spawns loadQueue, which asks on a pool thread, stores the
 * answer back on the main thread and signals, and queueLine turns it into text. Both paths take
 * their printer from server().
 */
#include "quillo/flows/PrintFlow.h"

#include "quillo/capture/PrintService.h"
#include "quillo/kit/FlowFiles.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/print/PrintServer.h"

#include <QQmlEngine>

namespace quillo::flows {

namespace {

// Asked when the flow is made: whether the scheduler offers a queue now.
std::string actionTitle(const print::PrintServer& server)
{
    return capture::PrintService::isAvailable(server)
               ? foundation::localized("flow.print.actionTitle.available", "Print")
               : foundation::localized("flow.print.actionTitle.unavailable", "Printing Unavailable");
}

}  // namespace

PrintFlow::PrintFlow(ToolFlow::Services services, QObject* parent) : QObject(parent), m_services(services)
{
    ToolFlow::Configuration configuration;
    configuration.kind = navigation::ToolFlowKind::print;
    configuration.actionTitle = actionTitle(server());
    configuration.run = [this](storage::StoredDocument document, std::string) { return print(std::move(document)); };
    configuration.savesResult = false;
    configuration.namesResult = true;
    // m_services already holds its own copy, so the parameter can be moved from here.
    m_flow = new ToolFlow(std::move(configuration), std::move(services), this);
    QQmlEngine::setObjectOwnership(m_flow, QQmlEngine::CppOwnership);
}

PrintFlow::~PrintFlow() = default;

const print::PrintServer& PrintFlow::server() const
{
    return m_services.printer ? *m_services.printer : print::PrintServer::system();
}

concurrency::Task<std::vector<std::filesystem::path>> PrintFlow::print(storage::StoredDocument document)
{
    std::vector<std::filesystem::path> files{kit::documentFile(m_services.store, document)};
    // Assigned after the wait, so a submit that throws leaves the previous job number in place.
    m_lastJob = co_await capture::PrintService::submit(std::move(files), document.name, server());
    co_return std::vector<std::filesystem::path>{};
}

concurrency::Task<void> PrintFlow::loadQueue()
{
    // A copy, so the question on the pool thread does not touch the flow's members.
    const print::PrintServer printer = server();
    std::optional<std::string> queue;
    {
        co_await concurrency::on(concurrency::ThreadPool::shared());
        queue = printer.defaultDestination();
        co_await concurrency::on(concurrency::MainExecutor::shared());
    }
    // "Not asked yet" and "no default queue" both leave m_queue empty. m_queueKnown tells them
    // apart, so a first answer of no queue still signals.
    if (m_queueKnown && m_queue == queue)
        co_return;
    m_queueKnown = true;
    m_queue = std::move(queue);
    emit queueChanged();
}

QString PrintFlow::queueLine() const
{
    if (!m_queueKnown)
        return {};
    if (!m_queue)
        return QString::fromStdString(
            foundation::localized("flow.print.noQueue", "No printer is set up on this computer."));
    return QString::fromStdString(foundation::localizedFormat(
        "flow.print.queueLine", "Goes to the printer \u201c%@\u201d, with its own paper size and copies.", *m_queue));
}

void PrintFlow::appear() { m_tasks.spawn(loadQueue()); }

}  // namespace quillo::flows
