#pragma once

#include "platform/foundation/Zip.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillo::share {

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
// foundation::ZipFailure; on any failure no file is left at the destination.
std::filesystem::path archive(const std::vector<Entry>& entries, const std::filesystem::path& destination);

// Slashes and backslashes become "-", NULs go, leading dots and spaces go,
// "file" when nothing is left, at most 120 user-perceived characters.
std::string sanitizedName(const std::string& name);

}  // namespace ZipWriter

}  // namespace quillo::share
