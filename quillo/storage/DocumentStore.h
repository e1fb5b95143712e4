#pragma once

#include "quillo/storage/FileStore.h"
#include "quillo/storage/StoredDocument.h"

#include "quillo/record/RecordEvent.h"

#include "platform/concurrency/Clock.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Task.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillo::foundation::files {
struct ItemInfo;
}

namespace quillo::storage {

class EditSidecars;
class PageCounting;

// Receives the usage events of imports on the main thread; the app passes
// record::AchievementStore::post.
using UsageSink = std::function<void(const record::RecordEvent&)>;

// The folders and documents directly inside one folder.
struct FolderContents {
    std::vector<Folder> folders;            // in file-browser name order
    std::vector<StoredDocument> documents;  // newest first
};

// A document that moveToVault() could not move, and why.
struct FailedMove {
    StoredDocument document;
    std::exception_ptr error;
};

struct VaultMoveReport {
    std::vector<StoredDocument> moved;  // the records at their new place, in list order
    std::vector<FailedMove> failed;     // left where they were
};

// Owns the library on disk: lists it, brings new files in and changes the
// tree. A service on its own serial executor: its operations run one at a
// time, and a listing never sees an import half done. The asynchronous
// changes let other calls in while they wait for the edit sidecars.
//
// Every relative path it is given - inside a record or on its own - is
// resolved with FileStore::resolve(), so a path from outside can neither
// leave the documents folder nor pass through a link planted in it. Listings
// never follow or show links.
//
// The only state is the page-count cache, in memory: a listing opens no PDF
// whose count is known for the file's current modification date.
class DocumentStore {
public:
    static constexpr std::string_view vaultFolderName = "Locked";
    static constexpr std::string_view lockMarkerName = ".locked";

    // `pages` and `edits` must outlive the store. Usage events go to `usage`
    // through the main executor; an empty sink drops them.
    DocumentStore(FileStore store, PageCounting& pages, EditSidecars& edits, UsageSink usage = {},
                  concurrency::Clock& clock = concurrency::Clock::system());
    ~DocumentStore();
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    const FileStore& store() const { return m_store; }

    // Listings. The first four skip what they cannot read and never fail.

    // Every document of the library outside locked folders, newest first.
    concurrency::Task<std::vector<StoredDocument>> allDocuments();
    // The relative path of every document outside locked folders, folder by
    // folder in name order, from the folders' own entries: no document is read,
    // so it costs one directory read a folder. documentsAt() measures the ones
    // a caller needs.
    concurrency::Task<std::vector<std::string>> allDocumentPaths();
    // The records of the documents at these relative paths, in that order, as
    // the listings make them. A path that names no document (gone, hidden, a
    // folder or link, outside the library) is left out.
    concurrency::Task<std::vector<StoredDocument>> documentsAt(std::vector<std::string> relativePaths);
    // Every folder outside locked folders, depth first, parents before children.
    concurrency::Task<std::vector<Folder>> allFolders();
    // Every "pdf" item found below the folder (hidden and locked ones
    // included), unsorted; nothing for a folder that cannot be read.
    concurrency::Task<std::vector<StoredDocument>> documents(std::string underRelativePath);

    // The folders (locked ones and the vault included) and documents directly
    // inside the folder; fails when it cannot be listed.
    concurrency::Task<FolderContents> contents(std::string relativePath);
    // The locked folders directly in the root, the vault among them.
    concurrency::Task<std::vector<Folder>> lockedFolders();
    // Every document inside the root's locked folders, newest first. Callers
    // ask kit::AppLock first; the store does not.
    concurrency::Task<std::vector<StoredDocument>> lockedDocuments();

    // Imports.

    // Moves `file` (the caller's own, usually in the workspace) into the
    // library root under the cleaned, numbered `name`, keeping its extension
    // ("pdf" when it has none). `recordsUsage` sends a made-document event:
    // true for newly made documents, false for files the user already had.
    // The event is madeDocument(pages, "document").
    concurrency::Task<StoredDocument> importFile(Path file, std::string name, bool recordsUsage);
    // Copies a regular file from outside the library into the workspace, a
    // block at a time, and imports the copy under the file's own name.
    concurrency::Task<StoredDocument> importExternalFile(Path location);
    // Puts `file` (consumed) in place of the document's file, once it opens
    // as a PDF; a failure leaves the library file as it was.
    concurrency::Task<void> replaceContents(StoredDocument document, Path file);

    // Changes of the tree.

    // A new folder under the parent ("" is the root): "Work", else "Work 2".
    concurrency::Task<Folder> createFolder(std::string name, std::string parentRelativePath);
    // Deletes a folder with everything in it, then the sidecars and cached
    // counts of its documents. The vault is kept; the library root is refused.
    concurrency::Task<void> deleteFolder(Folder folder);
    // Writes (true) or removes (false) the folder's ".locked" marker. A
    // marker that cannot be written is reported; a missing one is no error.
    concurrency::Task<void> setLocked(bool locked, Folder folder);
    // The vault "Locked" with its marker, created when missing.
    concurrency::Task<Folder> ensureVault();
    // Moves each document into the vault, one after another; a move that
    // fails leaves its document in place and is listed in the report.
    concurrency::Task<VaultMoveReport> moveToVault(std::vector<StoredDocument> documents);
    concurrency::Task<StoredDocument> moveToRoot(StoredDocument document);
    // Moves a document into the folder (created when missing) under its name,
    // numbered when taken. The result differs from the record only in its
    // relative path; the cached page count and the sidecar move along.
    concurrency::Task<StoredDocument> move(StoredDocument document, std::string toRelativeFolder);
    // Gives a document a new cleaned, numbered name in the folder it is in.
    // The cached count is dropped, the sidecar moves along.
    concurrency::Task<StoredDocument> rename(StoredDocument document, std::string newName);
    // Removes the document's file (a missing file is fine), then its cached
    // count and its sidecar. A file that cannot be removed is reported and
    // its sidecar kept.
    concurrency::Task<void> deleteDocument(StoredDocument document);

private:
    using ItemInfo = foundation::files::ItemInfo;

    void collectDocuments(const Path& folder, const std::string& relativePath, std::vector<StoredDocument>& into,
                          int depth);
    void collectDocumentPaths(const Path& folder, const std::string& relativePath, std::vector<std::string>& into,
                              int depth);
    void collectFolders(const Path& folder, std::vector<Folder>& into, int depth);
    FolderContents contentsNow(const Path& folder);
    std::vector<Folder> lockedFoldersNow();
    std::vector<StoredDocument> documentsBelow(const Path& folder);
    StoredDocument makeDocument(const Path& location, std::string relativePath, const ItemInfo& values);
    Folder makeFolder(const Path& location) const;
    std::int64_t pageCount(const Path& location, foundation::Date modified, const std::string& key);
    Folder ensureVaultNow();
    StoredDocument importNow(const Path& file, std::string_view name, bool recordsUsage);
    // Puts `file` at `destination`, in place of what is there: a PDF only once
    // it opens, so a broken file never enters the library or replaces one.
    void place(const Path& destination, const Path& file);
    Path documentLocation(const StoredDocument& document) const;
    std::string placedRelativePath(const Path& location) const;

    struct CachedCount {
        foundation::Date modified;
        std::int64_t count = 0;
    };

    FileStore m_store;
    PageCounting& m_pages;
    EditSidecars& m_edits;
    UsageSink m_usage;
    concurrency::Clock& m_clock;
    std::unordered_map<std::string, CachedCount> m_pageCountCache;
    // Last, so it is the first to go: its jobs finish while the rest is alive.
    concurrency::SerialExecutor m_executor;
};

}  // namespace quillo::storage
