#include "quillo/translate/TranslateFlow.h"

#include "quillo/navigation/ToolRouter.h"
#include "quillo/design/ErrorText.h"
#include "quillo/flows/DocumentPickerStep.h"
#include "quillo/storage/DocumentStore.h"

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
