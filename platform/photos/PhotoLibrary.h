#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::photos {

// Where a user's pictures go, from the environment as it is given: the
// pictures folder of the XDG user folders ("XDG_PICTURES_DIR" in
// `$XDG_CONFIG_HOME/user-dirs.dirs`, else `~/.config/user-dirs.dirs`, read as
// plain text, never through a shell), else `~/Pictures`; with QUILLO_HOME
// set, `$QUILLO_HOME/Pictures`, so a test or a second home keeps its own.
struct PicturesEnvironment {
    std::optional<std::string> quilloHome;
    std::optional<std::string> home;
    std::optional<std::string> configHome;

    static PicturesEnvironment current();
};
std::filesystem::path picturesFolder(const PicturesEnvironment& environment);
// The XDG user folder that `key` (such as "XDG_DOCUMENTS_DIR") names in the
// environment's user-dirs.dirs, else `fallback` in the home; QUILLO_HOME is
// not consulted.
std::filesystem::path userFolder(const PicturesEnvironment& environment, std::string_view key,
                                 std::string_view fallback);

// The value of XDG_PICTURES_DIR in the text of a user-dirs.dirs file: a
// quoted "$HOME/…" or absolute path, with backslash escapes. Nothing for a
// missing, relative or malformed entry (the XDG rule: such entries are
// ignored).
std::optional<std::filesystem::path> picturesDirFromUserDirs(const std::string& text, const std::filesystem::path& home);
// The same for any key of the file ("XDG_DOCUMENTS_DIR").
std::optional<std::filesystem::path> userDirFromUserDirs(const std::string& text, std::string_view key,
                                                         const std::filesystem::path& home);

// The app's folder of pictures, in place of the phone's photo library: a
// "Quillo" folder in the user's pictures folder, made when it is first
// needed. Files are moved in, never copied, so nothing stays behind in the
// workspace. A plain value; use it from any thread.
class PhotoLibrary {
public:
    // `home` only shortens the displayed name.
    explicit PhotoLibrary(std::filesystem::path folder, std::optional<std::filesystem::path> home = std::nullopt);

    // The folder for this user's environment.
    static PhotoLibrary fromEnvironment();
    // The app's, read from the environment once, on first use.
    static const PhotoLibrary& shared();

    const std::filesystem::path& folder() const { return m_folder; }
    // The folder as the user reads it: "~/Pictures/Quillo" under the home
    // folder, else the full path.
    std::string displayName() const;

    // Moves the files in, in order, each under its own file name made safe
    // (no leading dots: a hidden picture would never be seen) and unique
    // (" 2", " 3", … before the extension). Returns where they went. All or
    // nothing: when the folder cannot be made or a move fails, the files
    // already moved go back where they were and the file manager's error
    // (foundation::files::FileError) is thrown.
    std::vector<std::filesystem::path> add(const std::vector<std::filesystem::path>& files) const;

private:
    std::filesystem::path m_folder;
    std::optional<std::filesystem::path> m_home;
};

}  // namespace quillo::photos
