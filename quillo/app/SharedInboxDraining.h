#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"

#include <vector>

namespace quillo::storage {
class SharedInbox;
}

namespace quillo::app {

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
