#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillo::architecture {

// The source tree the tests read (QUILLO_SOURCE_DIR); empty when unset.
inline std::filesystem::path sourceDir()
{
    const char* source = std::getenv("QUILLO_SOURCE_DIR");
    return source ? std::filesystem::path(source) : std::filesystem::path();
}

// Writes one file of a test's own small tree, with its folders.
inline void write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

}  // namespace quillo::architecture
