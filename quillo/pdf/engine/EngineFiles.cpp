#include "quillo/pdf/engine/EngineFiles.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace quillo::pdf::files {

std::int64_t sizeOf(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void copy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

void move(const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::rename(from, to); }

void removeIfPresent(const std::filesystem::path& file) noexcept
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void writeBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        const int code = errno ? errno : EIO;
        removeIfPresent(file);
        throw std::filesystem::filesystem_error("cannot write file", file, std::error_code(code, std::generic_category()));
    }
}

}  // namespace quillo::pdf::files
