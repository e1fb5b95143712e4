/*
 * Mounts a tmpfs of a given size for a test, fills it to a chosen level and undoes the mount at
 * destruction. A refused mount does not throw: it is kept as text, so the caller checks mounted()
 * before relying on the size limit. leaveFree works out the filler's new size from freeBytes,
 * which asks the file system afresh each time. fileDigests stands apart from the volume and hashes
 * a tree through sha256sum.
 */
#include "tests/support/SmallVolume.h"

#include "tests/support/Tools.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace quillo::test {

namespace {

std::filesystem::path freshFolder()
{
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillo-volume-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a mount point");
    return pattern;
}

}  // namespace

SmallVolume::SmallVolume(std::uint64_t bytes) : SmallVolume(bytes, freshFolder())
{
    // The constructor delegated to has set this to false; only a folder made here is removed by
    // the destructor.
    m_madeFolder = true;
}

SmallVolume::SmallVolume(std::uint64_t bytes, const std::filesystem::path& over) : m_path(over), m_madeFolder(false)
{
    std::filesystem::create_directories(m_path);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        m_mounted = true;
    else
        m_refusal = std::string("mounting a small file system was refused: ") + std::strerror(errno);
}

SmallVolume::~SmallVolume()
{
    // Unmounting comes first, since a mount point cannot be removed. MNT_DETACH takes the mount
    // out of the tree even while a file on it is still open.
    if (m_mounted)
        ::umount2(m_path.c_str(), MNT_DETACH);
    if (m_madeFolder)
        ::rmdir(m_path.c_str());
}

std::uint64_t SmallVolume::freeBytes() const
{
    struct statvfs st {};
    if (::statvfs(m_path.c_str(), &st) != 0)
        return 0;
    // f_bavail counts blocks of f_frsize bytes: 4096 blocks of 4096 bytes are 16 MiB.
    return std::uint64_t(st.f_bavail) * st.f_frsize;
}

// Call only with the volume mounted; otherwise the figures, and the filler, belong to the file
// system that holds the folder.
void SmallVolume::leaveFree(std::uint64_t bytes)
{
    const std::filesystem::path filler = m_path / ".filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot make the filler file");
    struct stat st {};
    ::fstat(fd, &st);
    std::uint64_t size = std::uint64_t(st.st_size);
    const std::uint64_t available = freeBytes();
    // Growing rounds up and shrinking rounds down to whole 4096-byte pages, so neither leaves more
    // than asked while the filler can still change. With 40960 available and 10000 wanted, the
    // filler grows by 32768 and 8192 remain; with 4096 available it shrinks by 4096, again leaving
    // 8192. The min keeps the unsigned size from wrapping below zero.
    if (available > bytes)
        size += (available - bytes + 4095) / 4096 * 4096;
    else
        size -= std::min(size, (bytes - available) / 4096 * 4096);
    // A hole would take no room: the filler's pages are allocated.
    ::ftruncate(fd, 0);
    // size is the filler's whole new length, as it was just emptied. posix_fallocate rejects a
    // length of zero, hence the first test.
    if (size > 0 && ::posix_fallocate(fd, 0, off_t(size)) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot fill the volume");
    }
    ::close(fd);
}

std::map<std::string, std::string> fileDigests(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        // is_regular_file follows links, so links are ruled out separately.
        if (!it->is_regular_file(ec) || it->is_symlink(ec))
            continue;
        const auto result = runTool({"sha256sum", it->path().string()});
        // sha256sum prints the digest as 64 hex digits ahead of the file name.
        out[std::filesystem::relative(it->path(), folder).string()] = result.output.substr(0, 64);
    }
    return out;
}

}  // namespace quillo::test
