#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"

#include <vector>

namespace quillo::kit {

// What the app shell needs of the window's library list: a reload and the
// documents it then holds, newest first and without the vault.
// DocumentLibrary is the app's; tests put fakes in its place.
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

// A listing of no documents whose reload does nothing, for screens shown
// without the window's library list.
class EmptyLibraryListing final : public LibraryListing {
public:
    concurrency::Task<void> reload() override { co_return; }
    const std::vector<storage::StoredDocument>& documents() const override { return m_none; }
    concurrency::Task<std::vector<storage::StoredDocument>> lockedDocuments() override { co_return m_none; }

private:
    std::vector<storage::StoredDocument> m_none;
};

}  // namespace quillo::kit
