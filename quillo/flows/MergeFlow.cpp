/*
 * Carries documents through choosing, ordering and merging to saving the result, as state that QML
 * reads through properties. Two vectors hold the documents on offer and the chosen ones in merge
 * order; whatever alters either calls showDocuments(), which rebuilds both row models. The entry
 * points for QML spawn coroutines in m_tasks, and these report back through setters whose signals
 * refresh the screen. merge() leaves its file in m_merged, which save() needs and clears, so a
 * save can only follow a finished merge. Failed imports, merges and saves leave their text in
 * m_errorMessage.
 */
#include "quillo/flows/MergeFlow.h"

#include "quillo/design/QtStrings.h"

#include "quillo/design/ErrorText.h"
#include "quillo/kit/DocumentPickerStep.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/kit/FlowFiles.h"
#include "quillo/flows/PDFPagePreview.h"
#include "quillo/kit/LibraryListing.h"
#include "quillo/kit/arrival/ArrivalScreen.h"
#include "quillo/navigation/ToolRouter.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/AutoName.h"
#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SaveMadeFile.h"

#include "platform/concurrency/Clock.h"
#include "platform/foundation/Localized.h"

#include <QQmlEngine>

#include <algorithm>

namespace quillo::flows {

// Members are initialised in the order the class declares them, so m_services is already filled
// when the name and the preview read it. They must use m_services, as the services argument has
// been moved from by then.
MergeFlow::MergeFlow(ToolFlow::Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_name(storage::autoName(storage::AutoNameKind::merged,
                               (m_services.clock ? *m_services.clock : concurrency::Clock::system()).now())),
      m_availableRows(new kit::DocumentListModel(this)), m_chosenRows(new kit::DocumentListModel(this)),
      m_preview(new PDFPagePreview(m_services.engine, this))
{
    // QML reaches the preview through a property; this keeps the engine from ever deleting it,
    // which is left to the parent.
    QQmlEngine::setObjectOwnership(m_preview, QQmlEngine::CppOwnership);
}

MergeFlow::~MergeFlow() = default;

// Like the setters below, returns early on an unchanged value, so a signal always means a real
// change and a two-way binding cannot loop.
void MergeFlow::setStep(Step step)
{
    if (m_step == step)
        return;
    m_step = step;
    emit stepChanged();
}

void MergeFlow::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    emit isWorkingChanged();
}

void MergeFlow::setBuilding(bool building)
{
    if (m_building == building)
        return;
    m_building = building;
    emit isBuildingChanged();
}

void MergeFlow::setErrorMessage(std::optional<std::string> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void MergeFlow::setDocumentName(std::string name)
{
    if (m_name == name)
        return;
    m_name = std::move(name);
    emit documentNameChanged();
}

void MergeFlow::setKeepsOriginals(bool keeps)
{
    if (m_keepsOriginals == keeps)
        return;
    m_keepsOriginals = keeps;
    emit keepsOriginalsChanged();
}

void MergeFlow::setImporting(bool importing)
{
    if (m_importing == importing)
        return;
    m_importing = importing;
    emit isImportingChanged();
}

void MergeFlow::setShowsPhotos(bool shows)
{
    if (m_showsPhotos == shows)
        return;
    m_showsPhotos = shows;
    emit showsPhotosChanged();
}

// Replaces the documents on offer but leaves the chosen ones alone, so choices already made
// survive a reload.
concurrency::Task<void> MergeFlow::loadDocuments()
{
    co_await m_services.library.reload();
    m_available = m_services.library.documents();
    showDocuments();
    auto* router = m_services.router;
    if (router && router->mergeDocument()) {
        // Added after m_available is replaced, or the reload would drop the entry that add() puts
        // in front. The router's copy is cleared last, since add() still reads it, and cleared at
        // all so that the next appear() does not choose it again.
        add(*router->mergeDocument());
        router->setMergeDocument(std::nullopt);
    }
}

void MergeFlow::add(const storage::StoredDocument& document)
{
    // The two lists are checked separately: a document already on offer keeps its place there and
    // is still appended to the order.
    if (std::find(m_available.begin(), m_available.end(), document) == m_available.end())
        m_available.insert(m_available.begin(), document);
    if (std::find(m_chosen.begin(), m_chosen.end(), document) == m_chosen.end())
        m_chosen.push_back(document);
    showDocuments();
}

void MergeFlow::toggle(const storage::StoredDocument& document)
{
    const auto found = std::find(m_chosen.begin(), m_chosen.end(), document);
    if (found != m_chosen.end())
        m_chosen.erase(found);
    else
        m_chosen.push_back(document);
    showDocuments();
}

void MergeFlow::move(int from, int to)
{
    const int n = chosenCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    // Rotating only the span between the two places shifts the documents in between by one and
    // keeps their order. With A B C D, moving 0 to 2 rotates the first three into B C A D; moving
    // 3 to 1 rotates the last three into A D B C.
    const auto first = m_chosen.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
    showDocuments();
}

concurrency::Task<void> MergeFlow::importFiles(std::vector<std::filesystem::path> locations)
{
    for (const auto& location : locations) {
        // The try is inside the loop so that one bad file does not stop the others. Each failure
        // replaces the message before it, so the last one is what stays.
        try {
            add(co_await m_services.store.importExternalFile(location));
        } catch (const concurrency::CancellationError&) {
            // Cancelling is not shown as an error; it ends the whole import, including the files
            // not yet reached.
            throw;
        } catch (const std::exception& error) {
            setErrorMessage(design::userMessage(error));
        }
    }
}

concurrency::Task<void> MergeFlow::importPhotos(std::vector<std::filesystem::path> images)
{
    if (images.empty())
        co_return;
    setBuilding(true);
    try {
        // An empty result adds nothing and sets no message.
        if (auto made = co_await kit::photosDocument(m_services.store, m_services.engine, std::move(images)))
            add(*made);
    } catch (const concurrency::CancellationError&) {
        // The flag has to be lowered on this way out too, because the rethrow skips the line at
        // the end.
        setBuilding(false);
        throw;
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
    setBuilding(false);
}

concurrency::Task<void> MergeFlow::merge()
{
    if (m_working || m_chosen.size() < 2)
        co_return;
    setWorking(true);
    // The paths are collected before the first suspension, so reordering the documents while the
    // engine works does not change this merge.
    std::vector<std::filesystem::path> files;
    for (const auto& document : m_chosen)
        files.push_back(kit::documentFile(m_services.store, document));
    try {
        // The file of an earlier merge stays in the workspace.
        m_merged = co_await m_services.engine.merge(std::move(files), m_name);
        // Reached only when the engine succeeded. After a failure neither m_merged nor the step
        // has changed, so an earlier merged file is still there.
        m_preview->setFile(*m_merged);
        setStep(Step::Preview);
    } catch (const concurrency::CancellationError&) {
        setWorking(false);
        throw;
    } catch (const std::exception& error) {
        setErrorMessage(design::userMessage(error));
    }
    setWorking(false);
}

concurrency::Task<void> MergeFlow::save()
{
    // m_merged is empty before the first merge and again after a successful save, so repeating the
    // save does nothing until there is a new merge.
    if (m_working || !m_merged)
        co_return;
    setWorking(true);
    auto saved = co_await storage::saveMadeFile(m_services.store, *m_merged, m_name);
    if (!saved.document) {
        setErrorMessage(std::move(saved.failure));
        setWorking(false);
        co_return;
    }
    auto& imported = saved.document;
    // The file is in the library now: nothing may import it again.
    m_merged.reset();
    if (!m_keepsOriginals) {
        // Deleting discards each document's edits too. Best effort: what
        // cannot be deleted stays, without a message.
        for (const auto& document : m_chosen) {
            // One try for each document, so a failed deletion does not keep the remaining ones
            // from being tried.
            try {
                co_await m_services.store.deleteDocument(document);
            } catch (const concurrency::CancellationError&) {
                throw;
            } catch (const std::exception&) {
            }
        }
    }
    // Copied here first, because makeArrival() below takes the document by move.
    m_saved = *imported;
    // deleteLater() waits for the event loop, as QML may still be bound to the old screen until
    // savedChanged has been handled.
    if (m_arrival)
        m_arrival->deleteLater();
    m_arrival = ToolFlow::makeArrival(std::move(*imported), m_services, this);
    emit savedChanged();
    setWorking(false);
}

QString MergeFlow::title() const
{
    switch (m_step) {
    case Step::Choose: return design::toQString(foundation::localized("flow.merge.title.choose", "Merge Files"));
    case Step::Order: return design::toQString(foundation::localized("flow.merge.title.order", "Order"));
    case Step::Preview: return design::toQString(foundation::localized("flow.merge.title.preview", "Preview"));
    }
    // Not reached for the three steps. With no default case above, the compiler can warn when a
    // step is added without a title.
    return {};
}

QString MergeFlow::leadingTitle() const
{
    return design::toQString(m_step == Step::Choose ? foundation::localized("Close", "Close") : foundation::localized("Back", "Back"));
}

// Selection is not stored but worked out here by looking each document up in m_chosen, so this
// must run after every change to either vector. Both models are filled before the signal, so its
// listeners see rows and count agree.
void MergeFlow::showDocuments()
{
    std::vector<kit::ListedDocument> available;
    available.reserve(m_available.size());
    for (const auto& document : m_available) {
        const bool chosen = std::find(m_chosen.begin(), m_chosen.end(), document) != m_chosen.end();
        available.push_back(kit::ListedDocument{document, chosen, {}, std::nullopt});
    }
    m_availableRows->setRows(available);
    m_chosenRows->setDocuments(m_chosen);
    emit documentsChanged();
}

QObject* MergeFlow::availableObject() const { return m_availableRows; }
QObject* MergeFlow::chosenObject() const { return m_chosenRows; }

QString MergeFlow::mergeCountTitle() const
{
    if (m_chosen.size() < 2)
        return {};
    return design::toQString(foundation::localizedFormat("flow.merge.mergeCount", "Merge (%lld)",
                                          static_cast<long long>(m_chosen.size())));
}

QObject* MergeFlow::previewObject() const { return m_preview; }
QObject* MergeFlow::arrivalObject() const { return m_arrival; }

void MergeFlow::appear() { m_tasks.spawn(loadDocuments()); }

void MergeFlow::toggleAt(int row)
{
    // Rows follow the order of m_available, so the row is the index. The check drops a row that no
    // longer exists, such as one tapped just before the list shrank.
    if (row >= 0 && row < static_cast<int>(m_available.size()))
        toggle(m_available[static_cast<std::size_t>(row)]);
}

void MergeFlow::goToOrder()
{
    if (m_chosen.size() >= 2)
        setStep(Step::Order);
}

void MergeFlow::leading()
{
    // Going back only changes the step: the chosen documents, their order and the merged file all
    // stay.
    switch (m_step) {
    case Step::Choose:
        if (m_services.dismiss)
            m_services.dismiss();
        break;
    case Step::Order: setStep(Step::Choose); break;
    case Step::Preview: setStep(Step::Order); break;
    }
}

// The scan does not come back from this call; loadDocuments() picks it up from the router's
// mergeDocument().
void MergeFlow::startScan()
{
    if (m_services.router)
        m_services.router->scan(navigation::ScanReturn::merge());
}

void MergeFlow::importFileUrls(const QStringList& files)
{
    // Lowered before the import starts, so the flag stands for choosing the files and not for
    // bringing them in.
    setImporting(false);
    m_tasks.spawn(importFiles(kit::localPaths(files)));
}

void MergeFlow::importPhotoUrls(const QStringList& files)
{
    setShowsPhotos(false);
    m_tasks.spawn(importPhotos(kit::localPaths(files)));
}

void MergeFlow::startMerge()
{
    // merge() checks this again when it runs; here the check merely saves spawning a task that
    // would do nothing.
    if (m_working)
        return;
    m_tasks.spawn(merge());
}

void MergeFlow::startSave()
{
    if (m_working)
        return;
    m_tasks.spawn(save());
}

}  // namespace quillo::flows
