#include "quillo/app/SharedInboxDraining.h"

#include "quillo/storage/SharedInbox.h"

namespace quillo::app {

concurrency::Task<std::vector<storage::StoredDocument>> StorageSharedInbox::drain()
{
    co_return co_await m_inbox.drain();
}

}  // namespace quillo::app
