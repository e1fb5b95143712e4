/*
 * Keeps the library's folder tree: lists its documents and folders, brings files in, and moves,
 * renames, locks and deletes them. The public coroutines hop to the store's executor and then call
 * plain helpers that do the file work; moveToRoot() leaves the hop to move(). Page counts are
 * cached by library-relative path, so an operation that changes a file or its path also has to
 * mend that cache. Edit sidecars are told last, once the file itself has moved or gone. A folder
 * is locked by a marker file inside it, which the library-wide listings look for before they take
 * in what it holds.
 */
#include "quillo/storage/DocumentStore.h"

#include "quillo/storage/EditSidecars.h"
#include "quillo/storage/PageCounting.h"
#include "quillo/storage/StorageError.h"

#include "platform/foundation/Files.h"

#include <algorithm>
#include <system_error>

namespace quillo::storage {

namespace files = foundation::files;
using concurrency::on;
using concurrency::Task;

namespace {

// Deeper trees are not entered: no library nests this far, and a bound keeps
// a hostile tree from exhausting the stack.
constexpr int kMaxDepth = 64;

// The last component of a listed item's path, without building a path for it:
// listings join a folder and a name, so the name follows the last separator.
std::string_view fileName(const Path& path)
{
    // The view points into the path's own storage, so the result is good only as long as the path
    // lives.
    const std::string_view whole = path.native();
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // string. In "Work/Offer.pdf" the slash is at 4, so the name starts at 5.
    return whole.substr(whole.find_last_of('/') + 1);
}

bool isHidden(const Path& path) { return fileName(path).starts_with('.'); }

// Judges by name alone and ignores ASCII case, so "Offer.PDF" counts as a PDF.
bool hasPdfExtension(std::string_view name)
{
    constexpr std::string_view pdf = ".pdf";
    if (name.size() <= pdf.size())
        return false;  // ".pdf" alone is a hidden name, not an extension
    const std::string_view tail = name.substr(name.size() - pdf.size());
    // Adding 32 turns an ASCII capital into its small letter: 'P' is 80 and becomes 112, 'p'. The
    // lengths already match, because the tail was cut to the size of ".pdf".
    return std::equal(tail.begin(), tail.end(), pdf.begin(),
                      [](char c, char lower) { return (c >= 'A' && c <= 'Z' ? c + 32 : c) == lower; });
}

// The items directly inside a folder that listings show: no hidden entries and
// no links (a link could lead anywhere), in name order so that documents with
// the same date keep one order from listing to listing.
std::vector<files::ItemInfo> visibleContents(const Path& folder)
{
    // A FileError from here goes to the caller, and the callers differ: the recursive walks skip
    // the folder, while contents() lets the error out.
    auto items = files::contents(folder);
    std::erase_if(items, [](const files::ItemInfo& item) {
        return isHidden(item.path) || item.kind == files::ItemKind::symbolicLink;
    });
    // Compares bytes, so capitals come before small letters: "Zebra.pdf" precedes "apple.pdf".
    // contentsNow() puts folders into their display order afterwards.
    std::sort(items.begin(), items.end(), [](const files::ItemInfo& a, const files::ItemInfo& b) {
        return fileName(a.path) < fileName(b.path);
    });
    return items;
}

// The path of an item inside a folder, relative to the library.
std::string childPath(const std::string& folderRelativePath, std::string_view name)
{
    // The library's root has an empty relative path; joining with a slash there would give
    // "/Offer.pdf", which matches no cache key.
    if (folderRelativePath.empty())
        return std::string(name);
    std::string path;
    path.reserve(folderRelativePath.size() + 1 + name.size());
    path.append(folderRelativePath).append(1, '/').append(name);
    return path;
}

// The slash test keeps "Workshop/a.pdf" from counting as inside "Work". The size test comes first
// so that the index after the prefix is in range; it also means the folder's own path does not
// match.
bool startsWithFolder(const std::string& key, const std::string& folder)
{
    return key.size() > folder.size() && key.starts_with(folder) && key[folder.size()] == '/';
}

}  // namespace

DocumentStore::DocumentStore(FileStore store, PageCounting& pages, EditSidecars& edits, UsageSink usage,
                             concurrency::Clock& clock)
    : m_store(std::move(store)),
      m_pages(pages),
      m_edits(edits),
      m_usage(std::move(usage)),
      m_clock(clock),
      m_executor("com.orvik.quillo.documents")
{
}

DocumentStore::~DocumentStore() = default;

// MARK: listings

Task<std::vector<StoredDocument>> DocumentStore::allDocuments()
{
    co_await on(m_executor);
    std::vector<StoredDocument> documents;
    // The walk starts with an empty relative path at depth 0. Lock markers are tested on child
    // folders only, so one at the root would not hide the library.
    collectDocuments(m_store.documentsURL(), {}, documents, 0);
    sortNewestFirst(documents);
    co_return documents;
}

// Cheaper than allDocuments(): it needs only names and kinds, so no PDF is opened and no page
// count looked up. The paths come in walk order, not by date.
Task<std::vector<std::string>> DocumentStore::allDocumentPaths()
{
    co_await on(m_executor);
    std::vector<std::string> paths;
    collectDocumentPaths(m_store.documentsURL(), {}, paths, 0);
    co_return paths;
}

// Answers in the order asked and leaves out what is not a visible PDF file, so the result can be
// shorter than the list and must not be matched to it by position. A path asked twice is returned
// twice. Lock markers are not consulted. The list is taken by value because the coroutine can
// suspend at the hop, when a reference to the caller's list might no longer hold.
Task<std::vector<StoredDocument>> DocumentStore::documentsAt(std::vector<std::string> relativePaths)
{
    co_await on(m_executor);
    std::vector<StoredDocument> documents;
    documents.reserve(relativePaths.size());
    for (const std::string& asked : relativePaths) {
        Path location;
        try {
            location = m_store.resolve(asked);
        } catch (const StorageFailure&) {
            // One path that does not resolve costs only itself; the others are still answered.
            continue;
        }
        if (isHidden(location) || !hasPdfExtension(fileName(location)))
            continue;
        const auto values = files::info(location);
        if (!values || values->kind == files::ItemKind::folder || values->kind == files::ItemKind::symbolicLink)
            continue;
        // resolve() took only plain components, so the path is already the document's own.
        documents.push_back(makeDocument(location, asked, *values));
    }
    co_return documents;
}

Task<std::vector<Folder>> DocumentStore::allFolders()
{
    co_await on(m_executor);
    std::vector<Folder> folders;
    collectFolders(m_store.documentsURL(), folders, 0);
    co_return folders;
}

// A path that does not resolve gives an empty list here, where contents() throws. The documents
// keep the order of the enumeration, and locked folders are not left out.
Task<std::vector<StoredDocument>> DocumentStore::documents(std::string underRelativePath)
{
    co_await on(m_executor);
    Path folder;
    try {
        folder = m_store.resolve(underRelativePath);
    } catch (const StorageFailure&) {
        co_return std::vector<StoredDocument>{};
    }
    co_return documentsBelow(folder);
}

Task<FolderContents> DocumentStore::contents(std::string relativePath)
{
    co_await on(m_executor);
    co_return contentsNow(m_store.resolve(relativePath));
}

Task<std::vector<Folder>> DocumentStore::lockedFolders()
{
    co_await on(m_executor);
    co_return lockedFoldersNow();
}

Task<std::vector<StoredDocument>> DocumentStore::lockedDocuments()
{
    co_await on(m_executor);
    std::vector<StoredDocument> documents;
    for (const Folder& folder : lockedFoldersNow()) {
        // Goes through documentsBelow() because collectDocuments() would skip any locked folder
        // nested further down.
        auto inside = documentsBelow(m_store.documentsURL() / folder.relativePath);
        documents.insert(documents.end(), std::make_move_iterator(inside.begin()),
                         std::make_move_iterator(inside.end()));
    }
    // Sorted once after all folders are merged, so the newest document comes first whichever
    // folder holds it.
    sortNewestFirst(documents);
    co_return documents;
}

void DocumentStore::collectDocuments(const Path& folder, const std::string& relativePath,
                                     std::vector<StoredDocument>& into, int depth)
{
    // The root is depth 0, so folders down to depth 64 are read and those at 65 are not.
    if (depth > kMaxDepth)
        return;
    std::vector<files::ItemInfo> items;
    try {
        items = visibleContents(folder);
    } catch (const files::FileError&) {
        // A folder that cannot be read adds nothing, and the walk goes on with its siblings.
        return;
    }
    for (const auto& item : items) {
        // The kind is tested before the name, so a folder called "Old.pdf" is entered rather than
        // listed as a document.
        if (item.kind == files::ItemKind::folder) {
            if (!files::exists(item.path / lockMarkerName))
                collectDocuments(item.path, childPath(relativePath, fileName(item.path)), into, depth + 1);
            continue;
        }
        if (hasPdfExtension(fileName(item.path)))
            into.push_back(makeDocument(item.path, childPath(relativePath, fileName(item.path)), item));
    }
}

// The same walk as collectDocuments(), but each folder finds the marker in its own listing instead
// of being asked about it from above, which spares a separate look at the disk per folder.
void DocumentStore::collectDocumentPaths(const Path& folder, const std::string& relativePath,
                                         std::vector<std::string>& into, int depth)
{
    if (depth > kMaxDepth)
        return;
    std::vector<files::FolderEntry> entries;
    try {
        entries = files::entries(folder);
    } catch (const files::FileError&) {
        return;
    }
    // A folder below the root holding the marker is left out with all it holds.
    if (depth > 0 && std::any_of(entries.begin(), entries.end(),
                                 [](const files::FolderEntry& entry) { return entry.name == lockMarkerName; }))
        return;
    // Has to follow the marker test: a marker with a dot name would already be gone from the list.
    std::erase_if(entries, [](const files::FolderEntry& entry) {
        return entry.name.starts_with('.') || entry.kind == files::ItemKind::symbolicLink;
    });
    std::sort(entries.begin(), entries.end(),
              [](const files::FolderEntry& a, const files::FolderEntry& b) { return a.name < b.name; });
    for (const auto& entry : entries) {
        if (entry.kind == files::ItemKind::folder)
            collectDocumentPaths(folder / entry.name, childPath(relativePath, entry.name), into, depth + 1);
        else if (hasPdfExtension(entry.name))
            into.push_back(childPath(relativePath, entry.name));
    }
}

// Lists a parent before its children, each level in display order. A locked folder is left out
// together with everything below it.
void DocumentStore::collectFolders(const Path& folder, std::vector<Folder>& into, int depth)
{
    if (depth > kMaxDepth)
        return;
    FolderContents level;
    try {
        level = contentsNow(folder);
    } catch (const files::FileError&) {
        return;
    }
    for (auto& child : level.folders) {
        if (child.isLocked)
            continue;
        // Worked out before the child is moved into the list, since its relativePath cannot be
        // relied on after that.
        const Path location = m_store.documentsURL() / child.relativePath;
        into.push_back(std::move(child));
        collectFolders(location, into, depth + 1);
    }
}

FolderContents DocumentStore::contentsNow(const Path& folder)
{
    FolderContents result;
    const auto relativePath = m_store.relativePath(folder);
    // A folder outside the library has no relative path and gives empty contents, not an error.
    if (!relativePath)
        return result;
    for (const auto& item : visibleContents(folder)) {
        if (item.kind == files::ItemKind::folder)
            result.folders.push_back(makeFolder(item.path));
        else if (hasPdfExtension(fileName(item.path)))
            result.documents.push_back(makeDocument(item.path, childPath(*relativePath, fileName(item.path)), item));
    }
    // Stable, so names that the file order treats as equal keep the byte order visibleContents()
    // gave them.
    std::stable_sort(result.folders.begin(), result.folders.end(),
                     [](const Folder& a, const Folder& b) { return precedesInFileOrder(a.name, b.name); });
    sortNewestFirst(result.documents);
    return result;
}

// Looks only at the top level of the library; a locked folder inside another folder is not
// reported.
std::vector<Folder> DocumentStore::lockedFoldersNow()
{
    auto folders = contentsNow(m_store.documentsURL()).folders;
    std::erase_if(folders, [](const Folder& folder) { return !folder.isLocked; });
    return folders;
}

// Takes in the whole subtree without regard to lock markers, which is what listing a locked folder
// and deleting one both need. Callers that want an order sort the result themselves.
std::vector<StoredDocument> DocumentStore::documentsBelow(const Path& folder)
{
    std::vector<StoredDocument> documents;
    std::vector<files::ItemInfo> items;
    try {
        items = files::enumerate(folder);
    } catch (const files::FileError&) {
        return documents;
    }
    for (const auto& item : items) {
        if (item.kind == files::ItemKind::symbolicLink || !hasPdfExtension(fileName(item.path)))
            continue;
        if (auto relativePath = m_store.relativePath(item.path))
            documents.push_back(makeDocument(item.path, std::move(*relativePath), item));
    }
    return documents;
}

StoredDocument DocumentStore::makeDocument(const Path& location, std::string relativePath, const ItemInfo& values)
{
    StoredDocument document;
    document.modified = values.modified;
    document.byteCount = static_cast<std::int64_t>(values.size);
    document.name = location.stem().string();
    // The order matters twice: the date must be set already, because the cache compares it, and
    // the path must not be moved away yet, because it is the cache key.
    document.pageCount = pageCount(location, document.modified, relativePath);
    document.relativePath = std::move(relativePath);
    return document;
}

// Counts only the PDFs directly inside, not those in subfolders. A folder that cannot be read is
// still returned, with a count of 0.
Folder DocumentStore::makeFolder(const Path& location) const
{
    Folder folder;
    try {
        for (const auto& entry : files::entries(location)) {
            if (!entry.name.starts_with('.') && entry.kind != files::ItemKind::symbolicLink &&
                hasPdfExtension(entry.name))
                ++folder.documentCount;
        }
    } catch (const files::FileError&) {
        folder.documentCount = 0;
    }
    folder.name = location.filename().string();
    folder.relativePath = m_store.relativePath(location).value_or(folder.name);
    folder.isLocked = files::exists(location / lockMarkerName);
    return folder;
}

// A cached count holds while the file's date is exactly the one it was stored with. New contents
// under the same date would go unnoticed, so code that replaces a file must erase its entry.
std::int64_t DocumentStore::pageCount(const Path& location, foundation::Date modified, const std::string& key)
{
    if (const auto cached = m_pageCountCache.find(key);
        cached != m_pageCountCache.end() && cached->second.modified == modified)
        return cached->second.count;
    // A PDF that gives no count is remembered as 0 pages, so it is not opened again at every
    // listing until its date changes.
    const std::int64_t count = m_pages.pageCount(location).value_or(0);
    m_pageCountCache[key] = CachedCount{modified, count};
    return count;
}

// MARK: imports

Task<StoredDocument> DocumentStore::importFile(Path file, std::string name, bool recordsUsage)
{
    co_await on(m_executor);
    co_return importNow(file, name, recordsUsage);
}

Task<StoredDocument> DocumentStore::importExternalFile(Path location)
{
    co_await on(m_executor);
    std::error_code error;
    // A folder makes the test false without setting an error code, and invalid_argument then
    // stands in so that the exception carries a real error.
    if (!std::filesystem::is_regular_file(location, error))
        throw files::FileError(files::FileOperation::read,
                               error ? error : std::make_error_code(std::errc::invalid_argument), location);
    const std::string base = location.stem().string();
    const std::string extension = location.has_extension() ? location.extension().string().substr(1) : "pdf";
    const Path temporary = m_store.temporaryURL(base, extension);
    // importNow() moves the file it is given into the library, so it gets a copy and the caller's
    // file stays where it is.
    files::copy(location, temporary);
    co_return importNow(temporary, base, false);
}

Task<void> DocumentStore::replaceContents(StoredDocument document, Path file)
{
    co_await on(m_executor);
    // documentLocation() throws before anything is touched when the path is not a document's. The
    // edit sidecars are left as they are.
    place(documentLocation(document), file);
    m_pageCountCache.erase(document.relativePath);
}

void DocumentStore::place(const Path& destination, const Path& file)
{
    // A missing file is left to the move, which names the file manager's error.
    if (hasPdfExtension(fileName(destination)) && files::exists(file) && !m_pages.opensAsPDF(file))
        throw StorageFailure(StorageError::unreadableDocument, file);
    // Comes after the opening test, so a file that is no readable PDF does not replace a good
    // document.
    FileStore::replaceItem(destination, file);
}

StoredDocument DocumentStore::importNow(const Path& file, std::string_view name, bool recordsUsage)
{
    const std::string extension = file.has_extension() ? file.extension().string().substr(1) : "pdf";
    const Path destination = m_store.uniqueURL(name, extension);
    // On disk before it is in place, and its name in the folder after: a new
    // document, once reported, survives a crash or a power cut. A PDF is
    // opened once, for the test it passes before it enters the library and
    // for its pages both.
    std::optional<std::int64_t> pages;
    if (files::exists(file))  // a missing one is left to the move, which names the error
        files::synchronizeFile(file);
    if (hasPdfExtension(fileName(destination)) && files::exists(file)) {
        const PageCounting::Facts facts = m_pages.facts(file);
        if (!facts.opens)
            throw StorageFailure(StorageError::unreadableDocument, file);
        pages = facts.pageCount;
        FileStore::replaceItem(destination, file);
    } else {
        // Reached by files that are not named as PDFs, and by a missing file, for which the move
        // throws.
        place(destination, file);
        pages = m_pages.pageCount(destination);
    }
    files::synchronizeFolder(destination.parent_path());

    // Size, date and name are read back from the destination, since uniqueURL() may settle on
    // another name than the one asked for.
    const auto values = files::info(destination);
    StoredDocument document;
    document.relativePath = placedRelativePath(destination);
    document.name = destination.stem().string();
    document.pageCount = pages.value_or(0);
    document.byteCount = values ? static_cast<std::int64_t>(values->size) : 0;
    document.modified = values ? values->modified : m_clock.now();
    // The listing that follows the import reads the count from here.
    if (values)
        m_pageCountCache[document.relativePath] = CachedCount{values->modified, document.pageCount};

    if (recordsUsage && m_usage) {
        // The closure holds its own copy of the sink and a finished event, so it does not touch
        // the store when it runs later on the main executor.
        concurrency::MainExecutor::shared().post(
            [sink = m_usage, event = record::RecordEvent::madeDocument(document.pageCount, "document")] {
                sink(event);
            });
    }
    return document;
}

// MARK: changes of the tree

Task<Folder> DocumentStore::createFolder(std::string name, std::string parentRelativePath)
{
    co_await on(m_executor);
    const Path parent = FileStore::ensureDirectory(m_store.resolve(parentRelativePath));
    const Path location = m_store.uniqueFolderURL(name, parent);
    files::createFolder(location);
    FileStore::setFileProtection(FileProtection::complete, location);
    // Built from the folder really created, so the caller sees the name uniqueFolderURL() chose.
    co_return makeFolder(location);
}

Task<void> DocumentStore::deleteFolder(Folder folder)
{
    co_await on(m_executor);
    // Asking to delete the vault is quietly ignored, while an empty path, which means the library
    // itself, is an error.
    if (folder.relativePath == vaultFolderName)
        co_return;
    if (folder.relativePath.empty())
        throw StorageFailure(StorageError::libraryNotDeletable, m_store.documentsURL());
    const Path location = m_store.resolve(folder.relativePath);
    // Must be listed before the removal: afterwards nothing is left to tell which sidecars and
    // counts belonged to the folder.
    const auto documents = documentsBelow(location);

    std::exception_ptr failure;
    try {
        files::removeIfPresent(location);
    } catch (const files::FileError&) {
        // Kept for later rather than handled here, because a coroutine cannot co_await inside a
        // catch block and the sidecars must be dealt with before the error is passed on.
        failure = std::current_exception();
    }
    // Sidecars go only with their files: after a partial removal, the
    // documents still there keep theirs.
    for (const auto& document : documents) {
        if (failure && files::exists(m_store.documentsURL() / document.relativePath))
            continue;
        m_pageCountCache.erase(document.relativePath);
        co_await m_edits.discardEdits(document);
    }
    if (failure)
        std::rethrow_exception(failure);
    // Clears counts the loop did not reach, such as those of files that had already left the
    // folder by the time it was listed.
    std::erase_if(m_pageCountCache,
                  [&](const auto& entry) { return startsWithFolder(entry.first, folder.relativePath); });
}

// The empty marker file is the whole lock; the documents themselves are not changed. Unlocking a
// folder without a marker does nothing, and neither does locking a folder that does not exist.
Task<void> DocumentStore::setLocked(bool locked, Folder folder)
{
    co_await on(m_executor);
    const Path location = m_store.resolve(folder.relativePath);
    const Path marker = location / lockMarkerName;
    if (!locked) {
        files::removeIfPresent(marker);
        co_return;
    }
    if (!files::isFolder(location))
        co_return;
    files::writeFileAtomically(marker, {}, FileProtection::complete);
}

Task<Folder> DocumentStore::ensureVault()
{
    co_await on(m_executor);
    co_return ensureVaultNow();
}

// Can be called again at any time: the folder and its marker are tested separately, so a vault
// that has lost its marker gets it back.
Folder DocumentStore::ensureVaultNow()
{
    const Path vault = m_store.resolve(vaultFolderName);
    if (!files::exists(vault)) {
        files::createFolder(vault);
        FileStore::setFileProtection(FileProtection::complete, vault);
    }
    // Without its marker the vault would be listed with the library, so a
    // marker that cannot be written is an error, not a detail.
    if (!files::exists(vault / lockMarkerName))
        files::writeFileAtomically(vault / lockMarkerName, {}, FileProtection::complete);
    return makeFolder(vault);
}

Task<VaultMoveReport> DocumentStore::moveToVault(std::vector<StoredDocument> documents)
{
    co_await on(m_executor);
    const Folder vault = ensureVaultNow();
    VaultMoveReport report;
    for (auto& document : documents) {
        std::exception_ptr failure;
        try {
            // The document is passed as a copy, so it is still whole for the failure report if the
            // move throws. One failure does not stop the rest.
            report.moved.push_back(co_await move(document, vault.relativePath));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            report.failed.push_back(FailedMove{std::move(document), failure});
    }
    co_return report;
}

// An empty folder path stands for the library's root.
Task<StoredDocument> DocumentStore::moveToRoot(StoredDocument document)
{
    co_return co_await move(std::move(document), std::string());
}

Task<StoredDocument> DocumentStore::move(StoredDocument document, std::string toRelativeFolder)
{
    co_await on(m_executor);
    const Path source = documentLocation(document);
    const Path folder = FileStore::ensureDirectory(m_store.resolve(toRelativeFolder));
    // The name is made unique in the target folder, so a document already there under the same
    // name is not overwritten.
    const Path destination = m_store.uniqueURL(document.name, "pdf", folder);
    files::move(source, destination);
    FileStore::setFileProtection(FileProtection::complete, destination);

    StoredDocument moved = document;
    moved.relativePath = placedRelativePath(destination);
    if (const auto entry = m_pageCountCache.find(document.relativePath); entry != m_pageCountCache.end()) {
        // Copied out first, since erasing the entry ends the iterator. The count travels with its
        // date, so the next listing need not open the PDF while the file's date is the same.
        const CachedCount count = entry->second;
        m_pageCountCache.erase(entry);
        m_pageCountCache[moved.relativePath] = count;
    } else {
        // With no count to carry over, one left by an earlier file at the new path must not be
        // taken for this document's.
        m_pageCountCache.erase(moved.relativePath);
    }
    co_await m_edits.moveEdits(document, moved);
    co_return moved;
}

Task<StoredDocument> DocumentStore::rename(StoredDocument document, std::string newName)
{
    co_await on(m_executor);
    const Path source = documentLocation(document);
    // Giving a document the name it already has changes nothing, rather than
    // numbering it against itself.
    if (source.extension() == ".pdf" && FileStore::sanitizedFileName(newName) == source.stem().string())
        co_return document;
    const Path destination = m_store.uniqueURL(newName, "pdf", source.parent_path());
    files::move(source, destination);

    StoredDocument renamed = document;
    renamed.relativePath = placedRelativePath(destination);
    // Read from the file, as the asked name may have been cleaned up or numbered on the way.
    renamed.name = destination.stem().string();
    // Unlike move(), the count is dropped instead of carried over; the next listing reads it again
    // under the new path.
    m_pageCountCache.erase(document.relativePath);
    co_await m_edits.moveEdits(document, renamed);
    co_return renamed;
}

Task<void> DocumentStore::deleteDocument(StoredDocument document)
{
    co_await on(m_executor);
    // The file goes first: if its removal throws, the cached count and the edits are still there
    // for the document that remains.
    files::removeIfPresent(documentLocation(document));
    m_pageCountCache.erase(document.relativePath);
    co_await m_edits.discardEdits(document);
}

// The check made before a document is moved, renamed, replaced or deleted. It turns away the
// library's root and names without a PDF extension, so a folder's ordinary path does not pass as a
// document. It goes by the name and does not test that the file exists.
Path DocumentStore::documentLocation(const StoredDocument& document) const
{
    const Path location = m_store.resolve(document.relativePath);
    if (document.relativePath.empty() || !hasPdfExtension(fileName(location)))
        throw StorageFailure(StorageError::notADocument, Path(document.relativePath));
    return location;
}

// For a file just put in place: a location without a relative path of its own counts as a failed
// write, so no document is returned with an empty path.
std::string DocumentStore::placedRelativePath(const Path& location) const
{
    auto relativePath = m_store.relativePath(location);
    if (!relativePath || relativePath->empty())
        throw StorageFailure(StorageError::writeFailed, location);
    // The explicit move is needed because returning a part of a local optional would otherwise
    // copy the string.
    return std::move(*relativePath);
}

}  // namespace quillo::storage
