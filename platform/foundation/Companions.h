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

}  // namespace quillo::foundation
