/*
 * Carries one document from choice through preview and run to an imported result, while the
 * configuration's two functions do the work particular to a tool. Settings arrive as a preview
 * key; a new key starts a delayed preview, and a new document starts one at once. Both go through
 * the single m_preview handle, and a generation counter decides which preview may write its image.
 * runTool() publishes the files first, then imports the first one and builds the arrival screen,
 * with m_working held until the end. State is changed through the private setters, which signal
 * QML.
 */
#include "quillo/flows/ToolFlow.h"

#include "quillo/kit/LibraryListing.h"
#include "quillo/design/QtStrings.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/design/ErrorText.h"
#include "quillo/kit/ChosenDocument.h"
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

// m_router is read from m_services, not from the parameter, which has already been moved from.
// This works because m_services is declared before m_router.
ToolFlow::ToolFlow(Configuration configuration, Services services, QObject* parent)
    : QObject(parent), m_configuration(std::move(configuration)), m_services(std::move(services)),
      m_router(m_services.router)
{
    const navigation::ToolFlowKind kind = m_configuration.kind;
    kit::ChosenDocument::Setup setup{kind,
                                kit::workOrder(kind),
                                kit::resultPage(kind),
                                kit::ChosenDocument::Listing::library,
                                [this](const storage::StoredDocument& document) {
                                    setName(document.name + " \u2014 " + navigation::title(m_configuration.kind));
                                },
                                [this](const std::string& failure) { setErrorMessage(failure); }};
    m_document = new kit::ChosenDocument(std::move(setup), kit::ChosenDocument::of(m_services), this);
    // Another document: its preview at once, nothing of the last one.
    connect(m_document, &kit::ChosenDocument::chosenChanged, this, [this] {
        if (m_configuration.makePreview && m_document->chosen())
            updatePreview();
    });
}

// m_tasks is declared last and so is destroyed first, while the members its coroutines use still
// exist.
ToolFlow::~ToolFlow() = default;

kit::DocumentPickerStep* ToolFlow::makePicker(navigation::ToolFlowKind kind, std::optional<kit::WorkOrder> order,
                                         kit::ResultPage page, const Services& services, std::function<void()> onImport,
                                         std::function<void(const storage::StoredDocument&)> onChoose,
                                         QObject* parent)
{
    auto setup = kit::DocumentPickerStep::forFlow(kind, std::move(onImport), std::move(onChoose), std::move(order),
                                             std::move(page));
    auto* picker = new kit::DocumentPickerStep(
        std::move(setup), {services.library, services.store, services.lock, services.engine, services.router}, parent);
    // Keeps the QML engine from ever collecting the picker. Its parent deletes it; a caller that
    // passes no parent has to delete it itself.
    QQmlEngine::setObjectOwnership(picker, QQmlEngine::CppOwnership);
    return picker;
}

kit::ArrivalScreen* ToolFlow::makeArrival(storage::StoredDocument document, const Services& services,
                                              QObject* parent)
{
    // The values are matched by position, so their order must follow what ArrivalScreen::Services
    // expects.
    kit::ArrivalScreen::Services arrivalServices{services.store,    services.engine, services.router,
                                                     services.mail,     services.clock,  services.requestReviewIfDue,
                                                     services.showInFolder};
    auto* screen =
        new kit::ArrivalScreen(std::move(document), 0, services.dismiss, std::move(arrivalServices), parent);
    QQmlEngine::setObjectOwnership(screen, QQmlEngine::CppOwnership);
    return screen;
}

// Returning on an equal name stops a two-way QML binding from echoing: the field writes the name,
// nameChanged updates the field, and the write that may follow ends here.
void ToolFlow::setName(std::string name)
{
    if (m_name == name)
        return;
    m_name = std::move(name);
    emit nameChanged();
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

// Only nullopt means no error. An empty string still makes hasError() true, although errorText()
// is then empty as well.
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

void ToolFlow::setSaved(storage::StoredDocument document)
{
    // Copied here because the document is moved into the new arrival screen below. There is no
    // equality check: each save gets a fresh screen, and the old one is deleted later since QML
    // may show it until savedChanged.
    m_saved = document;
    if (m_arrival)
        m_arrival->deleteLater();
    m_arrival = makeArrival(std::move(document), m_services, this);
    emit savedChanged();
}

void ToolFlow::setPreviewKey(std::string key)
{
    if (m_previewKey == key)
        return;
    m_previewKey = std::move(key);
    // The key is stored even when no preview can be made yet; choosing a document then starts the
    // preview through chosenChanged.
    if (!m_configuration.makePreview || !m_document->chosen())
        return;
    // Restarts the wait. With changes at 0, 100 and 200 ms the first two tasks are cancelled, and
    // the preview starts about 300 ms after the last, near 500 ms.
    m_preview.cancel();
    m_preview = m_tasks.spawn(previewAfterDelay());
}

// The wait and the preview form one task, so cancelling m_preview reaches whichever of the two is
// under way.
concurrency::Task<void> ToolFlow::previewAfterDelay()
{
    concurrency::Clock& clock = m_services.clock ? *m_services.clock : concurrency::Clock::system();
    co_await clock.sleep(kPreviewDelay);
    co_await refreshPreview();
}

concurrency::Task<void> ToolFlow::refreshPreview()
{
    const auto& chosen = m_document->chosen();
    if (!m_configuration.makePreview || !chosen)
        co_return;
    // Numbers this run. If run 1 is still waiting when run 2 starts, run 1 later compares 1 with 2
    // and leaves without touching the image or the busy flag.
    const std::uint64_t generation = ++m_previewGeneration;
    setPreviewing(true);
    std::optional<QByteArray> data;
    try {
        data = co_await m_configuration.makePreview(*chosen);
    } catch (const concurrency::CancellationError&) {
        // Only the newest run may clear the flag; an older one would hide the progress of the run
        // that replaced it. The exception goes on so that the task ends as cancelled, not as a
        // failed preview.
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
    // A failed or refused preview arrives here as nullopt, which differs from any earlier image
    // and so clears it.
    if (data != m_previewData) {
        m_previewData = std::move(data);
        emit previewChanged();
    }
    setPreviewing(false);
}

concurrency::Task<void> ToolFlow::runTool()
{
    if (m_working || !m_document->chosen() || !m_configuration.run)
        co_return;
    // A copy, because the user may choose another document during the awaits below; the run and
    // the import must use the same source.
    const storage::StoredDocument document = *m_document->chosen();
    setWorking(true);
    std::vector<std::filesystem::path> results;
    try {
        results = co_await m_configuration.run(document, m_name);
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
        setWorking(false);
        co_return;
    }
    // Published before the import, so the files stay available through results() even if the
    // import fails. A non-empty list also hides the name field.
    setResults(results);
    // Tools that do not save, and runs that made no file, finish here without an arrival screen.
    if (!m_configuration.savesResult || results.empty()) {
        setWorking(false);
        co_return;
    }
    std::optional<storage::StoredDocument> imported;
    try {
        // Only the first file is imported. The source document and the picker's protected
        // documents go along so that a result from a locked folder can be kept in that folder.
        imported = co_await kit::importResult(m_services.store, results.front(), m_name, document,
                                                m_document->picker().protectedDocuments());
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
    if (imported)
        setSaved(std::move(*imported));
    // Cleared only after the import, so a second run cannot start between the tool's work and the
    // saving of its result.
    setWorking(false);
}

QString ToolFlow::title() const { return QString::fromStdString(navigation::title(m_configuration.kind)); }
QString ToolFlow::actionTitle() const { return QString::fromStdString(m_configuration.actionTitle); }
// Defined here because the header only declares kit::ChosenDocument, and converting to QObject*
// needs the full class.
QObject* ToolFlow::documentObject() const { return m_document; }

QString ToolFlow::previewImage() const
{
    // A missing image and an empty one both give an empty string, so the view never gets a data
    // URL without content.
    if (!m_previewData || m_previewData->isEmpty())
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(m_previewData->toBase64());
}

// The name can be edited only until a run has produced files; resultsChanged is therefore the
// signal that updates this property.
bool ToolFlow::showsNameField() const
{
    return m_configuration.savesResult && m_configuration.namesResult && m_results.empty();
}

QString ToolFlow::errorText() const
{
    return m_errorMessage ? QString::fromStdString(*m_errorMessage) : QString();
}

QObject* ToolFlow::arrivalObject() const { return m_arrival; }

void ToolFlow::updatePreview()
{
    // The run for an older key is cancelled; only the newest one writes.
    m_preview.cancel();
    m_preview = m_tasks.spawn(refreshPreview());
}

void ToolFlow::run()
{
    // Avoids spawning a task that would end at once. runTool() checks again because it can also be
    // called directly.
    if (m_working)
        return;
    m_tasks.spawn(runTool());
}

}  // namespace quillo::flows
