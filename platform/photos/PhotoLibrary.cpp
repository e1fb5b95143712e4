/*
 * Finds the folder where the app keeps its pictures and moves files into it. The environment is
 * captured as plain values first, and the folder is then worked out from those, from the
 * user-dirs.dirs file or from a fallback under the home. PhotoLibrary holds the resulting folder,
 * along with the home for a shorter display name. Adding files is all or nothing as far as the
 * disk allows: a failure moves the earlier ones back and passes the error on.
 */
#include "platform/photos/PhotoLibrary.h"

#include "platform/foundation/Files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace quillo::photos {

namespace fs = std::filesystem;
namespace files = foundation::files;

namespace {

std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to nothing counts as unset.
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// XDG ignores relative values of its variables.
std::optional<fs::path> absolute(const std::optional<std::string>& value)
{
    if (!value || value->empty() || (*value)[0] != '/')
        return std::nullopt;
    return fs::path(*value);
}

// A user-dirs.dirs file is small; anything past this is not one.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

std::string readSmallFile(const fs::path& file)
{
    // A missing or unreadable file reads zero bytes and so gives an empty text, in which no entry
    // is found. Longer files are cut at the limit.
    std::ifstream in(file, std::ios::binary);
    std::string text;
    text.resize(kMaxUserDirsBytes);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// "name.ext" → "name 2.ext", the number before the last extension.
fs::path numbered(const fs::path& name, int n)
{
    // "a.tar.gz" with 2 becomes "a.tar 2.gz".
    return fs::path(name.stem().string() + " " + std::to_string(n) + name.extension().string());
}

}  // namespace

PicturesEnvironment PicturesEnvironment::current()
{
    return {variable("QUILLO_HOME"), variable("HOME"), variable("XDG_CONFIG_HOME")};
}

std::optional<fs::path> picturesDirFromUserDirs(const std::string& text, const fs::path& home)
{
    return userDirFromUserDirs(text, "XDG_PICTURES_DIR", home);
}

// Reads the text line by line as NAME="value" entries, without running it as a shell would. Blank
// lines, comments, other names and malformed values are skipped, so a broken later entry does not
// undo a good earlier one.
std::optional<fs::path> userDirFromUserDirs(const std::string& text, std::string_view name, const fs::path& home)
{
    const std::string key = std::string(name) + "=";
    std::istringstream lines(text);
    std::optional<fs::path> found;
    for (std::string line; std::getline(lines, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        if (line.compare(start, key.size(), key) != 0)
            continue;
        std::string_view value = std::string_view(line).substr(start + key.size());
        if (value.size() < 2 || value.front() != '"')
            continue;
        std::string unquoted;
        bool closed = false;
        // Starts after the opening quote. A backslash makes the next character literal, so \" does
        // not end the value; whatever follows the closing quote is ignored.
        for (std::size_t i = 1; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                unquoted += value[++i];
            } else if (value[i] == '"') {
                closed = true;
                break;
            } else {
                unquoted += value[i];
            }
        }
        if (!closed)
            continue;
        // The file's own rule: "$HOME/…" or an absolute path, nothing else.
        constexpr std::string_view homePrefix = "$HOME";
        fs::path path;
        // The character after the prefix must be a slash or the end, otherwise "$HOMEWORK/a" would
        // pass as a path in the home.
        if (unquoted.compare(0, homePrefix.size(), homePrefix) == 0
            && (unquoted.size() == homePrefix.size() || unquoted[homePrefix.size()] == '/')) {
            // relative_path drops the leading slash; joining "/Bilder" as it stands would replace
            // the home. With the home /home/u, "$HOME/Bilder" gives /home/u/Bilder.
            path = home / fs::path(unquoted.substr(homePrefix.size())).relative_path();
        } else if (!unquoted.empty() && unquoted[0] == '/') {
            path = unquoted;
        } else {
            continue;
        }
        // "$HOME/" alone means no pictures folder of its own: the home itself.
        found = path.lexically_normal();  // the last entry wins, as for a shell
    }
    return found;
}

fs::path picturesFolder(const PicturesEnvironment& environment)
{
    // An absolute QUILLO_HOME wins outright, and user-dirs.dirs is not consulted.
    if (const auto quilloHome = absolute(environment.quilloHome))
        return *quilloHome / "Pictures";
    return userFolder(environment, "XDG_PICTURES_DIR", "Pictures");
}

fs::path userFolder(const PicturesEnvironment& environment, std::string_view key, std::string_view fallback)
{
    // Unset, empty and relative values are treated alike: the home falls back to the temporary
    // folder, the configuration to .config in that home.
    const fs::path home = absolute(environment.home).value_or(fs::temp_directory_path());
    const fs::path config = absolute(environment.configHome).value_or(home / ".config");
    if (auto folder = userDirFromUserDirs(readSmallFile(config / "user-dirs.dirs"), key, home))
        return *folder;
    return home / fallback;
}

PhotoLibrary::PhotoLibrary(fs::path folder, std::optional<fs::path> home)
    : m_folder(std::move(folder)), m_home(std::move(home))
{
}

PhotoLibrary PhotoLibrary::fromEnvironment()
{
    const auto environment = PicturesEnvironment::current();
    // The home is passed on without the temporary-folder fallback, so without a usable HOME the
    // display name is the full path.
    return PhotoLibrary(picturesFolder(environment) / "Quillo", absolute(environment.home));
}

const PhotoLibrary& PhotoLibrary::shared()
{
    // Built at the first call and kept; later changes to the environment have no effect on it.
    static const PhotoLibrary library = fromEnvironment();
    return library;
}

std::string PhotoLibrary::displayName() const
{
    if (m_home && !m_home->empty()) {
        // Purely textual, without touching the disk. With the home /home/u,
        // /home/u/Pictures/Quillo shows as ~/Pictures/Quillo; a result starting with ".." lies
        // outside the home and is shown in full.
        const fs::path relative = m_folder.lexically_relative(*m_home);
        if (!relative.empty() && *relative.begin() != "..")
            return (fs::path("~") / relative).string();
    }
    return m_folder.string();
}

std::vector<fs::path> PhotoLibrary::add(const std::vector<fs::path>& sources) const
{
    // Holds only completed moves, which is exactly what has to be undone if a later one fails.
    std::vector<std::pair<fs::path, fs::path>> moved;  // from, to
    try {
        files::createFolder(m_folder);
        for (const auto& source : sources) {
            std::string name = source.filename().string();
            // Leading dots go, so that no added file is hidden. For a name made only of dots
            // find_first_not_of returns npos, which erases everything and leads to the "Image"
            // name.
            name.erase(0, name.find_first_not_of('.'));
            if (name.empty() || fs::path(name).stem().empty())
                name = "Image" + source.extension().string();
            fs::path target = m_folder / name;
            // Each try numbers the original name, giving "a 2.jpg", then "a 3.jpg". Files moved
            // earlier in the same call already exist here, so equal names in one batch are kept
            // apart too.
            for (int n = 2; files::exists(target); ++n)
                target = m_folder / numbered(name, n);
            files::move(source, target);
            moved.emplace_back(source, target);
        }
    } catch (...) {
        // Best effort: what cannot go back stays in the folder.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            // Caught one by one, so that a failed return neither stops the others nor replaces the
            // first error, which is rethrown below.
            try {
                files::move(it->second, it->first);
            } catch (const std::exception&) {
            }
        }
        throw;
    }
    std::vector<fs::path> locations;
    locations.reserve(moved.size());
    // The results follow the order of the sources, under the names the files were finally given.
    for (auto& [from, to] : moved)
        locations.push_back(std::move(to));
    return locations;
}

}  // namespace quillo::photos
