#include "quillo/flows/ToolFlow.h"

#include "quillo/kit/LibraryListing.h"
#include "quillo/design/QtStrings.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/design/ErrorText.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/kit/WorkOrder.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Clock.h"

#include <QQmlEngine>

#include <algorithm>

namespace quillo::flows {

ToolFlow::ToolFlow(Configuration configuration, Services services, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_services(std::move(services)),
      m_router(m_services.router)
{
    const navigation::ToolFlowKind kind = m_configuration.kind;
    m_picker = makePicker(kind, kit::workOrder(kind), kit::resultPage(kind), m_services, [this] { setImporting(true); },
                          [this](const storage::StoredDocument& document) { choose(document); }, this);
}

ToolFlow::~ToolFlow() = default;

kit::DocumentPickerStep* ToolFlow::makePicker(navigation::ToolFlowKind kind, std::optional<kit::WorkOrder> order,
                                         kit::ResultPage page, const Services& services, std::function<void()> onImport,
                                         std::function<void(const storage::StoredDocument&)> onChoose,
                                         QObject* parent)
{
    kit::DocumentPickerStep::Setup setup{navigation::title(kind),
                                    navigation::subtitle(kind),
                                    std::string(navigation::symbol(kind)),
                                    std::move(order),
                                    std::move(page),
                                    navigation::ScanReturn::flow(kind),
                                    std::move(onImport),
                                    std::move(onChoose)};
    auto* picker = new kit::DocumentPickerStep(
        std::move(setup), {services.library, services.store, services.lock, services.engine, services.router}, parent);
    QQmlEngine::setObjectOwnership(picker, QQmlEngine::CppOwnership);
    return picker;
}

kit::ArrivalScreen* ToolFlow::makeArrival(storage::StoredDocument document, const Services& services,
                                              QObject* parent)
{
    kit::ArrivalScreen::Services arrivalServices{services.store,    services.engine, services.router,
                                                     services.mail,     services.clock,  services.requestReviewIfDue,
                                                     services.showInFolder};
    auto* screen =
        new kit::ArrivalScreen(std::move(document), 0, services.dismiss, std::move(arrivalServices), parent);
    QQmlEngine::setObjectOwnership(screen, QQmlEngine::CppOwnership);
    return screen;
}

void ToolFlow::setName(std::string name)
{
    if (m_name == name)
        return;
    m_name = std::move(name);
    emit nameChanged();
}

void ToolFlow::setDocuments(std::vector<storage::StoredDocument> documents)
{
    m_documents = std::move(documents);
    m_picker->setDocuments(m_documents);
}

void ToolFlow::setChosen(storage::StoredDocument document)
{
    if (m_chosen == document)
        return;
    m_chosen = std::move(document);
    emit chosenChanged();
    // Another document: its preview at once, nothing of the last one.
    if (m_configuration.makePreview)
        updatePreview();
}

void ToolFlow::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit isWorkingChanged();
}

void ToolFlow::setPreviewing(bool previewing)
{
    if (m_previewing == previewing)
        return;
    m_previewing = previewing;
    emit isPreviewingChanged();
}

void ToolFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void ToolFlow::setResults(std::vector<std::filesystem::path> results)
{
    if (m_results == results)
        return;
    m_results = std::move(results);
    emit resultsChanged();
}

void ToolFlow::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

void ToolFlow::setSaved(storage::StoredDocument document)
{
    m_saved = document;
    if (m_arrival)
        m_arrival->deleteLater();
    m_arrival = makeArrival(std::move(document), m_services, this);
    emit savedChanged();
}

concurrency::Task<void> ToolFlow::loadLibrary()
{
    co_await m_services.library.reload();
    setDocuments(m_services.library.documents());
    if (!m_chosen && m_router && m_router->flowDocument()) {
        // Handed over (a hand-off, the viewer, an arrival screen): chosen
        // and named as when it is picked.
        storage::StoredDocument handed = *m_router->flowDocument();
        m_router->setFlowDocument(std::nullopt);
        choose(handed);
    }
}

void ToolFlow::setPreviewKey(std::string key)
{
    if (m_previewKey == key)
        return;
    m_previewKey = std::move(key);
    if (!m_configuration.makePreview || !m_chosen)
        return;
    m_preview.cancel();
    m_preview = m_tasks.spawn(previewAfterDelay());
}

concurrency::Task<void> ToolFlow::previewAfterDelay()
{
    concurrency::Clock& clock = m_services.clock ? *m_services.clock : concurrency::Clock::system();
    co_await clock.sleep(kPreviewDelay);
    co_await refreshPreview();
}

void ToolFlow::choose(const storage::StoredDocument& document)
{
    setChosen(document);
    setName(document.name + " \u2014 " + navigation::title(m_configuration.kind));
}

concurrency::Task<void> ToolFlow::importFiles(std::vector<std::filesystem::path> locations)
{
    for (const auto& location : locations) {
        try {
            auto imported = co_await m_services.store.importExternalFile(location);
            auto documents = m_documents;
            documents.insert(documents.begin(), imported);
            setDocuments(std::move(documents));
            choose(imported);
        } catch (const concurrency::CancellationError&) {
            throw;
        } catch (const std::exception& error) {
            setErrorMessage(design::userMessage(error));
        }
    }
}

concurrency::Task<void> ToolFlow::refreshPreview()
{
    if (!m_configuration.makePreview || !m_chosen)
        co_return;
    const std::uint64_t generation = ++m_previewGeneration;
    setPreviewing(true);
    std::optional<QByteArray> data;
    try {
        data = co_await m_configuration.makePreview(*m_chosen);
    } catch (const concurrency::CancellationError&) {
        if (generation == m_previewGeneration)
            setPreviewing(false);
        throw;
    } catch (const std::exception&) {
        // Previews fail silently: the thumbnail shows instead.
        data.reset();
    }
    // A preview of older settings or of another document shows nothing.
    if (generation != m_previewGeneration)
        co_return;
    if (data != m_previewData) {
        m_previewData = std::move(data);
        emit previewChanged();
    }
    setPreviewing(false);
}

concurrency::Task<void> ToolFlow::runTool()
{
    if (m_working || !m_chosen || !m_configuration.run)
        co_return;
    const storage::StoredDocument document = *m_chosen;
    setWorking(true);
    std::vector<std::filesystem::path> results;
    try {
        results = co_await m_configuration.run(document, m_name);
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
        setWorking(false);
        co_return;
    }
    setResults(results);
    if (!m_configuration.savesResult || results.empty()) {
        setWorking(false);
        co_return;
    }
    std::optional<storage::StoredDocument> imported;
    try {
        imported = co_await kit::importResult(m_services.store, results.front(), m_name, document,
                                                m_picker->protectedDocuments());
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
    if (imported)
        setSaved(std::move(*imported));
    setWorking(false);
}

QString ToolFlow::kindName() const { return design::toQString(navigation::rawValue(m_configuration.kind)); }
QString ToolFlow::title() const { return QString::fromStdString(navigation::title(m_configuration.kind)); }
QString ToolFlow::actionTitle() const { return QString::fromStdString(m_configuration.actionTitle); }
QObject* ToolFlow::pickerObject() const { return m_picker; }
QString ToolFlow::chosenName() const { return m_chosen ? QString::fromStdString(m_chosen->name) : QString(); }

QString ToolFlow::previewImage() const
{
    if (!m_previewData || m_previewData->isEmpty())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(m_previewData->toBase64());
}

bool ToolFlow::showsNameField() const
{
    return m_configuration.savesResult && m_configuration.namesResult && m_results.empty();
}

QString ToolFlow::errorText() const
{
    return m_errorMessage ? QString::fromStdString(*m_errorMessage) : QString();
}

QObject* ToolFlow::arrivalObject() const { return m_arrival; }

void ToolFlow::appear() { m_tasks.spawn(loadLibrary()); }

void ToolFlow::importFileUrls(const QStringList& files)
{
    setImporting(false);
    m_tasks.spawn(importFiles(kit::localPaths(files)));
}

void ToolFlow::updatePreview()
{
    // The run for an older key is cancelled; only the newest one writes.
    m_preview.cancel();
    m_preview = m_tasks.spawn(refreshPreview());
}

void ToolFlow::run()
{
    if (m_working)
        return;
    m_tasks.spawn(runTool());
}

}  // namespace quillo::flows
