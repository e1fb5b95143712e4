#pragma once

#include "quillo/storage/SharedInbox.h"

#include "platform/concurrency/Task.h"

namespace quillo::app {

// What the shell needs of the shared inbox that the extensions fill.
class SharedInboxDraining {
public:
    virtual ~SharedInboxDraining() = default;
    // Imports every PDF of the inbox into the library, oldest first, removing
    // each once imported; returns them in import order with the errors of
    // those that could not be imported. Never throws.
    virtual concurrency::Task<storage::InboxDrain> drain() = 0;
    // Offers the app in the system's share sheet; nothing on this platform.
    virtual void donateShareSuggestion() { }
};

// The library's own inbox in the app-group container.
class StorageSharedInbox final : public SharedInboxDraining {
public:
    explicit StorageSharedInbox(storage::SharedInbox& inbox) : m_inbox(inbox) { }

    concurrency::Task<storage::InboxDrain> drain() override;

private:
    storage::SharedInbox& m_inbox;
};

}  // namespace quillo::app
