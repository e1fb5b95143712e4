#pragma once

#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Task.h"

#include <vector>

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

// Until the inbox is built: there is never anything to import.
class EmptySharedInbox final : public SharedInboxDraining {
public:
    concurrency::Task<std::vector<storage::StoredDocument>> drain() override;
};

}  // namespace quillo::app
