#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace quillo::test {

// A small file system of its own (tmpfs) mounted on a fresh temporary
// folder for one test, so that the test can fill it and watch writers meet a
// full disk. Mounting needs root; where the system refuses, mounted() is
// false and refusal() says why, for the test to skip with.
class SmallVolume {
public:
    explicit SmallVolume(std::uint64_t bytes = 16u << 20);
    // Mounted over an existing empty folder of the test's own instead (an
    // app's home, a service's state folder), left in place afterwards.
    SmallVolume(std::uint64_t bytes, const std::filesystem::path& over);
    ~SmallVolume();
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& refusal() const { return m_refusal; }
    const std::filesystem::path& path() const { return m_path; }

    // Grows or shrinks a filler file until at most `bytes` remain free (the
    // file system counts in pages, so a little less may be left).
    void leaveFree(std::uint64_t bytes);
    std::uint64_t freeBytes() const;

private:
    std::filesystem::path m_path;
    bool m_mounted = false;
    bool m_madeFolder = true;
    std::string m_refusal;
};

// The SHA-256 of every regular file below `folder`, by path relative to it:
// what "left as it was" is compared by.
std::map<std::string, std::string> fileDigests(const std::filesystem::path& folder);

}  // namespace quillo::test
