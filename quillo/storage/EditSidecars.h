#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"

namespace quillo::storage {

// What the DocumentStore needs of the keeper of edit sidecars (the edit store):
// whatever happens to a document's file happens to its sidecar and kept
// original too. Neither operation fails; both run on the keeper's executor.
class EditSidecars {
public:
    virtual ~EditSidecars() = default;
    // Removes the sidecar and the kept original of the document, if any.
    virtual concurrency::Task<void> discardEdits(StoredDocument document) = 0;
    // Carries the sidecar and the kept original over to the new relative path.
    virtual concurrency::Task<void> moveEdits(StoredDocument from, StoredDocument to) = 0;
};

// For a library whose documents have no edits: both operations do nothing.
class NoEditSidecars final : public EditSidecars {
public:
    concurrency::Task<void> discardEdits(StoredDocument) override { co_return; }
    concurrency::Task<void> moveEdits(StoredDocument, StoredDocument) override { co_return; }
};

}  // namespace quillo::storage
