#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace quillo::foundation {

// The file of the running program (/proc/self/exe); empty when it cannot be read.
std::filesystem::path runningProgram();

// Where a program looks for a file that ships with it (a module it loads, a
// program it starts), in order: beside the program; in the install's
// `installed` folder (relative to the prefix, the folder above the program's
// bin); and, for a program run from a build tree, at `built` below that
// tree's top (the nearest folder above the program that holds a
// CMakeCache.txt). No absolute path of the machine that built it is kept, so
// an installed program never looks into a folder someone else could write.
std::vector<std::filesystem::path> companionCandidates(const std::filesystem::path& program, std::string_view fileName,
                                                       const std::filesystem::path& installed,
                                                       const std::filesystem::path& built);

namespace detail {
// A module opened with its entry point found; both null when the file does
// not open or has no such entry point (it is closed again then).
struct OpenedModule {
    void* handle = nullptr;
    void* entry = nullptr;
};
OpenedModule openModule(const std::filesystem::path& file, const char* entryPoint);
void closeModule(void* handle);
// Says on the log that none of `candidates` gave a module's interface.
void reportNoModule(const char* entryPoint, const std::vector<std::filesystem::path>& candidates);
}  // namespace detail

// A module of the program's own, loaded from the first of `candidates` that
// opens and whose entry point `entryPoint` (of type `const Interface*
// (*)(int)`), called with `version`, gives its interface; null when none
// does, which the log says. The module's libraries stay its own: none of them stands in for a
// symbol of the program or of a later library. A module of another version
// is closed again. `loadedFrom`, when given, is set to the file loaded.
template <typename Interface>
const Interface* loadModule(const std::vector<std::filesystem::path>& candidates, const char* entryPoint, int version,
                            std::filesystem::path* loadedFrom = nullptr)
{
    using Entry = const Interface* (*)(int);
    for (const auto& candidate : candidates) {
        const detail::OpenedModule module = detail::openModule(candidate, entryPoint);
        if (!module.entry)
            continue;
        if (const Interface* found = reinterpret_cast<Entry>(module.entry)(version)) {
            if (loadedFrom)
                *loadedFrom = candidate;
            return found;
        }
        detail::closeModule(module.handle);
    }
    detail::reportNoModule(entryPoint, candidates);
    return nullptr;
}

}  // namespace quillo::foundation
