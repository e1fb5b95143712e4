/*
 * Runs the list of locked folders and the contents of one of them, both fed by asynchronous store
 * calls. The invokable methods look a row up by its relative path, then spawn a coroutine in the
 * model's task scope. Store errors are swallowed, and a reload afterwards brings the list back in
 * line with the store. The folder list asks the lock gate before it acts, while the contents model
 * watches the app lock itself and empties when it shuts.
 */
#include "quillo/library/LockedFoldersModel.h"

#include "quillo/kit/DocumentRows.h"
#include "quillo/library/LibraryEnvironment.h"
#include "quillo/kit/AppLock.h"
#include "quillo/storage/DocumentStore.h"

#include <exception>

namespace quillo::library {

LockedFoldersModel::LockedFoldersModel(LibraryEnvironment& environment, QObject* parent)
    : QObject(parent), m_environment(environment)
{
}

LockedFoldersModel::~LockedFoldersModel() = default;

concurrency::Task<void> LockedFoldersModel::reload()
{
    std::vector<storage::Folder> folders;
    try {
        folders = co_await m_environment.store().lockedFolders();
    } catch (const std::exception&) {
        // Shown as empty.
    }
    // An unchanged listing emits nothing, so views are not rebuilt. After a failed one the vector
    // is empty, which clears folders shown earlier.
    if (folders == m_folders)
        co_return;
    m_folders = std::move(folders);
    emit foldersChanged();
}

// The folder is taken by value because the coroutine outlives its caller's copy, and a reload
// during a suspension may replace m_folders.
concurrency::Task<void> LockedFoldersModel::unlock(storage::Folder folder)
{
    // A refusal returns before the store is touched, and without a reload.
    if (!co_await m_environment.passLockGate(folder))
        co_return;
    try {
        co_await m_environment.store().setLocked(false, folder);
    } catch (const std::exception&) {
        // The reload shows it still listed.
    }
    co_await reload();
}

concurrency::Task<void> LockedFoldersModel::open(storage::Folder folder)
{
    const bool passed = co_await m_environment.passLockGate(folder);
    if (passed)
        setOpened(std::move(folder));
}

void LockedFoldersModel::setOpened(std::optional<storage::Folder> folder)
{
    if (m_opened == folder)
        return;
    m_opened = std::move(folder);
    emit openedChanged();
}

// Returns a copy, or nullopt when a reload has dropped the row since the view drew it; the callers
// then do nothing.
std::optional<storage::Folder> LockedFoldersModel::folderAt(const QString& relativePath) const
{
    for (const auto& folder : m_folders) {
        if (QString::fromStdString(folder.relativePath) == relativePath)
            return folder;
    }
    return std::nullopt;
}

void LockedFoldersModel::appear() { m_tasks.spawn(reload()); }

void LockedFoldersModel::unlockFolder(const QString& relativePath)
{
    if (auto folder = folderAt(relativePath))
        m_tasks.spawn(unlock(*folder));
}

void LockedFoldersModel::openFolder(const QString& relativePath)
{
    if (auto folder = folderAt(relativePath))
        m_tasks.spawn(open(*folder));
}

void LockedFoldersModel::closeFolder() { setOpened(std::nullopt); }

QVariantList LockedFoldersModel::folderList() const { return kit::folderRows(m_folders); }
QVariantMap LockedFoldersModel::openedRow() const { return m_opened ? kit::folderRow(*m_opened) : QVariantMap(); }

LockedFolderContentsModel::LockedFolderContentsModel(LibraryEnvironment& environment, storage::Folder folder,
                                                     QObject* parent)
    : QObject(parent), m_environment(environment), m_folder(std::move(folder)),
      m_documentList(new kit::DocumentListModel(this))
{
    // The signal fires for both directions, so the state is read again and only a shut lock clears
    // the model. Passing this as context drops the connection when the model is destroyed.
    connect(&m_environment.appLock(), &kit::AppLock::isUnlockedChanged, this, [this] {
        if (!m_environment.appLock().isUnlocked())
            forgetOnLock();
    });
}

LockedFolderContentsModel::~LockedFolderContentsModel() = default;

concurrency::Task<void> LockedFolderContentsModel::reload()
{
    std::vector<storage::StoredDocument> documents;
    try {
        // With the lock shut the store is not asked at all, and the empty vector then clears the
        // list.
        if (m_environment.appLock().isUnlocked())
            documents = (co_await m_environment.store().contents(m_folder.relativePath)).documents;
    } catch (const std::exception&) {
        // Shown as an empty card.
    }
    // The lock may have come back while the listing ran.
    if (!m_environment.appLock().isUnlocked())
        documents.clear();
    setDocuments(std::move(documents));
}

void LockedFolderContentsModel::setDocuments(std::vector<storage::StoredDocument> documents)
{
    // m_documents and the row model are changed only here, which keeps lookups by path in step
    // with the rows shown.
    if (documents == m_documents)
        return;
    m_documents = std::move(documents);
    m_documentList->setDocuments(m_documents);
}

void LockedFolderContentsModel::forgetOnLock()
{
    // Documents and viewer are cleared before lockEngaged goes out, so its handlers find an empty
    // model. Nothing here reloads when the lock opens again; that takes appear or a move.
    setDocuments({});
    if (m_editing) {
        m_editing.reset();
        emit editingChanged();
    }
    emit lockEngaged();
}

// Reloads whether or not the move worked, so the list shows what the store holds.
concurrency::Task<void> LockedFolderContentsModel::moveOut(storage::StoredDocument document)
{
    try {
        co_await m_environment.store().move(std::move(document), "");
    } catch (const std::exception&) {
        // The reload shows it still in the folder.
    }
    co_await reload();
}

std::optional<storage::StoredDocument> LockedFolderContentsModel::documentAt(const QString& relativePath) const
{
    for (const auto& document : m_documents) {
        if (QString::fromStdString(document.relativePath) == relativePath)
            return document;
    }
    return std::nullopt;
}

void LockedFolderContentsModel::appear() { m_tasks.spawn(reload()); }

void LockedFolderContentsModel::moveOutDocument(const QString& relativePath)
{
    if (auto document = documentAt(relativePath))
        m_tasks.spawn(moveOut(*document));
}

void LockedFolderContentsModel::openDocument(const QString& relativePath)
{
    auto document = documentAt(relativePath);
    // Opening the document already in the viewer emits nothing. After the lock has shut,
    // m_documents is empty, so a late tap on an old row ends here too.
    if (!document || m_editing == document)
        return;
    m_editing = std::move(document);
    emit editingChanged();
}

void LockedFolderContentsModel::closeViewer()
{
    if (!m_editing)
        return;
    m_editing.reset();
    emit editingChanged();
}

QString LockedFolderContentsModel::title() const { return QString::fromStdString(m_folder.displayName()); }
QVariantMap LockedFolderContentsModel::editingRow() const { return m_editing ? kit::documentRow(*m_editing) : QVariantMap(); }

}  // namespace quillo::library
