#pragma once

#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/SharedTask.h"
#include "platform/concurrency/Task.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quillo::storage {

class DocumentStore;

// The app's side of the hand-over from the extensions: they write PDFs into
// the "Inbox" folder of the app-group container, and a drain moves them into
// the library, oldest first, one at a time, through the document store's
// import. A file leaves the Inbox only once it is in the library; one that
// fails stays for the next drain.
//
// What comes through the Inbox is outside input: only regular files (never
// links, and opened without following one) whose content begins with
// "%PDF-" are taken; anything else is left where it is, logged, and never
// reaches the library.
//
// Drains never overlap: a drain asked for while one runs joins it and gets
// its result, so no file is imported twice. The share-sheet suggestion of
// the phone platform has no counterpart here and is not offered.
class SharedInbox {
public:
    static constexpr std::string_view appGroupIdentifier = "group.com.orvik.quillo";
    static constexpr std::string_view inboxFolderName = "Inbox";

    // Imports into `documents`, whose FileStore gives the container and the
    // workspace; the store must outlive the inbox.
    explicit SharedInbox(DocumentStore& documents);
    // Waits for a drain still running.
    ~SharedInbox();
    SharedInbox(const SharedInbox&) = delete;
    SharedInbox& operator=(const SharedInbox&) = delete;

    // The container's "Inbox" folder, which the extensions create; nothing
    // when there is no container.
    std::optional<Path> inboxURL() const;

    // The documents this drain imported, in import order (oldest Inbox file
    // first). Never fails: a missing or unreadable Inbox gives nothing.
    // Resumes on the caller's executor.
    concurrency::Task<std::vector<StoredDocument>> drain();

private:
    using Drain = concurrency::SharedTask<std::vector<StoredDocument>>;

    concurrency::Task<std::vector<StoredDocument>> drainNow();
    // A copy of the Inbox file in the workspace, or nothing when the file is
    // no PDF, cannot be read or cannot be written.
    std::optional<Path> workspaceCopy(const Path& file) const;

    DocumentStore& m_documents;
    std::shared_ptr<Drain> m_running;  // touched on m_executor only
    // Last, so it is the first to go: its jobs finish while the rest is alive.
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::storage
