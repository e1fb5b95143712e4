#include "platform/foundation/Companions.h"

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
    candidates.push_back(folder.parent_path() / installed / fileName);
    for (fs::path above = folder; !above.empty(); above = above.parent_path()) {
        std::error_code error;
        if (fs::is_regular_file(above / "CMakeCache.txt", error)) {
            candidates.push_back(above / built / fileName);
            break;
        }
        if (above == above.root_path())
            break;
    }
    return candidates;
}

}  // namespace quillo::foundation
