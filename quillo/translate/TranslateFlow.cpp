#include "quillo/translate/TranslateFlow.h"

#include "quillo/navigation/ToolRouter.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/storage/DocumentStore.h"
#include "platform/foundation/UserDefaults.h"
#include "quillo/pdf/text/PageTextFinder.h"
#include "quillo/record/AchievementStore.h"
#include "quillo/translate/DocumentTranslation.h"
#include "quillo/translate/TranslationCatalogue.h"

#include <QQmlEngine>
#include <QUrl>

namespace quillo::translate {

TranslateFlow::TranslateFlow(Services services, QObject* parent)
    : QObject(parent), m_services(services), m_router(services.router)
{
    const auto kind = navigation::ToolFlowKind::translate;
    auto setup = kit::DocumentPickerStep::forFlow(
        kind, [this] { setImporting(true); }, [this](const storage::StoredDocument& document) { choose(document); });
    m_picker = new kit::DocumentPickerStep(std::move(setup),
                                             {m_services.library, m_services.store, m_services.lock,
                                              m_services.engine, m_services.router},
                                             this);
    QQmlEngine::setObjectOwnership(m_picker, QQmlEngine::CppOwnership);
}

TranslateFlow::~TranslateFlow() = default;

QString TranslateFlow::title() const { return QString::fromStdString(navigation::title(navigation::ToolFlowKind::translate)); }
QObject* TranslateFlow::pickerObject() const { return m_picker; }
QObject* TranslateFlow::translationObject() const { return m_translation; }
QString TranslateFlow::chosenName() const { return m_chosen ? QString::fromStdString(m_chosen->name) : QString(); }

void TranslateFlow::setDocuments(std::vector<storage::StoredDocument> documents)
{
    m_documents = std::move(documents);
    m_picker->setDocuments(m_documents);
}

void TranslateFlow::choose(const storage::StoredDocument& document)
{
    if (m_chosen == document)
        return;
    m_chosen = document;
    if (m_translation)
        m_translation->deleteLater();
    auto& catalogue = m_services.catalogue ? *m_services.catalogue : TranslationCatalogue::shared();
    TranslateModel::Services model{
        m_services.engine,
        m_services.finder ? *m_services.finder : pdf::PageTextFinder::shared(),
        m_services.store,
        catalogue,
        m_services.defaults ? *m_services.defaults : foundation::UserDefaults::standard(),
        m_services.noteUsage ? m_services.noteUsage
                             : std::function<void(const record::RecordEvent&)>(
                                   [](const record::RecordEvent& e) { record::AchievementStore::post(e); })};
    kit::ArrivalScreen::Services arrival{m_services.store, m_services.engine, m_router.data(),
                                             m_services.mail, m_services.clock, m_services.requestReviewIfDue,
                                             m_services.showInFolder};
    m_translation = new DocumentTranslation(document, {model, catalogue.engine(), arrival, m_services.dismiss}, this);
    QQmlEngine::setObjectOwnership(m_translation, QQmlEngine::CppOwnership);
    emit chosenChanged();
}

void TranslateFlow::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

void TranslateFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

concurrency::Task<void> TranslateFlow::loadLibrary()
{
    setDocuments(co_await m_services.store.allDocuments());
    if (!m_chosen && m_router && m_router->flowDocument()) {
        storage::StoredDocument handed = *m_router->flowDocument();
        const bool madeForTheFlow = m_router->flowDocumentIsMadeForTheFlow();
        m_router->setFlowDocument(std::nullopt);
        choose(handed);
        if (m_translation && madeForTheFlow)
            m_translation->model().setRemovesSourceOnSave(true);
    }
}

concurrency::TaskHandle TranslateFlow::importFile(std::filesystem::path location)
{
    return kit::importPickedFile(
        m_services.store, std::move(location), QPointer<QObject>(this),
        [this](const storage::StoredDocument& imported) {
            auto documents = m_documents;
            documents.insert(documents.begin(), imported);
            setDocuments(std::move(documents));
            choose(imported);
        },
        [this](const std::string& failure) { setErrorMessage(failure); });
}

void TranslateFlow::appear() { m_tasks.spawn(loadLibrary()); }

void TranslateFlow::importFileUrls(const QStringList& files)
{
    setImporting(false);
    if (const auto file = kit::firstPickedFile(files))
        importFile(*file);
}

}  // namespace quillo::translate
