/*
 * Holds the last listing read from the store and passes it on to two list models and the
 * publisher. refresh() spawns reload(), which awaits the store and gives the result to
 * setDocuments(), where the models are updated and the change is signalled. lockedDocuments() and
 * contents() hand the store's answer straight to their caller and leave this state alone.
 */
#include "quillo/library/DocumentLibrary.h"

#include "platform/foundation/Log.h"

#include <exception>

namespace quillo::library {

DocumentLibrary::DocumentLibrary(storage::DocumentStore& store, Publisher publish, QObject* parent)
    : QObject(parent), m_store(store), m_publish(std::move(publish)), m_documentList(new kit::DocumentListModel(this)),
      m_recentList(new kit::DocumentListModel(this))
{
}

DocumentLibrary::~DocumentLibrary() = default;

std::vector<storage::StoredDocument> DocumentLibrary::recentDocuments() const
{
    std::vector<storage::StoredDocument> recent;
    // Vault documents are skipped without being counted: vault, A, B, C, D gives A, B, C.
    for (const auto& document : m_documents) {
        if (recent.size() == 3)
            break;
        // The path decides, not the marker: a top-level "Locked" without its
        // marker is listed by the store but still never offered here.
        if (!document.isInVault())
            recent.push_back(document);
    }
    return recent;
}

concurrency::Task<void> DocumentLibrary::reload()
{
    setLoading(true);
    try {
        setDocuments(co_await m_store.allDocuments());
    } catch (const std::exception& error) {
        // The listing skips what it cannot read; anything else keeps the old list.
        foundation::Logger("Library").warning(std::string("listing failed: ") + error.what());
    }
    // Reached after a failed listing and for an unchanged list too, so the publisher then gets the
    // list as it stood.
    if (m_publish)
        m_publish(m_documents);
    setLoading(false);
}

concurrency::Task<std::vector<storage::StoredDocument>> DocumentLibrary::lockedDocuments()
{
    try {
        co_return co_await m_store.lockedDocuments();
    } catch (const std::exception& error) {
        foundation::Logger("Library").warning(std::string("locked listing failed: ") + error.what());
    }
    // A failure looks to the caller like having no locked documents; only the log tells them
    // apart.
    co_return std::vector<storage::StoredDocument>{};
}

concurrency::Task<storage::FolderContents> DocumentLibrary::contents(std::string relativePath)
{
    try {
        co_return co_await m_store.contents(std::move(relativePath));
    } catch (const std::exception&) {
        // A missing or unreadable folder shows as empty.
    }
    co_return storage::FolderContents{};
}

void DocumentLibrary::refresh() { m_tasks.spawn(reload()); }

void DocumentLibrary::setDocuments(std::vector<storage::StoredDocument> documents)
{
    // An equal list stops here, so a reload that finds nothing new emits no documentsChanged.
    if (documents == m_documents)
        return;
    // Assigned first because recentDocuments() reads m_documents; the signal comes last so
    // listeners find both models up to date.
    m_documents = std::move(documents);
    m_documentList->setDocuments(m_documents);
    m_recentList->setDocuments(recentDocuments());
    emit documentsChanged();
}

void DocumentLibrary::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

}  // namespace quillo::library
