#pragma once

#include "quillo/kit/DocumentListModel.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace quillo::library {

class LibraryEnvironment;

// The screen that lists the locked folders of the library root, the vault
// among them. Opening a row or unlocking it passes the app lock first. It
// loads when shown and after its own actions only. Main thread only.
class LockedFoldersModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList folders READ folderList NOTIFY foldersChanged)
    Q_PROPERTY(QVariantMap opened READ openedRow NOTIFY openedChanged)

public:
    explicit LockedFoldersModel(LibraryEnvironment& environment, QObject* parent = nullptr);
    ~LockedFoldersModel() override;

    const std::vector<storage::Folder>& folders() const { return m_folders; }
    const std::optional<storage::Folder>& opened() const { return m_opened; }

    concurrency::Task<void> reload();
    // Removes the folder's lock marker once the app lock is open.
    concurrency::Task<void> unlock(storage::Folder folder);
    // Sets `opened` once the app lock is open; a refusal changes nothing.
    concurrency::Task<void> open(storage::Folder folder);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void unlockFolder(const QString& relativePath);
    Q_INVOKABLE void openFolder(const QString& relativePath);
    Q_INVOKABLE void closeFolder();

    QVariantList folderList() const;
    QVariantMap openedRow() const;

signals:
    void foldersChanged();
    void openedChanged();

private:
    std::optional<storage::Folder> folderAt(const QString& relativePath) const;
    void setOpened(std::optional<storage::Folder> folder);

    LibraryEnvironment& m_environment;
    std::vector<storage::Folder> m_folders;
    std::optional<storage::Folder> m_opened;
    concurrency::TaskScope m_tasks;
};

// The documents directly inside one locked folder, newest first, as a row
// model that follows every listing row by row. "Unlock
// (move out)" moves a document to the library root. It lists nothing while
// the app lock is shut: when the lock comes back it forgets its documents and
// the open viewer, and says `lockEngaged` so that its screen closes. Main
// thread only.
class LockedFolderContentsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(kit::DocumentListModel* documents READ documentList CONSTANT)
    Q_PROPERTY(QVariantMap editing READ editingRow NOTIFY editingChanged)

public:
    LockedFolderContentsModel(LibraryEnvironment& environment, storage::Folder folder, QObject* parent = nullptr);
    ~LockedFolderContentsModel() override;

    const std::vector<storage::StoredDocument>& documents() const { return m_documents; }
    concurrency::Task<void> reload();
    concurrency::Task<void> moveOut(storage::StoredDocument document);

    Q_INVOKABLE void appear();
    Q_INVOKABLE void moveOutDocument(const QString& relativePath);
    Q_INVOKABLE void openDocument(const QString& relativePath);
    Q_INVOKABLE void closeViewer();

    QString title() const;
    kit::DocumentListModel* documentList() const { return m_documentList; }
    QVariantMap editingRow() const;

signals:
    void editingChanged();
    void lockEngaged();

private:
    std::optional<storage::StoredDocument> documentAt(const QString& relativePath) const;
    void setDocuments(std::vector<storage::StoredDocument> documents);
    void forgetOnLock();

    LibraryEnvironment& m_environment;
    const storage::Folder m_folder;
    std::vector<storage::StoredDocument> m_documents;
    std::optional<storage::StoredDocument> m_editing;
    kit::DocumentListModel* m_documentList;  // a child of the model
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::library
