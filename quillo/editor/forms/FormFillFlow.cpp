/*
 * Takes a form from the choice of a document to the arrival of its filled copy. Choosing a
 * document clears the old answer and spawns checkForFields, whose result goes through
 * setHasFields, the place where the fill screen is made and dropped. The step is worked out from
 * the chosen document and that answer. A finished screen leads to the arrival, while openEditor
 * leaves the flow by handing its request to a detached coroutine before dismissing.
 */
#include "quillo/editor/forms/FormFillFlow.h"

#include "quillo/design/ErrorText.h"
#include "quillo/editor/forms/FormFillScreen.h"
#include "quillo/kit/ChosenDocument.h"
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
    // The pointer is null if the router was destroyed during the sleep, and the request is then
    // dropped.
    if (router)
        router->setEditorRequest(std::move(request));
}

}  // namespace

FormFillFlow::FormFillFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_router(m_services.router)
{
    kit::ChosenDocument::Setup setup;
    setup.kind = kKind;
    setup.resultPage = kit::resultPage(kKind);
    setup.onChoose = [this](const storage::StoredDocument& document) {
        // The reset must come before the test starts, because checkForFields discards its result
        // when an answer is already held.
        setHasFields(std::nullopt);
        m_tasks.spawn(checkForFields(document));
    };
    setup.onFailure = [this](const std::string& failure) { setErrorMessage(failure); };
    m_document = new kit::ChosenDocument(std::move(setup), kit::ChosenDocument::of(m_services), this);
}

FormFillFlow::~FormFillFlow() = default;

void FormFillFlow::setHasFields(std::optional<bool> hasFields)
{
    // An answer without a chosen document is meaningless and is stored as none.
    m_hasFields = m_document->chosen() ? hasFields : std::nullopt;
    if (m_screen) {
        // Deleted later and not at once, so that a call coming from one of the screen's own
        // signals can still return into it.
        m_screen->deleteLater();
        m_screen = nullptr;
    }
    // The comparison with true is needed: testing the optional alone would also accept a held
    // false, which means a flat page.
    if (m_document->chosen() && m_hasFields == true)
        makeScreen();
    emit stepChanged();
}

void FormFillFlow::makeScreen()
{
    forms::FormFillServices services{m_services.engine, m_services.store};
    // A copy of a document in a locked folder stays locked with it.
    services.import = [store = &m_services.store, source = *m_document->chosen(),
                       picker = QPointer<kit::DocumentPickerStep>(&m_document->picker())](std::filesystem::path file, std::string name) {
        // A save can outlast this flow, so the source is a copy and the picker a guarded pointer,
        // with an empty list standing in once it is gone. The store is a plain pointer and has to
        // outlive the save.
        return kit::importResult(*store, std::move(file), std::move(name), source,
                            picker ? picker->protectedDocuments() : std::vector<storage::StoredDocument>{});
    };
    forms::FormFillScreen::Sheet sheet{SignaturesFlow::registeredSheetView(),
                                       [](forms::FormFillScreen::SheetDone done, QObject* owner) {
                                           return SignaturesFlow::makeSheet(std::move(done), owner);
                                       }};
    m_screen = new forms::FormFillScreen(*m_document->chosen(), std::move(services), std::move(sheet), this);
    // Tells QML's garbage collector to leave the screen alone; setHasFields is what disposes of
    // it.
    QQmlEngine::setObjectOwnership(m_screen, QQmlEngine::CppOwnership);
    connect(m_screen, &forms::FormFillScreen::finished, this, &FormFillFlow::showArrival);
}

void FormFillFlow::showArrival()
{
    // The conditional makes a temporary optional, which the const reference keeps alive to the end
    // of the method.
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

concurrency::Task<void> FormFillFlow::checkForFields(storage::StoredDocument document)
{
    // The outcome is carried out of the try block and judged below, because another document may
    // have been chosen during the await.
    std::optional<bool> answer;
    std::optional<std::string> failure;
    try {
        answer = co_await testForFields(m_services.engine, kit::documentFile(m_services.store, document));
    } catch (const concurrency::CancellationError&) {
        // Caught ahead of the general handler, so that a cancelled test is not shown to the user
        // as an error.
        throw;
    } catch (const std::exception& error) {
        failure = design::userMessage(error);
    }
    // Only the test of the document still chosen answers.
    if (m_document->chosen() != document || m_hasFields)
        co_return;
    if (failure) {
        // Damaged, or locked (no password is asked for): back to the picker.
        chooseDifferentFile();
        setErrorMessage(std::move(failure));
        co_return;
    }
    setHasFields(answer);
}

void FormFillFlow::openEditor(navigation::EditorTool tool)
{
    if (!m_router || !m_document->chosen())
        return;
    // The document, the tool and the router are copied into the request's coroutine before dismiss
    // is called, since dismissing may destroy this flow. That is also why the call to dismiss
    // comes last.
    navigation::EditorRequest request{tool, *m_document->chosen()};
    concurrency::Clock& clock = m_services.clock ? *m_services.clock : concurrency::Clock::system();
    concurrency::detach(requestEditorLater(m_router, clock, std::move(request)));
    if (m_services.dismiss)
        m_services.dismiss();
}

void FormFillFlow::chooseDifferentFile()
{
    // The choice is cleared first, as setHasFields reads it and then emits stepChanged.
    m_document->clear();
    setHasFields(std::nullopt);
}

QString FormFillFlow::title() const { return QString::fromStdString(navigation::title(kKind)); }

QObject* FormFillFlow::documentObject() const { return m_document; }

// Nothing is stored for the step, so stepChanged has to follow a change of either the choice or
// the answer for QML to read it again.
FormFillFlow::Step FormFillFlow::step() const
{
    if (!m_document->chosen())
        return Picking;
    if (!m_hasFields)
        return Testing;
    return *m_hasFields ? Filling : Flat;
}

QObject* FormFillFlow::screenObject() const { return m_screen; }

QString FormFillFlow::errorText() const
{
    return m_errorMessage ? QString::fromStdString(*m_errorMessage) : QString();
}

QObject* FormFillFlow::arrivalObject() const { return m_arrival; }

}  // namespace quillo::flows
