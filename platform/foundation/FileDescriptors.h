#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Helpers over a raw POSIX descriptor, for code that streams into a file it
// opened itself (an archive, an upload, a log line).
namespace quillo::foundation::files {

// Writes every byte to the descriptor, writing again where a signal or a
// short write stopped one part-way. False, with errno set, on the first write
// that fails (or that writes nothing: EIO).
bool writeAll(int fd, std::string_view bytes) noexcept;

// writeAll at `offset`, leaving the descriptor's own position where it was.
bool writeAllAt(int fd, std::string_view bytes, std::uint64_t offset) noexcept;

// Reads up to `length` bytes from `offset` into `buffer`, reading again
// where a signal or a short read stopped one part-way; fewer only where the
// file ends. Absent, with errno set, on a read that fails.
std::optional<std::size_t> readAt(int fd, char* buffer, std::size_t length, std::uint64_t offset) noexcept;

}  // namespace quillo::foundation::files
