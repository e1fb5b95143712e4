#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"

#include <vector>

namespace quillo::storage {
class DocumentStore;
class SharedInbox;
}

namespace quillo::app {

// What the shell needs of the window's library list: a reload and the
// documents it then holds, newest first and without the vault. The library
// screens' own model fills the same role once it exists; until then the
// shell lists the store itself.
class LibraryListing {
public:
    virtual ~LibraryListing() = default;
    // Lists the library again; failures stay inside. Resumes on the caller's executor.
    virtual concurrency::Task<void> reload() = 0;
    virtual const std::vector<storage::StoredDocument>& documents() const = 0;
    // The documents in the vault and other locked folders. Callers unlock
    // through AppLock first; the listing does not ask.
    virtual concurrency::Task<std::vector<storage::StoredDocument>> lockedDocuments() = 0;
};

// The listing straight from the document store.
class StoreLibraryListing final : public LibraryListing {
public:
    explicit StoreLibraryListing(storage::DocumentStore& store) : m_store(store) { }

    concurrency::Task<void> reload() override;
    const std::vector<storage::StoredDocument>& documents() const override { return m_documents; }
    concurrency::Task<std::vector<storage::StoredDocument>> lockedDocuments() override;

private:
    storage::DocumentStore& m_store;
    std::vector<storage::StoredDocument> m_documents;
};

// What the shell needs of the shared inbox that the extensions fill.
class SharedInboxDraining {
public:
    virtual ~SharedInboxDraining() = default;
    // Imports every PDF of the inbox into the library, oldest first, removing
    // each once imported; returns them in import order. Never throws.
    virtual concurrency::Task<std::vector<storage::StoredDocument>> drain() = 0;
    // Offers the app in the system's share sheet; nothing on this platform.
    virtual void donateShareSuggestion() { }
};

// The library's own inbox in the app-group container.
class StorageSharedInbox final : public SharedInboxDraining {
public:
    explicit StorageSharedInbox(storage::SharedInbox& inbox) : m_inbox(inbox) { }

    concurrency::Task<std::vector<storage::StoredDocument>> drain() override;

private:
    storage::SharedInbox& m_inbox;
};

}  // namespace quillo::app
