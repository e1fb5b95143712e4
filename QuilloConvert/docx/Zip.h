#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::convert {

// What a stored archive has no room for: the classic ZIP fields are 16 bits
// for counts and name lengths and 32 bits for sizes and offsets, and this
// writer makes no ZIP64 records.
enum class ZipError {
    tooManyEntries,  // more than 65,535 entries
    nameTooLong,     // a name of 65,536 UTF-8 bytes or more
    tooLarge,        // an entry, an offset or the directory at 4 GiB or more
};

std::string description(ZipError error);

class ZipFailure : public std::runtime_error {
public:
    explicit ZipFailure(ZipError code) : std::runtime_error(description(code)), m_code(code) { }
    ZipError code() const { return m_code; }

private:
    ZipError m_code;
};

// Uncompressed ZIP archives built in memory: every entry stored, dated
// 1980-01-01 00:00, no extra fields, comments or directory entries, so the
// same entries always give the same bytes. Names are written as given,
// without the UTF-8 flag.
namespace Zip {

struct Entry {
    std::string path;  // "/" between folders, no leading "/"
    std::vector<std::uint8_t> data;

    Entry(std::string path, std::vector<std::uint8_t> data) : path(std::move(path)), data(std::move(data)) { }
    // The text's UTF-8 bytes.
    Entry(std::string path, std::string_view text) : path(std::move(path)), data(text.begin(), text.end()) { }
    friend bool operator==(const Entry&, const Entry&) = default;
};

// An entry whose bytes the caller keeps alive while the archive is made.
struct EntryView {
    std::string_view path;
    std::span<const std::uint8_t> data;
};

// The archive of the entries, in their order; names are not checked
// (duplicates and empty names are written as they are). Throws ZipFailure
// when the entries do not fit the format; nothing is made then.
std::vector<std::uint8_t> archive(std::span<const Entry> entries);
std::vector<std::uint8_t> archive(std::span<const EntryView> entries);

// The sizes an archive is checked against before a byte is written.
struct EntrySize {
    std::uint64_t nameBytes = 0;
    std::uint64_t dataBytes = 0;
};
// The first limit the entries break, if any.
std::optional<ZipError> exceededLimit(std::span<const EntrySize> entries);

// CRC-32 as ZIP uses it (reflected 0xEDB88320, initial and final inversion);
// 0 for no bytes.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);
// The byte-wise table behind crc32, built once on first use.
const std::array<std::uint32_t, 256>& crcTable();

}  // namespace Zip

}  // namespace quillo::convert
