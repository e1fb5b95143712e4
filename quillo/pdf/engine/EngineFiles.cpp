/*
 * Small file operations on the standard library and the platform's file layer. Asking for a size
 * and removing a file swallow errors, while copying, moving and writing let them through as
 * exceptions.
 */
#include "quillo/pdf/engine/EngineFiles.h"

#include "platform/foundation/Files.h"

#include <string_view>
#include <system_error>

namespace quillo::pdf::files {

std::int64_t sizeOf(const std::filesystem::path& file)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void copy(const std::filesystem::path& from, const std::filesystem::path& to, foundation::files::Durability durability)
{
    // The target goes before the source is read, so the two paths must differ, and a failed copy
    // does not bring the old target back.
    removeIfPresent(to);
    foundation::files::copy(from, to, durability);
}

void move(const std::filesystem::path& from, const std::filesystem::path& to) { std::filesystem::rename(from, to); }

void removeIfPresent(const std::filesystem::path& file) noexcept
{
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void writeBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    foundation::files::writeFileAtomically(
        file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quillo::pdf::files
