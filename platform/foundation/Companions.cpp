/*
 * Finds the running program, lists the places where a file shipped with it may lie, and opens or
 * closes modules for the loadModule template. Candidates are not tested for existence; a missing
 * one simply fails to open and the next is tried.
 */
#include "platform/foundation/Companions.h"

#include "platform/foundation/Log.h"

#include <dlfcn.h>

#include <system_error>

namespace quillo::foundation {

namespace fs = std::filesystem;

fs::path runningProgram()
{
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : program;
}

std::vector<fs::path> companionCandidates(const fs::path& program, std::string_view fileName, const fs::path& installed,
                                          const fs::path& built)
{
    std::vector<fs::path> candidates;
    if (program.empty())
        return candidates;
    const fs::path folder = program.parent_path();
    candidates.push_back(folder / fileName);
    // With the program at /opt/q/bin/app and `installed` as lib/q, this gives /opt/q/lib/q/ plus
    // the file name.
    candidates.push_back(folder.parent_path() / installed / fileName);
    for (fs::path above = folder; !above.empty(); above = above.parent_path()) {
        std::error_code error;
        if (fs::is_regular_file(above / "CMakeCache.txt", error)) {
            candidates.push_back(above / built / fileName);
            break;
        }
        // The root's parent is the root itself, so the walk would never end without this stop.
        if (above == above.root_path())
            break;
    }
    return candidates;
}

namespace detail {

OpenedModule openModule(const fs::path& file, const char* entryPoint)
{
    // RTLD_NOW resolves every function at once, so a module with a missing symbol is refused here
    // rather than failing at its first call.
    void* const handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return {};
    void* const entry = ::dlsym(handle, entryPoint);
    if (!entry) {
        ::dlclose(handle);
        return {};
    }
    return {handle, entry};
}

void closeModule(void* handle) { ::dlclose(handle); }

void reportNoModule(const char* entryPoint, const std::vector<fs::path>& candidates)
{
    std::string tried;
    for (const auto& candidate : candidates)
        tried += (tried.empty() ? "" : ", ") + candidate.string();
    Logger("Modules").warning(std::string("no module with the entry point ") + entryPoint + " could be loaded (tried: " +
                              (tried.empty() ? std::string("nothing") : tried) + ")");
}

}  // namespace detail

}  // namespace quillo::foundation
