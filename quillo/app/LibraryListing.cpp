/*
 * Adapts the document store and the shared inbox to the shell's interfaces, logging listing
 * failures instead of passing them on.
 */
#include "quillo/app/LibraryListing.h"

#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/SharedInbox.h"

#include "platform/foundation/Log.h"

#include <exception>

namespace quillo::app {

concurrency::Task<void> StoreLibraryListing::reload()
{
    try {
        // Assigned only when the listing succeeds, so a failure keeps the previous documents.
        m_documents = co_await m_store.allDocuments();
    } catch (const std::exception& error) {
        foundation::Logger("Library").warning(std::string("listing failed: ") + error.what());
    }
}

concurrency::Task<std::vector<storage::StoredDocument>> StoreLibraryListing::lockedDocuments()
{
    try {
        co_return co_await m_store.lockedDocuments();
    } catch (const std::exception& error) {
        foundation::Logger("Library").warning(std::string("locked listing failed: ") + error.what());
    }
    // After a failure the caller gets an empty list, the same as when nothing is locked.
    co_return std::vector<storage::StoredDocument>{};
}

concurrency::Task<std::vector<storage::StoredDocument>> StorageSharedInbox::drain()
{
    co_return co_await m_inbox.drain();
}

}  // namespace quillo::app
