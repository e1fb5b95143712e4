#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillo::share {

enum class ZipError {
    cannotCreate,    // the destination could not be created or opened
    writeFailed,     // a write to the destination failed part-way
    memberTooLarge,  // a member of 4 GiB or more, or an archive that would pass 4 GiB
    tooManyMembers,  // more than 65,535 members
};

std::string description(ZipError error);

class ZipFailure : public std::runtime_error {
public:
    explicit ZipFailure(ZipError code) : std::runtime_error(description(code)), m_code(code) { }
    ZipError code() const { return m_code; }

private:
    ZipError m_code;
};

// Writes stored (uncompressed) ZIP archives without ZIP64 records: every
// member is dated 1980-01-01 00:00:00, names are UTF-8 (flagged as such when
// they are not plain ASCII), sanitised and made unique without regard to case.
namespace ZipWriter {

struct Entry {
    std::string name;  // the name it should carry; cleaned and made unique
    std::filesystem::path url;
};

// Writes the archive at `destination`, replacing what is there, streaming one
// member at a time. A member file that cannot be read is left out. Throws
// ZipFailure; on any failure no file is left at the destination.
std::filesystem::path archive(const std::vector<Entry>& entries, const std::filesystem::path& destination);

// Slashes and backslashes become "-", NULs go, leading dots and spaces go,
// "file" when nothing is left, at most 120 user-perceived characters.
std::string sanitizedName(const std::string& name);

}  // namespace ZipWriter

}  // namespace quillo::share
