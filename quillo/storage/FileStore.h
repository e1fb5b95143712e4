#pragma once

#include "platform/foundation/Files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillo::storage {

using Path = std::filesystem::path;
using foundation::files::FileProtection;

// The folders the app keeps its files in, and the small operations that decide
// where a new file goes and what it is called. A plain value without mutable
// state: copy it freely, use it from any thread. Operations that may fail pass
// the file manager's error (foundation::files::FileError) on unchanged.
//
// Naming is check-then-use: two callers asking for the same name in the same
// folder at once may get the same location. Library placements are serialised
// by the DocumentStore; workspace names are taken only by the caller that then
// writes the file.
class FileStore {
public:
    // The folders below one home (see fromEnvironment()).
    struct Roots {
        Path documents;
        Path workspace;
        Path caches;
        Path applicationSupport;
        Path appGroupContainer;
    };

    explicit FileStore(Roots roots);

    // The folders of this user, computed without creating anything:
    // home = $QUILLO_HOME, else $XDG_DATA_HOME/quillo (~/.local/share/quillo);
    // documents = home/"Documents" under QUILLO_HOME, else the folder "Quillo"
    // of the user's documents folder (XDG_DOCUMENTS_DIR of user-dirs.dirs,
    // else ~/Documents), where the file manager shows it; caches = home/"Caches" when QUILLO_HOME is
    // set, else $XDG_CACHE_HOME/quillo; application support =
    // home/"Application Support"; app-group container =
    // home/"group.com.orvik.quillo"; workspace = home/"tmp"/"workspace", on the
    // documents' volume so that a finished file moves into the library in one
    // rename, never as a copy that readers could see half written.
    static FileStore fromEnvironment();
    // The folders fromEnvironment() gives for QUILLO_HOME = `home`.
    static FileStore under(const Path& home);
    // The app's value, read from the environment once, on first use.
    static const FileStore& shared();

    // Where an older version kept this user's library (home/"Documents" of
    // the data folder), when that is not the documents folder now: nothing
    // under QUILLO_HOME.
    static std::optional<Path> formerDocumentsURL();
    // Moves every file and folder of a library kept at `former` into the
    // documents folder: what has no namesake there is moved as it is, a
    // folder both hold is merged, a file that has a namesake takes the next
    // free name (" 2", " 3", ...). Nothing is overwritten; whatever cannot be
    // moved stays where it was, and `former` goes only once it is empty.
    // Returns how many items were moved.
    std::size_t adoptLibrary(const Path& former) const;

    const Path& documentsURL() const { return m_roots.documents; }
    const Path& workspaceURL() const { return m_roots.workspace; }
    const Path& cachesURL() const { return m_roots.caches; }
    const Path& applicationSupportURL() const { return m_roots.applicationSupport; }
    const Path& appGroupContainerURL() const { return m_roots.appGroupContainer; }

    // A free location in the workspace for an operation's output (name.ext,
    // then "name 2.ext", ...). Recreates the workspace (owner only) when it was
    // purged; creates no file.
    Path temporaryURL(std::string_view name, std::string_view pathExtension) const;
    // A location where nothing exists yet for a file of the cleaned name and
    // the extension in `folder` (the documents folder when none is given):
    // "Report.pdf", else "Report 2.pdf", "Report 3.pdf", ... Creates nothing.
    Path uniqueURL(std::string_view name, std::string_view pathExtension,
                   const std::optional<Path>& folder = std::nullopt) const;
    // The same for a folder: "Work", "Work 2", ...
    Path uniqueFolderURL(std::string_view name, const Path& parent) const;

    // The cleaned file name without extension: the ten characters / \ : * ? "
    // < > | and NUL become "-", control and format characters go, white space
    // and leading dots are trimmed (".x" would be hidden from every listing),
    // an empty result is "Document", and the rest is cut to 120 user-perceived
    // characters and to 200 bytes of UTF-8 at a character boundary, so the
    // name with a number and an extension stays below the system's 255 bytes.
    static std::string sanitizedFileName(std::string_view name);

    // Creates the folder with all missing parents, owner only, when nothing is
    // at the path; does nothing otherwise (also when a file is in the way).
    // Returns `folder`.
    static Path ensureDirectory(const Path& folder);
    // The workspace, made to exist, readable by its owner only.
    Path preparedWorkspace() const;
    // A new, empty folder of the workspace that no other caller is given
    // ("<prefix>-" and six random characters, owner only), for working files
    // that must live as long as their owner and not one moment less: the
    // owner removes it when it lets them go, and nothing else removes it
    // while the app runs. Throws the file system's error.
    Path makeWorkFolder(std::string_view prefix) const;

    // Moves the file at `source` into place at `destination`: replaces what is
    // there in one step, or creates the destination's folder and moves. The
    // source is consumed; the destination gets complete protection.
    static void replaceItem(const Path& destination, const Path& source);

    // Best effort: a failure is ignored.
    static void setFileProtection(FileProtection protection, const Path& location) noexcept;
    // Complete protection for the documents folder and everything in it.
    // Links are left alone: changing a link's mode would change its target,
    // wherever that is. Best effort.
    void protectContents() const;

    // The location's path below the documents folder, "/" between the parts:
    // "" for the folder itself, "Work/Scan.pdf" one level down. Nothing when
    // the location is not inside it. Compares whole components after
    // resolving "." and "..", so a sibling "Documents2" is not inside.
    std::optional<std::string> relativePath(const Path& location) const;

    // The location of a relative path that came from anywhere (a record, a
    // deep link, a sidecar, an upload): "" is the documents folder itself.
    // Refuses, with StorageError::outsideLibrary, an absolute path, an empty,
    // "." or ".." component, a NUL byte, and any existing component that is a
    // symbolic link, so the result never lies outside the documents folder.
    Path resolve(std::string_view relativePath) const;

    static std::int64_t fileSize(const Path& location) noexcept;  // 0 when unknown
    static bool fileExists(const Path& location) noexcept;         // file, folder or link
    // Bytes of all regular files below the folder (hidden ones included); 0
    // when the folder cannot be read.
    static std::int64_t directorySize(const Path& folder) noexcept;
    std::int64_t libraryByteCount() const noexcept;
    // Bytes still free for the user on the documents' volume.
    std::optional<std::int64_t> availableCapacity() const noexcept;
    // Removes the whole workspace; a missing workspace is fine.
    void clearWorkspace() const;

private:
    Roots m_roots;
};

}  // namespace quillo::storage
