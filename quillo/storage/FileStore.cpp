/*
 * Works out the app's root folders from the environment, finds free names for new files and
 * folders, and turns relative library paths into locations and back. A name is cleaned by
 * sanitizedFileName() before the disk is probed, so the name tested is the name returned. Working
 * files get their places in the workspace, which is made to exist first, and replaceItem() moves a
 * finished file to its destination. The state of a store is just its root folders, settled before
 * the store is handed out; whether something exists is asked of the disk at the time of the call.
 */
#include "quillo/storage/FileStore.h"

#include "platform/photos/PhotoLibrary.h"

#include "quillo/storage/StorageError.h"

#include "platform/foundation/Unicode.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace quillo::storage {

namespace files = foundation::files;
namespace unicode = foundation::unicode;

namespace {

// Two limits, because either can be the tighter one: 120 ASCII letters are 120 bytes and stop at
// the character limit, while 120 emoji of 4 bytes would be 480 bytes and are stopped by the byte
// limit.
constexpr std::size_t kMaxNameCharacters = 120;
constexpr std::size_t kMaxNameBytes = 200;

// An absolute folder from the environment; XDG asks to ignore relative values.
std::optional<Path> absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset, so the caller's fallback applies.
    if (!value || !*value)
        return std::nullopt;
    Path path(value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

Path homeFolder()
{
    if (auto home = absoluteFromEnvironment("HOME"))
        return *home;
    // Reached when HOME is unset, empty or relative. The entry belongs to the C library and a
    // later lookup may overwrite it, so the folder is copied into a Path at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return Path(entry->pw_dir);
    return std::filesystem::temp_directory_path();
}

bool isReplacedInNames(char c)
{
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '\0':
        return true;
    default:
        return false;
    }
}

std::string withoutLeadingDots(std::string name)
{
    // Trimming can bring another dot to the front, hence the loop: ".. .a" loses its dots, " .a"
    // is trimmed to ".a", and the second round leaves "a". A name of dots alone has no other
    // character; taking the substring from name.size() then gives "", where npos would throw.
    while (!name.empty() && name.front() == '.') {
        const auto firstOther = name.find_first_not_of('.');
        name = unicode::trimmingWhitespaceAndNewlines(
            std::string_view(name).substr(firstOther == std::string::npos ? name.size() : firstOther));
    }
    return name;
}

// An extension is not cleaned, but it must not add a folder to the path.
std::string safeExtension(std::string_view extension)
{
    std::string result(extension);
    for (char& c : result) {
        if (c == '/' || c == '\0')
            c = '-';
    }
    return result;
}

std::string fileName(const std::string& base, const std::string& extension)
{
    return extension.empty() ? base : base + "." + extension;
}

// The path's components without a trailing empty one ("a/b/" is "a", "b").
std::vector<Path> componentsOf(const Path& path)
{
    std::vector<Path> parts;
    // Normalising works on the text alone: "a/./b/../c" gives "a", "c", and no link on the disk is
    // followed.
    for (const Path& part : path.lexically_normal()) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

}  // namespace

FileStore::FileStore(Roots roots) : m_roots(std::move(roots)) { }

FileStore FileStore::under(const Path& home)
{
    return FileStore(Roots{
        .documents = home / "Documents",
        .workspace = home / "tmp" / "workspace",
        .caches = home / "Caches",
        .applicationSupport = home / "Application Support",
        .appGroupContainer = home / "group.com.orvik.quillo",
    });
}

FileStore FileStore::fromEnvironment()
{
    // With QUILLO_HOME set, all five roots lie below it and the XDG variables are not consulted.
    const auto override = absoluteFromEnvironment("QUILLO_HOME");
    if (override)
        return under(*override);
    // Starts with everything below the data folder, then replaces two roots. With HOME=/home/u and
    // no XDG variables, the workspace stays at /home/u/.local/share/quillo/tmp/workspace, while
    // the caches move to /home/u/.cache/quillo.
    FileStore store =
        under(absoluteFromEnvironment("XDG_DATA_HOME").value_or(homeFolder() / ".local/share") / "quillo");
    store.m_roots.caches = absoluteFromEnvironment("XDG_CACHE_HOME").value_or(homeFolder() / ".cache") / "quillo";
    photos::PicturesEnvironment environment = photos::PicturesEnvironment::current();
    // Hands over the same home as used above, so the fallbacks of homeFolder() count for the
    // documents folder too.
    environment.home = homeFolder().string();
    store.m_roots.documents = photos::userFolder(environment, "XDG_DOCUMENTS_DIR", "Documents") / "Quillo";
    return store;
}

std::optional<Path> FileStore::formerDocumentsURL()
{
    if (absoluteFromEnvironment("QUILLO_HOME"))
        return std::nullopt;
    // Spells out the documents folder that under() gives for the data folder; the two must be
    // changed together.
    const Path former =
        absoluteFromEnvironment("XDG_DATA_HOME").value_or(homeFolder() / ".local/share") / "quillo" / "Documents";
    if (former.lexically_normal() == fromEnvironment().documentsURL().lexically_normal())
        return std::nullopt;
    return former;
}

namespace {

std::size_t mergeInto(const FileStore& store, const Path& from, const Path& to)
{
    std::size_t moved = 0;
    std::error_code error;
    std::vector<Path> entries;
    // The entries are collected before the first move, since a directory iterator does not promise
    // what it shows when the directory changes under it. A folder that cannot be opened yields no
    // entries.
    for (const auto& entry : std::filesystem::directory_iterator(from, error))
        entries.push_back(entry.path());
    for (const Path& entry : entries) {
        const Path target = to / entry.filename();
        std::error_code kind;
        // symlink_status() looks at the entry itself: a link to a folder is moved as a link and
        // not merged into. For the same reason a dangling link at the target counts as a namesake.
        const bool isFolder = std::filesystem::is_directory(std::filesystem::symlink_status(entry, kind));
        try {
            if (!std::filesystem::exists(std::filesystem::symlink_status(target, kind))) {
                foundation::files::move(entry, target);
                ++moved;
            } else if (isFolder && std::filesystem::is_directory(std::filesystem::symlink_status(target, kind))) {
                // Counts what was moved out of the folder; the merged folder itself adds nothing.
                moved += mergeInto(store, entry, target);
                std::filesystem::remove(entry, kind);  // only when emptied
            } else if (isFolder) {
                // A folder meets something that is not a folder, so there is nothing to merge with
                // and it takes a numbered name beside it.
                foundation::files::move(entry, store.uniqueFolderURL(entry.filename().string(), to));
                ++moved;
            } else {
                // extension() includes the dot, and uniqueURL() adds its own, so it is cut off
                // here: "Report.pdf" splits into "Report" and "pdf" and becomes "Report 2.pdf".
                const std::string extension = entry.extension().string();
                foundation::files::move(entry, store.uniqueURL(entry.stem().string(),
                                                               extension.empty() ? "" : extension.substr(1), to));
                ++moved;
            }
        } catch (const std::exception&) {
            // Left where it was: nothing is lost, the next start tries again.
        }
    }
    return moved;
}

}  // namespace

std::size_t FileStore::adoptLibrary(const Path& former) const
{
    std::error_code error;
    // Once an earlier call has emptied and removed the former folder this returns 0, so the call
    // can be repeated at every start.
    if (!std::filesystem::is_directory(former, error) || former == m_roots.documents)
        return 0;
    std::filesystem::create_directories(m_roots.documents, error);
    if (error)
        return 0;
    const std::size_t moved = mergeInto(*this, former, m_roots.documents);
    std::filesystem::remove(former, error);  // only when emptied
    return moved;
}

const FileStore& FileStore::shared()
{
    // The language runs this initialisation once, even when several threads arrive together; later
    // changes of the environment have no effect.
    static const FileStore store = fromEnvironment();
    return store;
}

Path FileStore::temporaryURL(std::string_view name, std::string_view pathExtension) const
{
    return uniqueURL(name, pathExtension, preparedWorkspace());
}

Path FileStore::uniqueURL(std::string_view name, std::string_view pathExtension,
                          const std::optional<Path>& folder) const
{
    const Path& where = folder ? *folder : m_roots.documents;
    const std::string base = sanitizedFileName(name);
    const std::string extension = safeExtension(pathExtension);
    Path candidate = where / fileName(base, extension);
    // A number already in the name is not counted on: if "Scan 2.pdf" is taken, the name "Scan 2"
    // gives "Scan 2 2.pdf".
    for (std::uint64_t n = 2; files::exists(candidate); ++n)
        candidate = where / fileName(base + " " + std::to_string(n), extension);
    return candidate;
}

Path FileStore::uniqueFolderURL(std::string_view name, const Path& parent) const
{
    const std::string base = sanitizedFileName(name);
    Path candidate = parent / base;
    for (std::uint64_t n = 2; files::exists(candidate); ++n)
        candidate = parent / (base + " " + std::to_string(n));
    return candidate;
}

std::string FileStore::sanitizedFileName(std::string_view name)
{
    std::string replaced(name);
    // Going byte by byte is sound in UTF-8: the replaced characters are ASCII, and their values do
    // not occur inside a longer sequence.
    for (char& c : replaced) {
        if (isReplacedInNames(c))
            c = '-';
    }
    // Invisible characters go first, so that white space behind them is at the edge when trimming
    // starts, and dots go after the white space in front of them. " ..a/b " is " ..a-b " by now,
    // then "..a-b", and finally "a-b".
    std::string cleaned = unicode::trimmingWhitespaceAndNewlines(unicode::removingControlAndFormat(replaced));
    cleaned = withoutLeadingDots(std::move(cleaned));
    if (cleaned.empty())
        return "Document";
    cleaned = unicode::graphemePrefixWithinBytes(unicode::graphemePrefix(cleaned, kMaxNameCharacters), kMaxNameBytes);
    // Only a single character longer than the byte limit leaves nothing.
    return cleaned.empty() ? "Document" : cleaned;
}

Path FileStore::ensureDirectory(const Path& folder)
{
    // Owner only from the first moment: the library's folders hold the user's documents.
    if (!files::exists(folder))
        files::createFolder(folder, FileProtection::complete);
    return folder;
}

Path FileStore::preparedWorkspace() const
{
    ensureDirectory(m_roots.workspace);
    // ensureDirectory() leaves an existing folder as it is, so the protection is set again here.
    setFileProtection(FileProtection::complete, m_roots.workspace);
    return m_roots.workspace;
}

Path FileStore::makeWorkFolder(std::string_view prefix) const
{
    // The cleaned prefix contains no slash, so the folder lies directly in the workspace.
    // mkdtemp() writes the chosen characters over the X's in this buffer, which is therefore the
    // name returned.
    std::string pattern = (preparedWorkspace() / (sanitizedFileName(prefix) + "-XXXXXX")).string();
    // mkdtemp makes the folder in one step, mode 0700: two owners never share one.
    if (!::mkdtemp(pattern.data()))
        throw files::FileError(files::FileOperation::createFolder, std::error_code(errno, std::generic_category()),
                               Path(pattern));
    return pattern;
}

void FileStore::replaceItem(const Path& destination, const Path& source)
{
    if (files::exists(destination)) {
        files::replaceItem(destination, source);
    } else {
        ensureDirectory(destination.parent_path());
        files::move(source, destination);
    }
    // Comes after both branches because a moved file brings its own permissions along. A failure
    // here is not reported, as the file is already in place.
    setFileProtection(FileProtection::complete, destination);
}

void FileStore::setFileProtection(FileProtection protection, const Path& location) noexcept
{
    // The function is noexcept, so an exception leaving it would end the program.
    try {
        files::setProtection(location, protection);
    } catch (...) {
        // Protection is best effort: the file stays usable without it.
    }
}

void FileStore::protectContents() const
{
    setFileProtection(FileProtection::complete, m_roots.documents);
    std::vector<files::ItemInfo> items;
    try {
        items = files::enumerate(m_roots.documents);
    } catch (...) {
        return;
    }
    for (const auto& item : items) {
        if (item.kind != files::ItemKind::symbolicLink)
            setFileProtection(FileProtection::complete, item.path);
    }
}

std::optional<std::string> FileStore::relativePath(const Path& location) const
{
    const auto root = componentsOf(m_roots.documents);
    const auto parts = componentsOf(location);
    // The size is tested before std::equal(), which reads as many parts as the root has. An empty
    // root would match every location and is refused.
    if (root.empty() || parts.size() < root.size() || !std::equal(root.begin(), root.end(), parts.begin()))
        return std::nullopt;
    std::string result;
    for (auto part = parts.begin() + static_cast<std::ptrdiff_t>(root.size()); part != parts.end(); ++part) {
        if (!result.empty())
            result += '/';
        result += part->string();
    }
    return result;
}

Path FileStore::resolve(std::string_view relativePath) const
{
    const auto refuse = [&] { return StorageFailure(StorageError::outsideLibrary, Path(std::string(relativePath))); };
    // The empty path needs its own answer, as the loop below would refuse it for its empty
    // component.
    if (relativePath.empty())
        return m_roots.documents;
    // System calls end a path at the first NUL, so the path checked and the path opened could
    // differ.
    if (relativePath.find('\0') != std::string_view::npos)
        throw refuse();

    Path location = m_roots.documents;
    bool mayExist = true;  // once a component is missing, the rest cannot be a link
    std::size_t start = 0;
    // "<=" gives a trailing slash one more round: "Work/" yields "Work", then an empty part at 5,
    // and is refused. "Work/Scan.pdf" takes 0 to 4 and 5 to 13, then stops at 14. A leading slash
    // fails on its empty first part.
    while (start <= relativePath.size()) {
        const std::size_t end = std::min(relativePath.find('/', start), relativePath.size());
        const std::string_view part = relativePath.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            throw refuse();
        location /= Path(std::string(part));
        if (mayExist) {
            std::error_code error;
            const auto status = std::filesystem::symlink_status(location, error);
            if (status.type() == std::filesystem::file_type::symlink)
                throw refuse();
            // A missing component is no error, so a place still to be created can be resolved too.
            if (error || status.type() == std::filesystem::file_type::not_found)
                mayExist = false;
        }
        start = end + 1;
    }
    return location;
}

std::int64_t FileStore::fileSize(const Path& location) noexcept
{
    return static_cast<std::int64_t>(files::fileSize(location).value_or(0));
}

bool FileStore::fileExists(const Path& location) noexcept { return files::exists(location); }

std::int64_t FileStore::directorySize(const Path& folder) noexcept
{
    try {
        std::int64_t total = 0;
        for (const auto& item : files::enumerate(folder)) {
            // The sizes of folder and link entries themselves stay out of the sum.
            if (item.kind == files::ItemKind::file)
                total += static_cast<std::int64_t>(item.size);
        }
        return total;
    } catch (...) {
        return 0;
    }
}

std::int64_t FileStore::libraryByteCount() const noexcept { return directorySize(m_roots.documents); }

std::optional<std::int64_t> FileStore::availableCapacity() const noexcept
{
    // Before the first document the folder may not exist yet; its volume is
    // the one of the nearest folder above it that does.
    Path probe = m_roots.documents;
    // The parent of "/" is "/" itself, so the last condition ends the climb there.
    while (!files::exists(probe) && probe.has_parent_path() && probe.parent_path() != probe)
        probe = probe.parent_path();
    return files::availableCapacity(probe);
}

// Folders from makeWorkFolder() and files at temporaryURL() locations go too, so nobody may still
// be using them. preparedWorkspace() makes the folder again on the next use.
void FileStore::clearWorkspace() const { files::removeIfPresent(m_roots.workspace); }

}  // namespace quillo::storage
