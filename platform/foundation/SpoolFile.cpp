/*
 * Appends bytes to an unnamed temporary file and streams ranges of it back through a fixed 64 KiB
 * buffer, both by explicit offset.
 */
#include "platform/foundation/SpoolFile.h"

#include "platform/foundation/FileDescriptors.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace quillo::foundation::files {

std::unique_ptr<SpoolFile> SpoolFile::in(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd < 0 ? nullptr : std::unique_ptr<SpoolFile>(new SpoolFile(fd));
}

SpoolFile::~SpoolFile() { ::close(m_fd); }

std::optional<std::uint64_t> SpoolFile::append(std::span<const std::uint8_t> bytes)
{
    const std::uint64_t at = m_end;
    if (!writeAllAt(m_fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}, at))
        return std::nullopt;
    // Moves only after a full write, so an append after a failed one starts at the same offset
    // again.
    m_end += bytes.size();
    return at;
}

bool SpoolFile::copy(std::uint64_t at, std::uint64_t length, const Sink& to) const
{
    std::array<char, 64 * 1024> buffer;
    while (length > 0) {
        const auto read = readAt(m_fd, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size())), at);
        // Without the zero check a range past the end would loop forever; `to` may already have
        // had earlier parts.
        if (!read || *read == 0)
            return false;
        to({reinterpret_cast<const std::uint8_t*>(buffer.data()), *read});
        at += *read;
        length -= *read;
    }
    return true;
}

}  // namespace quillo::foundation::files
