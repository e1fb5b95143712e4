/*
 * Brings a flow's three sources of a document together: a pick, an import and the router's
 * hand-off all end in take(), which stores the choice, signals a change and calls the flow's
 * onChoose. setDocuments() keeps this list and the picker's the same. Loading runs in the object's
 * own task scope, while imports run detached and reach back through a guarded pointer.
 */
#include "quillo/kit/ChosenDocument.h"

#include "quillo/design/ErrorText.h"
#include "quillo/design/QtStrings.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/storage/DocumentStore.h"

#include <QQmlEngine>

namespace quillo::kit {

ChosenDocument::ChosenDocument(Setup setup, Services services, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)), m_services(services), m_router(services.router)
{
    auto picker = DocumentPickerStep::forFlow(
        m_setup.kind, [this] { setImporting(true); },
        [this](const storage::StoredDocument& document) { choose(document); }, m_setup.workOrder, m_setup.resultPage);
    m_picker = new DocumentPickerStep(std::move(picker), m_services, this);
    // QML can reach both objects, and explicit C++ ownership keeps its garbage collector from
    // deleting them.
    QQmlEngine::setObjectOwnership(m_picker, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

ChosenDocument::~ChosenDocument() = default;

void ChosenDocument::setDocuments(std::vector<storage::StoredDocument> documents)
{
    m_documents = std::move(documents);
    m_picker->setDocuments(m_documents);
}

void ChosenDocument::take(const storage::StoredDocument& document, bool madeForTheFlow)
{
    // Compared before the members are overwritten. The flag counts as well: a scan handed over as
    // made for the flow and then picked from the list is the same document, yet it signals,
    // because the flag falls back to false.
    const bool changed = m_chosen != document || m_madeForTheFlow != madeForTheFlow;
    m_chosen = document;
    m_madeForTheFlow = madeForTheFlow;
    if (changed)
        emit chosenChanged();
    if (m_setup.onChoose)
        m_setup.onChoose(document);
}

void ChosenDocument::choose(const storage::StoredDocument& document) { take(document, false); }

void ChosenDocument::clear()
{
    if (!m_chosen)
        return;
    m_chosen.reset();
    m_madeForTheFlow = false;
    emit chosenChanged();
}

concurrency::Task<void> ChosenDocument::loadLibrary()
{
    if (m_setup.listing == Listing::library) {
        co_await m_services.library.reload();
        setDocuments(m_services.library.documents());
    } else {
        setDocuments(co_await m_services.store.allDocuments());
    }
    // Tested after the listing has been awaited, since the user may have picked something
    // meanwhile, and that pick wins over the hand-off.
    if (m_chosen || !m_router || !m_router->flowDocument())
        co_return;
    // Handed over (a hand-off, the viewer, an arrival screen, a scan): chosen
    // as when it is picked, and only once.
    const storage::StoredDocument handed = *m_router->flowDocument();
    const bool madeForTheFlow = m_router->flowDocumentIsMadeForTheFlow();
    // Cleared only after the document has been copied and its flag read, and before take() runs
    // the flow's callback, so a later load doesn't take it again.
    m_router->setFlowDocument(std::nullopt);
    take(handed, madeForTheFlow);
}

// Importing A and then B leaves the list starting B, A, with B chosen; onChoose has then run once
// for each.
void ChosenDocument::add(const storage::StoredDocument& imported)
{
    auto documents = m_documents;
    documents.insert(documents.begin(), imported);
    setDocuments(std::move(documents));
    choose(imported);
}

void ChosenDocument::fail(const std::string& failure)
{
    if (m_setup.onFailure)
        m_setup.onFailure(failure);
}

// Static, so that it touches no member after a suspension: the object may be gone by then. The
// store is held by reference and has to outlive the import.
concurrency::Task<void> ChosenDocument::importInTurn(storage::DocumentStore& store,
                                                     std::vector<std::filesystem::path> files,
                                                     QPointer<ChosenDocument> owner)
{
    for (const auto& file : files) {
        std::optional<storage::StoredDocument> imported;
        std::optional<std::string> failure;
        try {
            imported = co_await store.importExternalFile(file);
        } catch (const std::exception& error) {
            failure = design::userMessage(error);
        }
        if (!owner)
            co_return;  // what came in stays in the library
        // A pass that gets here has exactly one of the two set, so imported holds a value whenever
        // failure is empty.
        if (failure)
            owner->fail(*failure);
        else
            owner->add(*imported);
    }
}

concurrency::TaskHandle ChosenDocument::importFiles(std::vector<std::filesystem::path> files)
{
    return concurrency::detach(importInTurn(m_services.store, std::move(files), QPointer<ChosenDocument>(this)));
}

QString ChosenDocument::name() const { return m_chosen ? design::toQString(m_chosen->name) : QString(); }

QString ChosenDocument::relativePath() const
{
    return m_chosen ? design::toQString(m_chosen->relativePath) : QString();
}

void ChosenDocument::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

void ChosenDocument::appear() { m_tasks.spawn(loadLibrary()); }

void ChosenDocument::importFileUrls(const QStringList& files)
{
    // Reset for a cancelled chooser too, which answers with an empty list.
    setImporting(false);
    if (!files.isEmpty())
        importFiles(localPaths(files));
}

}  // namespace quillo::kit
