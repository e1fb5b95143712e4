#pragma once

#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include "platform/concurrency/Executor.h"
#include "platform/concurrency/SharedTask.h"
#include "platform/concurrency/Task.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::storage {

class DocumentStore;

// What one drain did: the documents it imported, in import order, and the
// store's error for each Inbox file it could not import (the file stays).
struct InboxDrain {
    struct Failure {
        std::string fileName;  // the Inbox file's name
        std::string message;   // the store's error, as the user reads it
    };
    std::vector<StoredDocument> imported;
    std::vector<Failure> failures;
};

// The app's side of the hand-over from the extensions: they write PDFs into
// the "Inbox" folder of the app-group container, and a drain moves them into
// the library, oldest first, one at a time, through the document store's
// import.
//
// Each file is imported exactly once, whenever the app is killed: it is
// first claimed, moved into a private claim folder of the container
// (".inbox-claims", owner only), and the import then moves that very file
// into the library, so that it is either still claimed or in the library,
// never both. A drain finishes the claims an earlier one left before it
// takes new files. A file whose import fails is reported with the store's
// error once: one the store cannot open as a PDF (damaged, not a PDF after
// all) is kept aside in a private folder of the container
// (".inbox-set-aside", owner only) and never tried again; after any other
// failure (a full disk, say) it goes back into the Inbox for the next drain.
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

    // The private folder claimed files wait in; nothing without a container.
    std::optional<Path> claimsURL() const;
    // The private folder damaged files are kept aside in.
    std::optional<Path> setAsideURL() const;

    // What this drain imported, in import order (oldest Inbox file first),
    // and what it could not. Never throws: a missing or unreadable Inbox
    // gives nothing. Resumes on the caller's executor.
    concurrency::Task<InboxDrain> drain();

private:
    using Drain = concurrency::SharedTask<InboxDrain>;

    concurrency::Task<InboxDrain> drainNow();
    // The Inbox file moved into the claim folder, or nothing when it is no
    // regular PDF file or cannot be claimed (it then stays where it is).
    std::optional<Path> claim(const Path& file, const Path& claims) const;
    // Imports a claimed file, consuming it; on failure it goes back to the Inbox.
    concurrency::Task<void> importClaimed(Path claimed, Path inbox, InboxDrain& drain);
    // Whether an import failed because of the file itself.
    static bool isDamaged(const std::exception_ptr& failure);
    // Moves a claimed file into the set-aside folder; false when it stays.
    bool setAside(const Path& claimed) const;

    DocumentStore& m_documents;
    std::shared_ptr<Drain> m_running;  // touched on m_executor only
    // Last, so it is the first to go: its jobs finish while the rest is alive.
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::storage
