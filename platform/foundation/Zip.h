#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::foundation {

// What keeps a stored archive from being made: the classic ZIP fields are 16
// bits for counts and name lengths and 32 bits for sizes and offsets, and no
// ZIP64 records are written; and, for an archive written to a file, the file.
enum class ZipError {
    tooManyEntries,  // more than 65,535 entries
    nameTooLong,     // a name of 65,536 UTF-8 bytes or more
    tooLarge,        // an entry, an offset or the directory at 4 GiB or more
    cannotCreate,    // the destination could not be created or opened
    writeFailed,     // a read of an entry or a write to the destination failed part-way
};

std::string description(ZipError error);

class ZipFailure : public std::runtime_error {
public:
    explicit ZipFailure(ZipError code) : std::runtime_error(description(code)), m_code(code) { }
    ZipError code() const { return m_code; }

private:
    ZipError m_code;
};

// Uncompressed ("stored") ZIP archives: every entry dated 1980-01-01 00:00,
// no extra fields, comments or data descriptors, so the same entries always
// give the same bytes. The records are built here; a caller that streams
// entries from files writes them itself, in the order the format asks.
namespace zip {

inline constexpr std::size_t kLocalHeaderBytes = 30;    // before the name
inline constexpr std::size_t kCentralHeaderBytes = 46;  // before the name
inline constexpr std::size_t kEndRecordBytes = 22;
// Where a local header's CRC and its two sizes start, for a writer that
// learns them only once the data has gone out.
inline constexpr std::size_t kLocalHeaderCrcOffset = 14;

// One stored entry's header fields.
struct StoredEntry {
    std::uint64_t nameBytes = 0;  // the name follows the header
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    bool utf8Name = false;  // sets the flag that says the name is UTF-8
};

// The records; sizes and offsets are written as their low 32 bits, so the
// caller checks the limits first.
std::array<std::uint8_t, kLocalHeaderBytes> localHeader(const StoredEntry& entry);
std::array<std::uint8_t, kCentralHeaderBytes> centralHeader(const StoredEntry& entry, std::uint64_t localHeaderOffset);
std::array<std::uint8_t, kEndRecordBytes> endRecord(std::uint64_t entries, std::uint64_t directoryBytes,
                                                    std::uint64_t directoryOffset);

// CRC-32 as ZIP uses it (zlib's); `running` is the CRC of the bytes before,
// 0 at the start, so a stream can be checked a part at a time.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t running = 0);

// The sizes an archive is checked against before a byte is written.
struct EntrySize {
    std::uint64_t nameBytes = 0;
    std::uint64_t dataBytes = 0;
};
// The first limit the entries break, if any.
std::optional<ZipError> exceededLimit(std::span<const EntrySize> entries);

// An archive built in memory. Names are written as given, without the UTF-8
// flag, and not checked (duplicates and empty names are written as they are).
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

// The archive of the entries, in their order. Throws ZipFailure when the
// entries do not fit the format; nothing is made then.
std::vector<std::uint8_t> archive(std::span<const Entry> entries);
std::vector<std::uint8_t> archive(std::span<const EntryView> entries);

// An entry whose bytes are streamed instead of held (a part kept in a spool
// file): its size and CRC are known beforehand, and `bytes` hands the bytes
// to the sink it is given, in parts, `size` of them in all.
using Sink = std::function<void(std::span<const std::uint8_t>)>;
struct StreamedEntry {
    std::string_view path;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::function<void(const Sink&)> bytes;
};

// The archive of the entries, in their order, handed to `out` front to back:
// the bytes archive() makes of entries with the same content. Throws
// ZipFailure before `out` is called when the entries do not fit the format,
// and ZipFailure(writeFailed) when an entry's bytes are not `size` long (the
// archive has then gone out in part).
void archive(std::span<const StreamedEntry> entries, const Sink& out);

}  // namespace zip

}  // namespace quillo::foundation
