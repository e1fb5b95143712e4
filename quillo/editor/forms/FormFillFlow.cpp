#include "quillo/editor/forms/FormFillFlow.h"

#include "quillo/design/ErrorText.h"
#include "quillo/editor/forms/FormFillScreen.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/flows/SignaturesFlow.h"
#include "quillo/kit/WorkOrder.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/forms/PDFFormReader.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"

#include <QQmlEngine>

namespace quillo::flows {

namespace {

constexpr navigation::ToolFlowKind kKind = navigation::ToolFlowKind::fillForm;

// Whether the file has a form widget. Unlike PDFEngine::hasFormFields, a
// file that does not open says why instead of passing for a flat page.
concurrency::Task<bool> testForFields(pdf::PDFEngine& engine, std::filesystem::path file)
{
    co_await concurrency::on(engine.executor());
    co_return pdf::PDFFormReader::hasFields(*pdf::PDFEngine::openDocument(file, std::nullopt));
}

// Sets the router's editor request once the flow's cover has gone; not tied
// to the flow, which is gone by then.
concurrency::Task<void> requestEditorLater(QPointer<navigation::ToolRouter> router, concurrency::Clock& clock,
                                           navigation::EditorRequest request)
{
    try {
        co_await clock.sleep(FormFillFlow::kEditorDelay);
    } catch (const concurrency::CancellationError&) {
        // Woken early: the request is made all the same.
    }
    if (router)
        router->setEditorRequest(std::move(request));
}

}  // namespace

FormFillFlow::FormFillFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_router(m_services.router)
{
    m_picker = ToolFlow::makePicker(kKind, std::nullopt, kit::resultPage(kKind), m_services, [this] { setImporting(true); },
                                    [this](const storage::StoredDocument& document) { choose(document); }, this);
}

FormFillFlow::~FormFillFlow() = default;

void FormFillFlow::setChosen(std::optional<storage::StoredDocument> document, std::optional<bool> hasFields)
{
    if (m_chosen == document && m_hasFields == hasFields)
        return;
    m_chosen = std::move(document);
    m_hasFields = m_chosen ? hasFields : std::nullopt;
    if (m_screen) {
        m_screen->deleteLater();
        m_screen = nullptr;
    }
    if (m_chosen && m_hasFields == true)
        makeScreen();
    emit stepChanged();
}

void FormFillFlow::makeScreen()
{
    forms::FormFillServices services{m_services.engine, m_services.store};
    // A copy of a document in a locked folder stays locked with it.
    services.import = [store = &m_services.store, source = *m_chosen,
                       picker = QPointer<kit::DocumentPickerStep>(m_picker)](std::filesystem::path file, std::string name) {
        return kit::importResult(*store, std::move(file), std::move(name), source,
                            picker ? picker->protectedDocuments() : std::vector<storage::StoredDocument>{});
    };
    forms::FormFillScreen::Sheet sheet{SignaturesFlow::registeredSheetView(),
                                       [](forms::FormFillScreen::SheetDone done, QObject* owner) {
                                           return SignaturesFlow::makeSheet(std::move(done), owner);
                                       }};
    m_screen = new forms::FormFillScreen(*m_chosen, std::move(services), std::move(sheet), this);
    QQmlEngine::setObjectOwnership(m_screen, QQmlEngine::CppOwnership);
    connect(m_screen, &forms::FormFillScreen::finished, this, &FormFillFlow::showArrival);
}

void FormFillFlow::showArrival()
{
    const auto& finished = m_screen ? m_screen->model().finished() : std::nullopt;
    if (!finished)
        return;
    if (m_arrival)
        m_arrival->deleteLater();
    m_arrival = ToolFlow::makeArrival(*finished, m_services, this);
    emit arrivalChanged();
}

void FormFillFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void FormFillFlow::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

concurrency::Task<void> FormFillFlow::loadDocuments()
{
    m_documents = co_await m_services.store.allDocuments();
    m_picker->setDocuments(m_documents);
    if (m_chosen || !m_router || !m_router->flowDocument())
        co_return;
    storage::StoredDocument handed = *m_router->flowDocument();
    m_router->setFlowDocument(std::nullopt);
    setChosen(handed, std::nullopt);
    co_await checkForFields(std::move(handed));
}

void FormFillFlow::choose(const storage::StoredDocument& document)
{
    setChosen(document, std::nullopt);
    m_tasks.spawn(checkForFields(document));
}

concurrency::Task<void> FormFillFlow::checkForFields(storage::StoredDocument document)
{
    std::optional<bool> answer;
    std::optional<std::string> failure;
    try {
        answer = co_await testForFields(m_services.engine, kit::documentFile(m_services.store, document));
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        failure = design::userMessage(error);
    }
    // Only the test of the document still chosen answers.
    if (m_chosen != document || m_hasFields)
        co_return;
    if (failure) {
        // Damaged, or locked (no password is asked for): back to the picker.
        setChosen(std::nullopt, std::nullopt);
        setErrorMessage(std::move(failure));
        co_return;
    }
    setChosen(document, answer);
}

void FormFillFlow::importFileUrls(const QStringList& files)
{
    setImporting(false);
    const auto paths = kit::localPaths(files);
    if (paths.empty())
        return;
    m_tasks.spawn(importPicked(paths.front()));
}

concurrency::Task<void> FormFillFlow::importPicked(std::filesystem::path file)
{
    storage::StoredDocument imported;
    try {
        imported = co_await m_services.store.importExternalFile(file);
    } catch (const concurrency::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
        co_return;
    }
    m_documents.insert(m_documents.begin(), imported);
    m_picker->setDocuments(m_documents);
    setChosen(imported, std::nullopt);
    co_await checkForFields(std::move(imported));
}

void FormFillFlow::openEditor(navigation::EditorTool tool)
{
    if (!m_router || !m_chosen)
        return;
    navigation::EditorRequest request{tool, *m_chosen};
    concurrency::Clock& clock = m_services.clock ? *m_services.clock : concurrency::Clock::system();
    concurrency::detach(requestEditorLater(m_router, clock, std::move(request)));
    if (m_services.dismiss)
        m_services.dismiss();
}

void FormFillFlow::chooseDifferentFile() { setChosen(std::nullopt, std::nullopt); }

QString FormFillFlow::title() const { return QString::fromStdString(navigation::title(kKind)); }

QObject* FormFillFlow::pickerObject() const { return m_picker; }

QString FormFillFlow::step() const
{
    if (!m_chosen)
        return QStringLiteral("picking");
    if (!m_hasFields)
        return QStringLiteral("testing");
    return *m_hasFields ? QStringLiteral("filling") : QStringLiteral("flat");
}

QVariantMap FormFillFlow::chosenMap() const
{
    if (!m_chosen)
        return {};
    return {{QStringLiteral("relativePath"), QString::fromStdString(m_chosen->relativePath)},
            {QStringLiteral("name"), QString::fromStdString(m_chosen->name)}};
}

QObject* FormFillFlow::screenObject() const { return m_screen; }

QString FormFillFlow::errorText() const
{
    return m_errorMessage ? QString::fromStdString(*m_errorMessage) : QString();
}

QObject* FormFillFlow::arrivalObject() const { return m_arrival; }

void FormFillFlow::appear() { m_tasks.spawn(loadDocuments()); }

}  // namespace quillo::flows
