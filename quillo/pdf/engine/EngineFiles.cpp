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

void copy(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // The file manager's copy is synced before it takes its name.
    removeIfPresent(to);
    foundation::files::copy(from, to);
}

void copyUnsynced(const std::filesystem::path& from, const std::filesystem::path& to)
{
    removeIfPresent(to);
    std::filesystem::copy_file(from, to);
    // The owner's alone, as the file manager's copies are.
    std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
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
