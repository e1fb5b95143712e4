#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace quillo::foundation::files {

// An unnamed file that keeps bytes out of memory until they are copied on
// (into an archive, a PDF being written), so that a writer of many parts
// holds one part at a time whatever their count. It has no name to leave
// behind: the file is gone with its handle, however the process ends.
class SpoolFile {
public:
    // Absent when the folder's file system has no unnamed files (or the
    // folder cannot be written).
    static std::unique_ptr<SpoolFile> in(const std::filesystem::path& folder);

    ~SpoolFile();
    SpoolFile(const SpoolFile&) = delete;
    SpoolFile& operator=(const SpoolFile&) = delete;

    // Where the bytes start; absent, with nothing counted, when they could
    // not all be written (a full disk).
    std::optional<std::uint64_t> append(std::span<const std::uint8_t> bytes);
    std::uint64_t size() const { return m_end; }

    // The `length` bytes from `at` handed to `to` in parts of at most 64 KiB.
    // False when they could not all be read back.
    using Sink = std::function<void(std::span<const std::uint8_t>)>;
    bool copy(std::uint64_t at, std::uint64_t length, const Sink& to) const;

private:
    explicit SpoolFile(int fd) : m_fd(fd) { }
    int m_fd;
    std::uint64_t m_end = 0;
};

}  // namespace quillo::foundation::files
