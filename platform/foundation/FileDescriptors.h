#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// A file taken out of its folder but kept open: its bytes stay readable
// while this lives and go with it, so that nothing is left behind however
// the process ends.
class DetachedFile {
public:
    // Opens the file and removes its name; absent (the file left as it
    // was) when it cannot be opened or its name cannot be removed.
    static std::optional<DetachedFile> detach(const std::filesystem::path& file) noexcept;

    DetachedFile(DetachedFile&& other) noexcept;
    DetachedFile& operator=(DetachedFile&& other) noexcept;
    DetachedFile(const DetachedFile&) = delete;
    DetachedFile& operator=(const DetachedFile&) = delete;
    ~DetachedFile();

    // A new file at `to` (none there before) holding the bytes; false, and
    // no file at `to`, when it could not be written whole.
    bool copyTo(const std::filesystem::path& to) const noexcept;

private:
    explicit DetachedFile(int fd) : m_fd(fd) { }
    int m_fd = -1;
};

}  // namespace quillo::foundation::files
