#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

namespace quillo::foundation {

// Where a program looks for one of its loadable modules, in order: beside
// its executable, then where an install puts it (lib/quillo next to bin),
// then where the build made it (`builtAt`).
inline std::vector<std::filesystem::path> moduleCandidates(const char* fileName, const char* builtAt)
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(executable.parent_path() / fileName);
        candidates.push_back(executable.parent_path().parent_path() / "lib" / "quillo" / fileName);
    }
    candidates.emplace_back(builtAt);
    return candidates;
}

}  // namespace quillo::foundation
