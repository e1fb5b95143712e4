#pragma once

#include "platform/foundation/Date.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The file manager: the file operations the storage layer builds on. Paths are
// used as given (no tilde or environment expansion); symbolic links are never
// followed into, so a walk or a removal stays inside the folder it was given.
// Call these qualified (`files::exists(p)`): unqualified, argument-dependent
// lookup also finds the std::filesystem functions of the same names.
namespace quillo::foundation::files {

using Path = std::filesystem::path;

// What an operation that failed was doing; it chooses the first sentence of
// the error's text.
enum class FileOperation {
    read,
    write,
    createFolder,
    move,
    copy,
    replace,
    remove,
    enumerate,
    setAttributes,
};

// The file manager's error, passed on unchanged by the layers above: the
// operation, the system's error code and the item(s) involved.
class FileError : public std::runtime_error {
public:
    FileError(FileOperation operation, std::error_code code, Path path, Path otherPath = {});

    FileOperation operation() const { return m_operation; }
    const std::error_code& code() const { return m_code; }
    const Path& path() const { return m_path; }            // the item the operation was on
    const Path& otherPath() const { return m_otherPath; }  // the destination of a move, copy or replace

    // User-facing texts: "The file “Scan.pdf” couldn’t be moved." and
    // "The volume is out of space." (or the system's own text for a rare code).
    std::string description() const;
    std::string failureReason() const;

private:
    FileOperation m_operation;
    std::error_code m_code;
    Path m_path;
    Path m_otherPath;
};

// A full disk or a used-up quota: the device, not the document, is at fault.
bool isOutOfSpace(const std::error_code& code) noexcept;

enum class ItemKind { file, folder, symbolicLink, other };

// One item with the values a listing reads in the same pass.
struct ItemInfo {
    Path path;
    ItemKind kind = ItemKind::other;
    std::uint64_t size = 0;  // bytes for a file; 0 for anything else
    Date modified;           // content modification date
    Date accessed;           // last access date
};

// Protection classes: `complete` means the owner only (0600 files, 0700
// folders); `none` means the usual 0644 / 0755.
enum class FileProtection { none, complete };
// Whether a write flushes what it wrote to disk before it returns, or leaves
// that to its caller (synchronizeFile, synchronizeFolder) or to nobody, for
// a working file read back and removed.
enum class Durability { synced, deferred };

// Whether anything (file, folder, even a dangling link) occupies the path.
bool exists(const Path& path) noexcept;
bool isFolder(const Path& path) noexcept;       // a real folder, not a link to one
bool isRegularFile(const Path& path) noexcept;  // a real file, not a link to one

// The item's values; nothing when it does not exist or cannot be read.
std::optional<ItemInfo> info(const Path& path) noexcept;
// A regular file's size; nothing for a missing item, a folder or a link.
std::optional<std::uint64_t> fileSize(const Path& path) noexcept;
std::optional<Date> modificationDate(const Path& path) noexcept;
std::optional<Date> accessDate(const Path& path) noexcept;
void setModificationDate(const Path& path, Date date);  // throws FileError

// Creates the folder and every missing folder above it, each new one with
// the protection (an existing folder keeps its own). An existing folder is
// success; a file in the way is an error.
void createFolder(const Path& path, FileProtection protection);
void createFolder(const Path& path);

// Moves an item to a location where nothing is yet; fails when something is
// there. Works across volumes (copies, then removes the source).
void move(const Path& from, const Path& to);
// Copies a file or a whole folder to a location where nothing is yet;
// `deferred` leaves a file's copy and its folder unsynced.
void copy(const Path& from, const Path& to, Durability durability = Durability::synced);
// Puts the item at `replacement` in the place of the existing item at
// `original` in one step that readers never see half done; the replacement is
// consumed. Fails when nothing is at `original`.
void replaceItem(const Path& original, const Path& replacement);
// Removes a file, or a folder with everything in it. Fails when nothing is there.
void remove(const Path& path);
// The same, but a missing item is success.
void removeIfPresent(const Path& path);

// The items directly inside a folder, hidden ones included, in no fixed order.
std::vector<ItemInfo> contents(const Path& folder);
// The same, in the order of the items' file names.
std::vector<ItemInfo> contentsByName(const Path& folder);

// The names and kinds of the items directly inside a folder, as the folder
// itself records them, so no item is read (one whose kind the file system does
// not record is). Hidden ones included, in no fixed order.
struct FolderEntry {
    std::string name;
    ItemKind kind = ItemKind::other;
};
std::vector<FolderEntry> entries(const Path& folder);
// Every item below a folder, hidden ones included, parents before children,
// without following links. Throws when the folder itself cannot be read; a
// sub-folder that cannot be read is listed but not entered.
std::vector<ItemInfo> enumerate(const Path& folder);

void setProtection(const Path& path, FileProtection protection);  // throws FileError

// Bytes available to an unprivileged user on the volume holding `path`.
std::optional<std::int64_t> availableCapacity(const Path& path) noexcept;

// The whole file. A file larger than `limit` bytes is an error (EFBIG), so
// callers can bound what they read from outside.
std::string readFile(const Path& path, std::uint64_t limit = UINT64_MAX);
// Writes the bytes to a new file in the same folder, flushes it to disk and
// renames it over `path`: readers see the old file or the new, never a part.
// The new file gets the given protection.
void writeFileAtomically(const Path& path, std::string_view bytes,
                         FileProtection protection = FileProtection::complete);

// Flush to disk what a writer that left the sync to its caller wrote
// (ReplacingWriter with Durability::deferred): the file's content, and the
// folder that the renames into it went to. Each throws FileError(write) naming
// the path when the system reports a failure; a file is on disk whole only
// once both have returned.
void synchronizeFile(const Path& path);
void synchronizeFolder(const Path& folder);

// A file opened for appending, created (with complete protection) when absent.
class AppendHandle {
public:
    explicit AppendHandle(const Path& path);  // throws FileError
    ~AppendHandle();
    AppendHandle(AppendHandle&& other) noexcept;
    AppendHandle& operator=(AppendHandle&& other) noexcept;
    AppendHandle(const AppendHandle&) = delete;
    AppendHandle& operator=(const AppendHandle&) = delete;

    void append(std::string_view bytes);  // all of them, or throws FileError
    void synchronize();                   // flushes to disk
    void close();                         // idempotent

    const Path& path() const { return m_path; }

private:
    Path m_path;
    int m_fd = -1;
};

// A regular file opened for reading through one descriptor, without following
// a link: a link at the path is refused (ELOOP), and so is a folder, pipe or
// device (EINVAL), before a byte is read. What a caller checks through the
// handle is what it then reads, even if the path changes meanwhile.
class ReadHandle {
public:
    explicit ReadHandle(const Path& path);  // throws FileError
    ~ReadHandle();
    ReadHandle(ReadHandle&& other) noexcept;
    ReadHandle& operator=(ReadHandle&& other) noexcept;
    ReadHandle(const ReadHandle&) = delete;
    ReadHandle& operator=(const ReadHandle&) = delete;

    // Fills `buffer` as far as the file goes; fewer bytes only at its end
    // (0 once there). Throws FileError.
    std::size_t read(std::span<char> buffer);

    const Path& path() const { return m_path; }

private:
    Path m_path;
    int m_fd = -1;
};

}  // namespace quillo::foundation::files
