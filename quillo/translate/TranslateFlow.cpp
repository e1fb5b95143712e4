/*
 * Waits for a document to be chosen and then builds the translation object for it, filling in
 * shared or standard services where the caller gave none. The ChosenDocument signals a choice,
 * translate() replaces the current DocumentTranslation, and translationChanged tells QML to read
 * the new pointer. Both objects are children of the flow, so they go with it at the latest.
 */
#include "quillo/translate/TranslateFlow.h"

#include "quillo/navigation/ToolRouter.h"
#include "quillo/kit/ChosenDocument.h"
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
    kit::ChosenDocument::Setup setup;
    setup.kind = navigation::ToolFlowKind::translate;
    setup.onFailure = [this](const std::string& failure) { setErrorMessage(failure); };
    m_document = new kit::ChosenDocument(std::move(setup), kit::ChosenDocument::of(m_services), this);
    // The signal may also arrive with no document chosen; the translation already shown then stays
    // as it is.
    connect(m_document, &kit::ChosenDocument::chosenChanged, this, [this] {
        if (const auto& chosen = m_document->chosen())
            translate(*chosen);
    });
}

TranslateFlow::~TranslateFlow() = default;

QString TranslateFlow::title() const { return QString::fromStdString(navigation::title(navigation::ToolFlowKind::translate)); }
QObject* TranslateFlow::documentObject() const { return m_document; }
QObject* TranslateFlow::translationObject() const { return m_translation; }

void TranslateFlow::translate(const storage::StoredDocument& document)
{
    // Deleted later rather than at once, because QML still holds the old object until
    // translationChanged is emitted below.
    if (m_translation)
        m_translation->deleteLater();
    // The same catalogue serves the model and, through its engine, the translation task, so that
    // both work from one source.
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
    // Stated outright so that the QML engine's garbage collector leaves the object alone; its
    // lifetime is settled by the parent and the deleteLater() above.
    QQmlEngine::setObjectOwnership(m_translation, QQmlEngine::CppOwnership);
    // A scan made for the flow gives way to its translation once that is saved.
    if (m_document->isMadeForTheFlow())
        m_translation->model().setRemovesSourceOnSave(true);
    // Emitted last, when the object is fully set up, since listeners may read it at once.
    emit translationChanged();
}

void TranslateFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

}  // namespace quillo::translate
