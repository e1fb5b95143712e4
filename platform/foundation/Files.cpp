/*
 * Does file work directly on POSIX calls: looking up, listing, moving, copying, replacing and
 * removing items, and streaming bytes through owned descriptors. The copy and whole-file write
 * paths build their result under a hidden name in the destination's folder and then rename it into
 * place, so a failure part-way leaves the destination as it was. Throwing functions report a
 * failed system call as a FileError with the operation, code and paths; the noexcept ones return
 * false or an absent value. The helpers pass errors through errno, so it has to be saved before
 * any cleanup.
 */
#include "platform/foundation/Files.h"
#include "platform/foundation/ReplacingWriter.h"

#include "platform/foundation/FileDescriptors.h"

#include "platform/foundation/Localized.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quillo::foundation::files {

namespace {

// The generic category makes these codes comparable with std::errc values. Call it right after the
// failed call, since the next one may overwrite errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

[[noreturn]] void fail(FileOperation operation, std::error_code code, const Path& path, const Path& other = {})
{
    throw FileError(operation, code, path, other);
}

// Reads errno on entry. Where a descriptor or scratch item must be cleaned up first, callers save
// lastError() beforehand and use fail() instead.
[[noreturn]] void failErrno(FileOperation operation, const Path& path, const Path& other = {})
{
    fail(operation, lastError(), path, other);
}

// A trailing slash leaves the file name empty, so "docs/letters/" takes "letters" from its parent
// path. The root has no name either way and is shown as its whole path.
std::string displayName(const Path& path)
{
    Path name = path.filename();
    if (name.empty())
        name = path.parent_path().filename();
    return name.empty() ? path.string() : name.string();
}

// Gives the sentence with the item's name only. The FileError constructor adds the full path and
// the system's message to it for what(), while description() returns it alone.
std::string describe(FileOperation operation, const Path& path)
{
    const std::string name = displayName(path);
    switch (operation) {
    case FileOperation::read:
        return localizedFormat("file.error.read", "The file “%@” couldn’t be opened.", name);
    case FileOperation::write:
        return localizedFormat("file.error.write", "The file “%@” couldn’t be saved.", name);
    case FileOperation::createFolder:
        return localizedFormat("file.error.createFolder", "The folder “%@” couldn’t be created.", name);
    case FileOperation::move:
        return localizedFormat("file.error.move", "“%@” couldn’t be moved.", name);
    case FileOperation::copy:
        return localizedFormat("file.error.copy", "“%@” couldn’t be copied.", name);
    case FileOperation::replace:
        return localizedFormat("file.error.replace", "“%@” couldn’t be replaced.", name);
    case FileOperation::remove:
        return localizedFormat("file.error.remove", "“%@” couldn’t be removed.", name);
    case FileOperation::enumerate:
        return localizedFormat("file.error.enumerate", "The folder “%@” couldn’t be read.", name);
    case FileOperation::setAttributes:
        return localizedFormat("file.error.setAttributes", "The attributes of “%@” couldn’t be changed.", name);
    }
    return name;
}

Date toDate(const struct timespec& time)
{
    // The explicit cast is needed because a clock may tick more coarsely than a nanosecond, and
    // such a conversion is not implicit.
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(time.tv_sec)
                                                            + std::chrono::nanoseconds(time.tv_nsec)));
}

ItemKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return ItemKind::file;
    if (S_ISDIR(mode))
        return ItemKind::folder;
    if (S_ISLNK(mode))
        return ItemKind::symbolicLink;
    return ItemKind::other;
}

ItemInfo infoFrom(const Path& path, const struct stat& st)
{
    ItemInfo info;
    info.path = path;
    info.kind = kindOf(st.st_mode);
    // Other kinds report 0, since st_size of a folder or link does not count file content.
    info.size = info.kind == ItemKind::file ? static_cast<std::uint64_t>(st.st_size) : 0;
    info.modified = toDate(st.st_mtim);
    info.accessed = toDate(st.st_atim);
    return info;
}

// Looks at a final link itself, not its target, and the queries built on it inherit that: exists()
// is true for a link whose target is gone, and isFolder() is false for a link to a folder. `st` is
// filled only when this returns true.
bool lstatOf(const Path& path, struct stat& st) noexcept
{
    return ::lstat(path.c_str(), &st) == 0;
}

// Owns a descriptor and closes it at the end of the scope, which keeps the paths that throw from
// leaking it. Copying is deleted because two owners would close the same number twice. release()
// hands the descriptor over and leaves -1, which the destructor skips.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

Path folderOf(const Path& path)
{
    // A bare "notes.txt" has an empty parent path, which open() would refuse; "." names the same
    // folder.
    return path.parent_path().empty() ? Path(".") : path.parent_path();
}

// Makes a rename into the folder durable. Best effort: the data itself was
// synced before, and a folder that cannot be opened changes nothing about it.
void syncFolderOf(const Path& path) noexcept
{
    const int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A hidden name beside `path` for work in progress, unlikely to be taken.
Path scratchPathBeside(const Path& path)
{
    // One generator per thread, so that concurrent callers need no lock.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    // Sixteen hex digits for a 64-bit number, plus the terminating zero.
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
    Path folder = path.parent_path();
    return folder / ("." + displayName(path) + ".tmp-" + suffix);
}

// rename(2) that never replaces what is at `to`. Falls back to a test and a
// plain rename on file systems without RENAME_NOREPLACE.
int renameNoReplace(const Path& from, const Path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors can mean that the flag or the call is not supported; any other goes back to
    // the caller in errno. A folder moved into itself also gives EINVAL, and the plain rename
    // below refuses it in the same way.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (files::exists(to)) {
        // Set by hand so that the fallback reports a taken name just as renameat2 does; callers
        // read errno after -1.
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// Carries over the access time along with the modification time, and sets both on a link itself.
// It has to run after the content is written, because writing would change the date again. A
// failure is ignored: the copy is still complete.
void keepModificationDate(const Path& from, const Path& to)
{
    struct stat st;
    if (!lstatOf(from, st))
        return;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool sameItem(const Path& a, const Path& b)
{
    struct stat first, second;
    // Device and inode together identify an item, so two spellings of one path, or two hard links
    // to one file, count as the same. An item that cannot be looked up matches nothing.
    return lstatOf(a, first) && lstatOf(b, second) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Whether `inner` is `outer` or lies below it, links resolved.
bool isWithin(const Path& inner, const Path& outer)
{
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist yet, which is the usual case for
    // a copy's destination.
    const Path a = std::filesystem::weakly_canonical(inner, ec);
    if (ec)
        return false;
    const Path b = std::filesystem::weakly_canonical(outer, ec);
    if (ec)
        return false;
    // Compares whole path components, not characters: /a/bc is not within /a/b, while /a/b/c and
    // /a/b itself are. `inner` lies within when every component of `outer` was matched.
    auto [end, ignored] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

// writeAll, with its failure thrown as the system's error.
void writeAllOrThrow(int fd, std::string_view bytes)
{
    if (!writeAll(fd, bytes))
        throw std::system_error(lastError());
}

// Copies a regular file's bytes into a new file, synced and closed with every
// step checked, so that a full disk is reported as such (the standard
// library's copy turns a short write into EIO).
std::error_code copyFileContents(const Path& from, const Path& to, mode_t mode, Durability durability)
{
    // The caller has already seen a regular file here. If a link has taken its place since, the
    // open fails instead of copying the link's target.
    Fd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (source.get() < 0)
        return lastError();
    // O_EXCL insists on creating the file, so the unlink below can only remove what this call
    // made. The copy stays readable by its owner alone until the content is complete.
    Fd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (target.get() < 0)
        return lastError();
    std::error_code ec;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ec = lastError();
            break;
        }
        if (n == 0)
            break;
        // The exception is turned back into a code so that a failed write leaves through the same
        // cleanup as a failed read.
        try {
            writeAllOrThrow(target.get(), std::string_view(buffer.data(), std::size_t(n)));
        } catch (const std::system_error& error) {
            ec = error.code();
            break;
        }
    }
    // fchmod sets the exact mode, which open() would have cut by the umask, and comes before the
    // sync so that the mode is covered by it. The `!ec` tests keep the first error as the one
    // reported.
    if (!ec && (::fchmod(target.get(), mode) != 0 || (durability == Durability::synced && ::fsync(target.get()) != 0)))
        ec = lastError();
    // Closed by hand because close() can still report a write error, which Fd's destructor would
    // drop. release() leaves the destructor nothing to close again.
    if (!ec && ::close(target.release()) != 0)
        ec = lastError();
    if (ec)
        ::unlink(to.c_str());
    return ec;
}

// Copies `from` to a scratch item beside `to`, so that a failure leaves
// nothing behind at `to`; returns the scratch item's path.
Path copyToScratch(FileOperation operation, const Path& from, const Path& to,
                   Durability durability = Durability::synced)
{
    struct stat st;
    if (!lstatOf(from, st))
        failErrno(operation, from, to);
    if (S_ISDIR(st.st_mode) && isWithin(to, from))  // a folder into itself would never end
        fail(operation, std::make_error_code(std::errc::invalid_argument), from, to);
    // In the destination's own folder, so that the caller's final rename stays within one file
    // system.
    const Path scratch = scratchPathBeside(to);
    std::error_code ec;
    // Links inside the folder are copied as links, so the copy does not pull in content from
    // outside the tree.
    if (S_ISDIR(st.st_mode)) {
        std::filesystem::copy(from, scratch,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                              ec);
    } else if (S_ISLNK(st.st_mode)) {
        std::filesystem::copy_symlink(from, scratch, ec);
    } else {
        // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644
        // becomes 0644.
        ec = copyFileContents(from, scratch, st.st_mode & 07777, durability);
    }
    if (!ec) {
        keepModificationDate(from, scratch);
        return scratch;
    }
    std::error_code ignored;
    // A folder copy may have stopped half-way, so whatever stands at the scratch name is removed.
    // The error of this cleanup is dropped in favour of the copy's own.
    std::filesystem::remove_all(scratch, ignored);
    fail(operation, ec, from, to);
}

// Lists the entries of an open folder; descends into real sub-folders when
// `deep`, opening each relative to its parent without following links.
void list(int folderFd, const Path& folder, bool deep, std::vector<ItemInfo>& out, int depth)
{
    // Takes over `folderFd` in every case: closedir() closes it at the end, and the branch below
    // does so when no stream could be made of it.
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    std::vector<std::string> subfolders;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;  // gone since the folder was read
        // Paths are built on the folder as the caller spelled it, so a relative folder gives
        // relative paths.
        out.push_back(infoFrom(folder / name, st));
        if (deep && S_ISDIR(st.st_mode))
            subfolders.emplace_back(name);
    }
    // A folder's entries are listed before any of them is entered, so every
    // folder comes before its contents. The depth bound keeps the number of
    // open folders (one per level) well inside the descriptor limit.
    constexpr int kMaxDepth = 256;
    // The starting folder has depth 0. The call at depth 256 still lists its folder's entries but
    // enters none of them.
    if (depth < kMaxDepth) {
        for (const std::string& name : subfolders) {
            // O_NOFOLLOW covers the time since the lookup above: a folder swapped for a link does
            // not open, so the walk stays inside the tree. A sub-folder that cannot be opened
            // remains in the list without its contents.
            const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0)
                list(fd, folder / name, deep, out, depth + 1);
        }
    }
    ::closedir(dir);
}

std::vector<ItemInfo> listFolder(const Path& folder, bool deep)
{
    // The starting folder may itself be reached through a link, unlike those below it, and failing
    // to open it is an error for the caller.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failErrno(FileOperation::enumerate, folder);
    std::vector<ItemInfo> out;
    list(fd, folder, deep, out, 0);
    return out;
}


// Folders carry the execute bits as well, without which they could not be entered. Any protection
// other than `complete` leaves the item readable by everyone.
mode_t modeFor(FileProtection protection, bool folder)
{
    if (protection == FileProtection::complete)
        return folder ? 0700 : 0600;
    return folder ? 0755 : 0644;
}

}  // namespace

namespace {

// Hands `bytes` to `writeSome(rest, written)` until all are written, again
// where a signal or a short write stopped one part-way; a write of nothing
// fails with EIO.
template <class WriteSome>
bool writeInParts(std::string_view bytes, const WriteSome& writeSome) noexcept
{
    // Counts what is already out, for writers that need a position. With 10 bytes and a first
    // write of 4, the second call gets the remaining 6 and `written` as 4. Empty input makes no
    // call and succeeds.
    std::uint64_t written = 0;
    while (!bytes.empty()) {
        const ssize_t n = writeSome(bytes, written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            // A write of nothing sets no errno, and trying it again could loop forever.
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) noexcept
{
    // The running count goes unused because write() moves the descriptor's own position forward.
    return writeInParts(bytes, [fd](std::string_view rest, std::uint64_t) {
        return ::write(fd, rest.data(), rest.size());
    });
}

bool writeAllAt(int fd, std::string_view bytes, std::uint64_t offset) noexcept
{
    return writeInParts(bytes, [fd, offset](std::string_view rest, std::uint64_t written) {
        // pwrite() leaves the descriptor's position alone, so each part must add what went before:
        // after 4 bytes at offset 100, the next part goes to 104.
        return ::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(offset + written));
    });
}

std::optional<std::size_t> readAt(int fd, char* buffer, std::size_t length, std::uint64_t offset) noexcept
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        // The end of the file is not an error: asking for 4 bytes at offset 8 of a 10-byte file
        // returns 2, and asking at the end returns 0.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// The base class is initialised first, so the message is built while `path` and `code` still hold
// their values; only then are the paths moved into the members.
FileError::FileError(FileOperation operation, std::error_code code, Path path, Path otherPath)
    : std::runtime_error(describe(operation, path) + " (" + path.string() + ": " + code.message() + ")")
    , m_operation(operation)
    , m_code(code)
    , m_path(std::move(path))
    , m_otherPath(std::move(otherPath))
{
}

std::string FileError::description() const
{
    return describe(m_operation, m_path);
}

std::string FileError::failureReason() const
{
    // In these two categories the value is an errno number. In another category the same number
    // could mean something else, so such codes go straight to their own message.
    if (m_code.category() == std::generic_category() || m_code.category() == std::system_category()) {
        switch (m_code.value()) {
        case ENOENT:
            return localized("file.error.reason.notFound", "No such file or folder exists.");
        case EEXIST:
            return localized("file.error.reason.exists", "An item with the same name already exists.");
        case EACCES:
        case EPERM:
            return localized("file.error.reason.permission", "You don’t have permission to access it.");
        case ENOSPC:
        case EDQUOT:
            return localized("file.error.reason.noSpace", "The volume is out of space.");
        case EROFS:
            return localized("file.error.reason.readOnly", "The volume is read only.");
        case ENOTDIR:
            return localized("file.error.reason.notFolder", "Part of its path is not a folder.");
        case EISDIR:
            return localized("file.error.reason.isFolder", "It is a folder.");
        case ENOTEMPTY:
            return localized("file.error.reason.notEmpty", "The folder is not empty.");
        case EFBIG:
            return localized("file.error.reason.tooLarge", "The file is too large.");
        case ENAMETOOLONG:
            return localized("file.error.reason.nameTooLong", "The name is too long.");
        default:
            break;
        }
    }
    // Codes without a sentence of their own fall back to the system's text, closed with a full
    // stop to match the others.
    std::string text = m_code.message();
    if (!text.empty())
        text += ".";
    return text;
}

bool isOutOfSpace(const std::error_code& code) noexcept
{
    // std::errc has no name for an exceeded quota, so that code is built by hand, in the category
    // lastError() uses.
    return code == std::errc::no_space_on_device || code == std::error_code(EDQUOT, std::generic_category());
}

bool exists(const Path& path) noexcept
{
    struct stat st;
    // False for any failed lookup, so an item below a folder that may not be searched counts as
    // absent too.
    return lstatOf(path, st);
}

bool isFolder(const Path& path) noexcept
{
    struct stat st;
    return lstatOf(path, st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(const Path& path) noexcept
{
    struct stat st;
    return lstatOf(path, st) && S_ISREG(st.st_mode);
}

std::optional<ItemInfo> info(const Path& path) noexcept
{
    struct stat st;
    if (!lstatOf(path, st))
        return std::nullopt;
    // Copying the path can throw, and an exception leaving a noexcept function would end the
    // process.
    try {
        return infoFrom(path, st);
    } catch (...) {  // out of memory copying the path
        return std::nullopt;
    }
}

std::optional<std::uint64_t> fileSize(const Path& path) noexcept
{
    struct stat st;
    // Absent for folders and links as well as for missing items, so a result of 0 does mean an
    // empty file.
    if (!lstatOf(path, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<Date> modificationDate(const Path& path) noexcept
{
    struct stat st;
    if (!lstatOf(path, st))
        return std::nullopt;
    return toDate(st.st_mtim);
}

std::optional<Date> accessDate(const Path& path) noexcept
{
    struct stat st;
    if (!lstatOf(path, st))
        return std::nullopt;
    return toDate(st.st_atim);
}

void setModificationDate(const Path& path, Date date)
{
    const auto sinceEpoch = date.time_since_epoch();
    // Floor, not truncation, because tv_nsec may not be negative: 1.25 s before 1970 becomes -2 s
    // and 750,000,000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    struct timespec times[2];
    times[0].tv_sec = 0;
    // Tells the system to leave the access time as it is; tv_sec is then ignored.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds.count());
    times[1].tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - seconds).count());
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        failErrno(FileOperation::setAttributes, path);
}

void createFolder(const Path& path, FileProtection protection)
{
    std::error_code ec;
    // A link to a folder is accepted here. A folder that already exists keeps its mode, whatever
    // `protection` asks for.
    if (std::filesystem::is_directory(path, ec))
        return;
    // Folder by folder, each made with its mode, so that none is ever
    // readable by others for a moment.
    Path made;
    // For /a/b/c, `made` grows through /, /a, /a/b and /a/b/c, and the folders already present are
    // passed over with their modes unchanged.
    for (const Path& part : path) {
        made /= part;
        if (std::filesystem::is_directory(made, ec))
            continue;
        // EEXIST is let through because another process may have made the same folder since the
        // test above.
        if (::mkdir(made.c_str(), modeFor(protection, true)) != 0 && errno != EEXIST)
            failErrno(FileOperation::createFolder, path);
        if (protection == FileProtection::complete)
            ::chmod(made.c_str(), 0700);  // past the umask
    }
    // Reports the case where the name tolerated as existing belongs to something other than a
    // folder.
    if (!std::filesystem::is_directory(path, ec))
        fail(FileOperation::createFolder, std::make_error_code(std::errc::file_exists), path);
}

void createFolder(const Path& path) { createFolder(path, FileProtection::none); }

void move(const Path& from, const Path& to)
{
    if (renameNoReplace(from, to) == 0) {
        syncFolderOf(to);
        return;
    }
    // Only a move between file systems is worth a copy; a taken name or a missing source fails at
    // once.
    if (errno != EXDEV)
        failErrno(FileOperation::move, from, to);
    // Another volume: copy beside the destination, put it in place, then let
    // go of the source.
    if (files::exists(to))
        fail(FileOperation::move, std::make_error_code(std::errc::file_exists), from, to);
    // Synced by default, because the source is deleted afterwards and the copy is then the only
    // one.
    const Path scratch = copyToScratch(FileOperation::move, from, to);
    if (renameNoReplace(scratch, to) != 0) {
        // Saved before the cleanup, whose own system calls may change errno.
        const std::error_code code = lastError();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        fail(FileOperation::move, code, from, to);
    }
    syncFolderOf(to);
    std::error_code ec;
    // Removed last, once the destination is complete. An error here is thrown although the new
    // item is already in place, so a caller may find both the new item and what is left of the
    // source.
    std::filesystem::remove_all(from, ec);
    if (ec)
        fail(FileOperation::move, ec, from, to);
}

void copy(const Path& from, const Path& to, Durability durability)
{
    // Refuses a taken name before any copying is done; the rename below refuses one that was taken
    // in the meantime.
    if (files::exists(to))
        fail(FileOperation::copy, std::make_error_code(std::errc::file_exists), from, to);
    const Path scratch = copyToScratch(FileOperation::copy, from, to, durability);
    if (renameNoReplace(scratch, to) != 0) {
        const std::error_code code = lastError();
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        fail(FileOperation::copy, code, from, to);
    }
    // The rename is an entry in the folder, so the synced file needs its folder synced too.
    // Otherwise the caller sees to durability later.
    if (durability == Durability::synced)
        syncFolderOf(to);
}

void replaceItem(const Path& original, const Path& replacement)
{
    // An exchange needs both items. Testing them first lets the error name the one that is
    // missing.
    if (!files::exists(original))
        fail(FileOperation::replace, std::make_error_code(std::errc::no_such_file_or_directory), original,
             replacement);
    if (!files::exists(replacement))
        fail(FileOperation::replace, std::make_error_code(std::errc::no_such_file_or_directory), replacement,
             original);
    // Swapping an item with itself and removing "the old one" would lose it.
    if (sameItem(original, replacement))
        fail(FileOperation::replace, std::make_error_code(std::errc::invalid_argument), original, replacement);

    // The two items swap places in one step, whatever their kinds; the old
    // item then sits where the replacement was and is removed.
    Path incoming = replacement;
    // After a successful exchange `incoming` holds the old item, which the end of the function
    // removes. There is no moment at which `original` is missing.
    if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, original.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno == EXDEV) {
            // An exchange works only within one file system, so the replacement is first copied
            // next to the original and that copy takes part instead. From here on `incoming` means
            // the copy.
            incoming = copyToScratch(FileOperation::replace, replacement, original);
            if (::renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, original.c_str(), RENAME_EXCHANGE) != 0) {
                const std::error_code code = lastError();
                std::error_code ignored;
                std::filesystem::remove_all(incoming, ignored);
                fail(FileOperation::replace, code, original, replacement);
            }
            // The content now stands at `original`, so a replacement that cannot be removed is
            // left behind without an error.
            std::error_code ignored;
            std::filesystem::remove_all(replacement, ignored);
        } else if (errno == EINVAL || errno == ENOSYS) {
            // No exchange on this file system: a plain rename replaces a file
            // or an empty folder in one step too.
            if (::rename(replacement.c_str(), original.c_str()) != 0)
                failErrno(FileOperation::replace, original, replacement);
            // A plain rename has used up the replacement and dropped the old item, so nothing is
            // left to delete.
            syncFolderOf(original);
            return;
        } else {
            failErrno(FileOperation::replace, original, replacement);
        }
    }
    // The exchange is made durable before the old item is deleted.
    syncFolderOf(original);
    std::error_code ec;
    std::filesystem::remove_all(incoming, ec);
    if (ec)
        fail(FileOperation::replace, ec, original, replacement);
}

void remove(const Path& path)
{
    // remove_all() treats a missing path as success, so absence has to be tested for here. A link
    // whose target is gone still counts as present.
    if (!files::exists(path))
        fail(FileOperation::remove, std::make_error_code(std::errc::no_such_file_or_directory), path);
    std::error_code ec;
    // Removes a folder with its contents, but a link only as a link, leaving its target.
    std::filesystem::remove_all(path, ec);
    if (ec)
        fail(FileOperation::remove, ec, path);
}

void removeIfPresent(const Path& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        fail(FileOperation::remove, ec, path);
}

std::vector<ItemInfo> contents(const Path& folder)
{
    return listFolder(folder, false);
}

std::vector<ItemInfo> contentsByName(const Path& folder)
{
    std::vector<ItemInfo> items = contents(folder);
    // Compares the names as raw text, not by any language's rules: "B" comes before "a", and "10"
    // before "9".
    std::sort(items.begin(), items.end(),
              [](const ItemInfo& a, const ItemInfo& b) { return a.path.filename() < b.path.filename(); });
    return items;
}

// Takes the kind from the folder entry itself where the file system supplies it, which saves a
// lookup per item. contents() needs that lookup for sizes and dates.
std::vector<FolderEntry> entries(const Path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failErrno(FileOperation::enumerate, folder);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        // Saved first, since close() may overwrite errno.
        const std::error_code error = lastError();
        ::close(fd);
        fail(FileOperation::enumerate, error, folder);
    }
    std::vector<FolderEntry> out;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        ItemKind kind = ItemKind::other;
        switch (entry->d_type) {
        case DT_REG: kind = ItemKind::file; break;
        case DT_DIR: kind = ItemKind::folder; break;
        case DT_LNK: kind = ItemKind::symbolicLink; break;
        // Some file systems do not fill in the type, and only then is the item looked up.
        case DT_UNKNOWN: {
            struct stat st;
            // The `continue` applies to the surrounding loop, so an item that has vanished is left
            // out rather than listed as `other`.
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;  // gone since the folder was read
            kind = kindOf(st.st_mode);
            break;
        }
        default: break;
        }
        out.push_back(FolderEntry{std::string(name), kind});
    }
    ::closedir(dir);
    return out;
}

std::vector<ItemInfo> enumerate(const Path& folder)
{
    // Each folder comes before its contents, and links are listed without being followed.
    return listFolder(folder, true);
}

void setProtection(const Path& path, FileProtection protection)
{
    struct stat st;
    if (!lstatOf(path, st))
        failErrno(FileOperation::setAttributes, path);
    if (S_ISLNK(st.st_mode))
        return;  // the mode of a link means nothing, and its target may be anywhere
    if (::chmod(path.c_str(), modeFor(protection, S_ISDIR(st.st_mode))) != 0)
        failErrno(FileOperation::setAttributes, path);
}

std::optional<std::int64_t> availableCapacity(const Path& path) noexcept
{
    struct statvfs vfs;
    if (::statvfs(path.c_str(), &vfs) != 0)
        return std::nullopt;
    // Counts the blocks open to ordinary users, which leaves out those reserved for the superuser.
    const std::uint64_t blocks = vfs.f_bavail;
    // f_bavail is counted in fragments, so f_frsize is the right unit; f_bsize stands in when it
    // is 0.
    const std::uint64_t blockSize = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // Dividing first finds an overflow without causing one. A capacity too large for the result is
    // reported as the largest value.
    if (blockSize != 0 && blocks > static_cast<std::uint64_t>(INT64_MAX) / blockSize)
        return INT64_MAX;
    return static_cast<std::int64_t>(blocks * blockSize);
}

std::string readFile(const Path& path, std::uint64_t limit)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        failErrno(FileOperation::read, path);
    struct stat st;
    // Asks the open descriptor, not the path, so the answer is about the very file that is read
    // below. The size test then refuses a large file before any memory is set aside for it.
    if (::fstat(fd.get(), &st) != 0)
        failErrno(FileOperation::read, path);
    if (S_ISDIR(st.st_mode))
        fail(FileOperation::read, std::make_error_code(std::errc::is_a_directory), path);
    if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > limit)
        fail(FileOperation::read, std::make_error_code(std::errc::file_too_large), path);

    std::string bytes;
    if (S_ISREG(st.st_mode))
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[64 * 1024];
    // Reads until the end instead of trusting the size, which may change or, as for files under
    // /proc, be given as 0. Exactly `limit` bytes are still accepted.
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failErrno(FileOperation::read, path);
        }
        if (n == 0)
            break;
        // The file may grow while it is read: the limit holds for what is read.
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            fail(FileOperation::read, std::make_error_code(std::errc::file_too_large), path);
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void writeFileAtomically(const Path& path, std::string_view bytes, FileProtection protection)
{
    // If write or commit throws, the writer's scratch file is removed and `path` keeps its old
    // content.
    ReplacingWriter writer(path, protection);
    writer.write(bytes);
    writer.commit();
}

namespace {

constexpr std::size_t kWriterBuffer = 64 * 1024;


}  // namespace

ReplacingWriter::ReplacingWriter(const Path& path, FileProtection protection, Durability durability)
    : m_path(path), m_durability(durability)
{
    // mkostemp() fills in the six X's and creates the file in one step, so the name cannot already
    // be in use. It writes the chosen name back into `pattern`.
    std::string pattern = (folderOf(path) / ("." + displayName(path) + ".tmp-XXXXXX")).string();
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        failErrno(FileOperation::write, path);
    m_scratch = pattern;
    // The destructor does not run for a constructor that throws; failWith() removes the scratch
    // file itself, which is why m_scratch is set before this line.
    if (::fchmod(m_fd, modeFor(protection, false)) != 0)
        failWith(lastError());
    m_buffer.reserve(kWriterBuffer);
}

ReplacingWriter::~ReplacingWriter() { discard(); }

// Undoes whatever is still open or on disk and marks both as gone, so a second call does nothing.
// After a successful commit there is nothing left for the destructor to undo.
void ReplacingWriter::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_scratch.empty()) {
        ::unlink(m_scratch.c_str());
        m_scratch.clear();
    }
}

void ReplacingWriter::failWith(const std::error_code& code)
{
    // Takes the code as an argument because closing and unlinking may change errno.
    discard();
    fail(FileOperation::write, code, m_path);
}

void ReplacingWriter::flush()
{
    try {
        writeAllOrThrow(m_fd, m_buffer);
    } catch (const std::system_error& error) {
        failWith(error.code());
    }
    m_buffer.clear();
}

// Gathers small pieces and writes them out when the next one would overflow the buffer. With
// 60,000 bytes held, a piece of 10,000 exceeds 65,536: the 60,000 are written and the 10,000
// buffered. A failed write discards the scratch file, and later calls then fail with a bad
// descriptor.
void ReplacingWriter::write(std::string_view bytes)
{
    if (m_fd < 0)
        fail(FileOperation::write, std::make_error_code(std::errc::bad_file_descriptor), m_path);
    if (m_buffer.size() + bytes.size() > kWriterBuffer) {
        // Has to come before a direct write, or the large piece would land ahead of bytes that
        // were handed over earlier.
        flush();
        if (bytes.size() >= kWriterBuffer) {
            try {
                writeAllOrThrow(m_fd, bytes);
            } catch (const std::system_error& error) {
                failWith(error.code());
            }
            return;
        }
    }
    m_buffer.append(bytes);
}

void ReplacingWriter::commit(const Check& check)
{
    // The descriptor is also gone after a commit or a failure, so a writer serves for one commit
    // only.
    if (m_fd < 0)
        fail(FileOperation::write, std::make_error_code(std::errc::bad_file_descriptor), m_path);
    flush();
    if (m_durability == Durability::synced) {
        if (::fsync(m_fd) != 0)
            failWith(lastError());
    } else {
        // Starts the write-back, so that the disk works while the check
        // reads the file and the caller goes on; the caller's sync, which
        // alone makes the file durable, then waits for less. A hint: what it
        // reports is left to that sync.
        (void)::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    // Cleared before the close, so that failWith() does not close the same number a second time.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        failWith(lastError());
    // Runs on the complete, closed scratch file while the old one is still in place. If the check
    // throws, its exception passes on unchanged and `path` stays untouched.
    if (check) {
        try {
            check(m_scratch);
        } catch (...) {
            discard();
            throw;
        }
    }
    // Replaces the old file in one step, so a reader opens either the old content or the new,
    // never a mixture.
    if (::rename(m_scratch.c_str(), m_path.c_str()) != 0)
        failWith(lastError());
    // The scratch name no longer exists; clearing it keeps discard() from unlinking it later.
    m_scratch.clear();
    if (m_durability == Durability::synced)
        syncFolderOf(m_path);
}

void synchronizeFile(const Path& path)
{
    // A read-only descriptor is enough for fsync(), which writes out the file's data whoever wrote
    // it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        failErrno(FileOperation::write, path);
    if (::fsync(fd) != 0) {
        const auto error = lastError();
        ::close(fd);
        fail(FileOperation::write, error, path);
    }
    if (::close(fd) != 0)
        failErrno(FileOperation::write, path);
}

void synchronizeFolder(const Path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failErrno(FileOperation::write, folder);
    // Makes the folder's own entries durable, such as names created, renamed or removed in it; the
    // files' content needs synchronizeFile().
    if (::fsync(fd) != 0) {
        const auto error = lastError();
        ::close(fd);
        fail(FileOperation::write, error, folder);
    }
    ::close(fd);
}

AppendHandle::AppendHandle(const Path& path)
    : m_path(path)
{
    // O_APPEND puts each write at the current end, even when another process appends to the same
    // file. A new file is private to its owner, and a link in the last place is refused.
    m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        failErrno(FileOperation::write, path);
}

AppendHandle::~AppendHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The source is left with -1, so its destructor closes nothing and a later append() on it fails.
AppendHandle::AppendHandle(AppendHandle&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(std::exchange(other.m_fd, -1))
{
}

AppendHandle& AppendHandle::operator=(AppendHandle&& other) noexcept
{
    if (this != &other) {
        // Lets go of the descriptor held so far, which would otherwise stay open with no owner.
        close();
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void AppendHandle::append(std::string_view bytes)
{
    if (m_fd < 0)
        fail(FileOperation::write, std::make_error_code(std::errc::bad_file_descriptor), m_path);
    try {
        writeAllOrThrow(m_fd, bytes);
    } catch (const std::system_error& error) {
        fail(FileOperation::write, error.code(), m_path);
    }
}

void AppendHandle::synchronize()
{
    // On a closed or moved-from handle this does nothing, whereas append() throws there.
    if (m_fd >= 0 && ::fsync(m_fd) != 0)
        failErrno(FileOperation::write, m_path);
}

void AppendHandle::close()
{
    // Marks the handle closed in the same step, so closing again or destroying it is harmless.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
}

ReadHandle::ReadHandle(const Path& path)
    : m_path(path)
{
    // Non-blocking, so that opening a pipe cannot hang; the type check refuses it next.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        failErrno(FileOperation::read, path);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        failErrno(FileOperation::read, path);
    if (!S_ISREG(st.st_mode))
        fail(FileOperation::read, std::make_error_code(std::errc::invalid_argument), path);
    // Non-blocking mode was wanted only for the open, so it is taken off again with the other
    // flags kept.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    // Handed over last: until here the local Fd closes the descriptor if a check throws, as this
    // object's destructor would not run.
    m_fd = fd.release();
}

ReadHandle::~ReadHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ReadHandle::ReadHandle(ReadHandle&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(std::exchange(other.m_fd, -1))
{
}

ReadHandle& ReadHandle::operator=(ReadHandle&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

// Fills the buffer unless the file ends first, so a count below the buffer's size means the end
// was reached, and 0 that nothing was left.
std::size_t ReadHandle::read(std::span<char> buffer)
{
    if (m_fd < 0)
        fail(FileOperation::read, std::make_error_code(std::errc::bad_file_descriptor), m_path);
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t n = ::read(m_fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failErrno(FileOperation::read, m_path);
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

std::optional<DetachedFile> DetachedFile::detach(const std::filesystem::path& file) noexcept
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The order matters: once the file is open its bytes outlive the name, and the system frees
    // them when the last descriptor closes.
    if (::unlink(file.c_str()) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return DetachedFile(fd);
}

DetachedFile::DetachedFile(DetachedFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }

DetachedFile& DetachedFile::operator=(DetachedFile&& other) noexcept
{
    // Assigning an object to itself would otherwise close the descriptor it is meant to keep.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DetachedFile::~DetachedFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DetachedFile::copyTo(const std::filesystem::path& to) const noexcept
{
    if (m_fd < 0)
        return false;
    // An existing file makes this fail, and the return comes before the unlink below, so only a
    // file created here is ever removed.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0)
        return false;
    bool ok = true;
    std::vector<char> buffer(1 << 20);
    for (std::uint64_t offset = 0;;) {
        // Reads by offset and leaves the descriptor's position alone, so the bytes can be copied
        // out any number of times.
        const auto n = readAt(m_fd, buffer.data(), buffer.size(), offset);
        if (!n) {
            ok = false;
            break;
        }
        if (*n == 0)
            break;
        if (!writeAll(out, std::string_view(buffer.data(), *n))) {
            ok = false;
            break;
        }
        offset += *n;
    }
    // Writing may fail as late as the close, and the copy then counts as incomplete and is
    // removed.
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

}  // namespace quillo::foundation::files
