#pragma once

// The file a fuzz target hands its input to, made once per process in a
// memory-backed folder where there is one (written, synced and replaced for
// every input, it must not wear a disk).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace quillo::fuzz {

// Removed when the process exits normally (a crash keeps it, beside the
// input libFuzzer saves).
inline const std::filesystem::path& scratchFolder()
{
    struct Folder {
        Folder()
        {
            const std::filesystem::path shm = "/dev/shm";
            std::error_code error;
            const auto base = std::filesystem::is_directory(shm, error) ? shm : std::filesystem::temp_directory_path();
            std::string name = (base / "quillo-fuzz-XXXXXX").string();
            if (mkdtemp(name.data()))
                path = name;
        }
        ~Folder()
        {
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Folder folder;
    return folder.path;
}

// `data` as the file `name` in the scratch folder; empty when it cannot be written.
inline std::filesystem::path writeInput(const char* name, const std::uint8_t* data, std::size_t size)
{
    if (scratchFolder().empty())
        return {};
    const auto file = scratchFolder() / name;
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return {};
    const bool written = std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written)
        return {};
    return file;
}

}  // namespace quillo::fuzz
