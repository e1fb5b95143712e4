#pragma once

#include "quillo/kit/LibraryListing.h"
#include "quillo/kit/DocumentListModel.h"
#include "quillo/storage/DocumentStore.h"

#include "platform/concurrency/Spawn.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

namespace quillo::library {

// The window's one list of library documents that every screen showing the
// library watches: the store's whole listing outside locked folders, newest
// first, as the last finished reload left it. It owns no file; the store
// does. Every reload hands the list to the widget publisher, which makes
// reload() the only writer of the widgets' snapshot.
//
// Overlapping reloads are neither refused nor merged: the one that resumes
// last decides the list, and the first to finish clears isLoading.
// The views read it as two list models, all documents and the recent ones,
// which change row by row. Main thread only.
class DocumentLibrary final : public QObject, public kit::LibraryListing {
    Q_OBJECT
    Q_PROPERTY(kit::DocumentListModel* documents READ documentList CONSTANT)
    Q_PROPERTY(kit::DocumentListModel* recentDocuments READ recentList CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    using Publisher = std::function<void(const std::vector<storage::StoredDocument>&)>;

    // `store` must outlive the library; `publish` receives the list after
    // every reload (none: nothing is published).
    explicit DocumentLibrary(storage::DocumentStore& store, Publisher publish = {}, QObject* parent = nullptr);
    ~DocumentLibrary() override;

    storage::DocumentStore& store() const { return m_store; }

    const std::vector<storage::StoredDocument>& documents() const override { return m_documents; }
    bool isLoading() const { return m_loading; }
    // The first three documents outside the vault, newest first; computed on
    // every call.
    std::vector<storage::StoredDocument> recentDocuments() const;

    concurrency::Task<void> reload() override;
    concurrency::Task<std::vector<storage::StoredDocument>> lockedDocuments() override;
    // One folder level as the store lists it; two empty lists when the
    // folder cannot be listed. Touches neither the documents nor isLoading.
    concurrency::Task<storage::FolderContents> contents(std::string relativePath);

    // A reload that no caller awaits (pull to refresh, a screen appearing).
    Q_INVOKABLE void refresh();

    kit::DocumentListModel* documentList() const { return m_documentList; }
    kit::DocumentListModel* recentList() const { return m_recentList; }

signals:
    void documentsChanged();
    void isLoadingChanged();

private:
    void setDocuments(std::vector<storage::StoredDocument> documents);
    void setLoading(bool loading);

    storage::DocumentStore& m_store;
    Publisher m_publish;
    std::vector<storage::StoredDocument> m_documents;
    kit::DocumentListModel* m_documentList;  // children of the library
    kit::DocumentListModel* m_recentList;
    bool m_loading = false;
    concurrency::TaskScope m_tasks;
};

}  // namespace quillo::library
