#pragma once

// File helpers the engine's operations share.

#include "platform/foundation/Files.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quillo::pdf::files {

// The file's size in bytes; 0 when it cannot be read.
std::int64_t sizeOf(const std::filesystem::path& file);
// A byte-for-byte copy in place of anything at `to`, synced unless
// `deferred` (a working file that a later step changes and syncs, or hands
// to one that does); the file manager's error passes through.
void copy(const std::filesystem::path& from, const std::filesystem::path& to,
          foundation::files::Durability durability = foundation::files::Durability::synced);
// Moves a workspace file to another workspace location.
void move(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file if it is there; a failure is ignored.
void removeIfPresent(const std::filesystem::path& file) noexcept;
// Writes bytes to a file, completely and synced before it takes its name;
// the file manager's error passes through.
void writeBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// Removes a file when the scope ends, however it ends.
struct RemoveOnExit {
    std::filesystem::path file;
    ~RemoveOnExit() { removeIfPresent(file); }
};

}  // namespace quillo::pdf::files
