// One drain of the shared Inbox into the library of QUILLO_HOME, as the app
// makes it at launch: what the crash tests start, stop at a fault point and
// follow with a drain of their own.

#include "quillo/storage/DocumentStore.h"
#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/QpdfPageCounter.h"
#include "quillo/storage/SharedInbox.h"

#include "platform/concurrency/Spawn.h"

#include <cstdio>

int main()
{
    using namespace quillo::storage;
    const FileStore files = FileStore::fromEnvironment();
    QpdfPageCounter pages;
    NoEditSidecars sidecars;
    DocumentStore store(files, pages, sidecars);
    SharedInbox inbox(store);
    const InboxDrain drained = quillo::concurrency::syncWait(inbox.drain());
    std::printf("%zu imported, %zu failed\n", drained.imported.size(), drained.failures.size());
    return 0;
}
