#include "quillo/translate/TranslateFlow.h"

#include "quillo/navigation/ToolRouter.h"
#include "quillo/design/ErrorText.h"
#include "quillo/flows/DocumentPickerStep.h"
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
    flows::DocumentPickerStep::Setup setup{navigation::title(kind),
                                           navigation::subtitle(kind),
                                           std::string(navigation::symbol(kind)),
                                           std::nullopt,
                                           flows::ResultPage{flows::ResultPage::Kind::generic, {}},
                                           navigation::ScanReturn::flow(kind),
                                           [this] { setImporting(true); },
                                           [this](const storage::StoredDocument& document) { choose(document); }};
    m_picker = new flows::DocumentPickerStep(std::move(setup),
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
    arrival::ArrivalScreen::Services arrival{m_services.store, m_services.engine, m_router.data(),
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
        m_router->setFlowDocument(std::nullopt);
        choose(handed);
    }
}

concurrency::TaskHandle TranslateFlow::importFile(std::filesystem::path location)
{
    auto run = [](storage::DocumentStore& store, QPointer<TranslateFlow> flow,
                  std::filesystem::path file) -> concurrency::Task<void> {
        std::optional<storage::StoredDocument> imported;
        std::optional<std::string> failure;
        try {
            imported = co_await store.importExternalFile(file);
        } catch (const std::exception& error) {
            failure = design::userMessage(error);
        }
        if (!flow)
            co_return;  // the document stays in the library
        if (failure) {
            flow->setErrorMessage(std::move(failure));
            co_return;
        }
        auto documents = flow->m_documents;
        documents.insert(documents.begin(), *imported);
        flow->setDocuments(std::move(documents));
        flow->choose(*imported);
    };
    return concurrency::detach(run(m_services.store, QPointer<TranslateFlow>(this), std::move(location)));
}

void TranslateFlow::appear() { m_tasks.spawn(loadLibrary()); }

void TranslateFlow::importFileUrls(const QStringList& files)
{
    setImporting(false);
    if (files.isEmpty())
        return;
    const QUrl url(files.first());
    importFile(url.isLocalFile() ? url.toLocalFile().toStdString() : files.first().toStdString());
}

}  // namespace quillo::translate
