/*
 * Passes the shell's drain request on to the inbox it wraps.
 */
#include "quillo/app/SharedInboxDraining.h"

namespace quillo::app {

concurrency::Task<storage::InboxDrain> StorageSharedInbox::drain()
{
    co_return co_await m_inbox.drain();
}

}  // namespace quillo::app
