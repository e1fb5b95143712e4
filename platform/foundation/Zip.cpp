/*
 * Writes ZIP archives whose entries are stored without compression. The streaming archive() checks
 * the limits, then sends each entry's local header, name and data to the sink while it gathers the
 * central directory in memory, and ends with that directory and the end record. The other two
 * overloads feed into it, the last step collecting the bytes in a vector. The running offset ties
 * the parts together, so it must count exactly the bytes sent.
 */
#include "platform/foundation/Zip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace quillo::foundation {

std::string description(ZipError error)
{
    switch (error) {
    case ZipError::tooManyEntries: return "The archive would hold more than 65,535 entries.";
    case ZipError::nameTooLong: return "An entry's name is too long for the archive.";
    case ZipError::tooLarge: return "The archive would reach 4 GB, more than it can hold.";
    case ZipError::cannotCreate: return "The archive could not be created.";
    case ZipError::writeFailed: return "The archive could not be written.";
    }
    // Reached only by a value outside the enumerators. Without a default label, the compiler can
    // warn when a new enumerator has no case.
    return "The archive could not be made.";
}

namespace zip {

namespace {

constexpr std::uint64_t kMaxEntries = 0xFFFF;
constexpr std::uint64_t kMaxName = 0xFFFF;
constexpr std::uint64_t kMaxSize = 0xFFFFFFFF;  // sizes and offsets stay below 2^32
constexpr std::uint16_t kVersion = 20;
// The format packs years since 1980, the month and the day into 7, 4 and 5 bits: 0, 1 and 1 give
// 0x0021. A fixed date lets equal entries give equal bytes.
constexpr std::uint16_t kDate = 0x0021;  // 1980-01-01
constexpr std::uint16_t kUtf8Flag = 1u << 11;

// Little-endian fields written from the front of a record.
class Fields {
public:
    explicit Fields(std::span<std::uint8_t> out) : m_out(out) { }
    void put16(std::uint64_t value)
    {
        m_out[m_at++] = static_cast<std::uint8_t>(value);
        m_out[m_at++] = static_cast<std::uint8_t>(value >> 8);
    }
    void put32(std::uint64_t value)
    {
        // The low half goes first, so 0x12345678 is written as the bytes 78 56 34 12.
        put16(value & 0xFFFF);
        put16((value >> 16) & 0xFFFF);
    }

private:
    std::span<std::uint8_t> m_out;
    std::size_t m_at = 0;
};

// The fields the local and the central header share, from the version
// needed to extract to the extra field's length.
void putEntryFields(Fields& out, const StoredEntry& entry)
{
    // These fields take 26 bytes, in the order the format fixes. With the 4-byte signature a local
    // header comes to 30, so a field added here must be matched in both header sizes.
    out.put16(kVersion);
    out.put16(entry.utf8Name ? kUtf8Flag : 0);  // no data descriptor
    out.put16(0);                               // stored
    out.put16(0);                               // 00:00:00
    out.put16(kDate);
    out.put32(entry.crc);
    out.put32(entry.size);  // compressed
    out.put32(entry.size);
    out.put16(entry.nameBytes);
    out.put16(0);  // extra field
}

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::array<std::uint8_t, kLocalHeaderBytes> localHeader(const StoredEntry& entry)
{
    std::array<std::uint8_t, kLocalHeaderBytes> record{};
    Fields out(record);
    out.put32(0x04034B50);
    putEntryFields(out, entry);
    return record;
}

std::array<std::uint8_t, kCentralHeaderBytes> centralHeader(const StoredEntry& entry, std::uint64_t localHeaderOffset)
{
    std::array<std::uint8_t, kCentralHeaderBytes> record{};
    Fields out(record);
    out.put32(0x02014B50);
    out.put16(kVersion);  // made by
    // The central header repeats the local fields, so both must be built from the same
    // StoredEntry.
    putEntryFields(out, entry);
    out.put16(0);  // comment
    out.put16(0);  // disk
    out.put16(0);  // internal attributes
    out.put32(0);  // external attributes
    out.put32(localHeaderOffset);
    return record;
}

std::array<std::uint8_t, kEndRecordBytes> endRecord(std::uint64_t entries, std::uint64_t directoryBytes,
                                                    std::uint64_t directoryOffset)
{
    std::array<std::uint8_t, kEndRecordBytes> record{};
    Fields out(record);
    out.put32(0x06054B50);
    out.put16(0);  // this disk
    out.put16(0);  // the directory's disk
    // The count is written twice, for this disk and for the whole archive, which are the same with
    // a single disk.
    out.put16(entries);
    out.put16(entries);
    out.put32(directoryBytes);
    out.put32(directoryOffset);
    out.put16(0);  // comment
    return record;
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t running)
{
    // zlib takes at most a uInt at a time.
    uLong crc = running;
    // Passing the last result as `running` continues a checksum across parts. An empty span
    // returns `running` unchanged. The leading :: below picks zlib's function over this one.
    while (!bytes.empty()) {
        const std::size_t part = std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max());
        crc = ::crc32(crc, bytes.data(), static_cast<uInt>(part));
        bytes = bytes.subspan(part);
    }
    return static_cast<std::uint32_t>(crc);
}

// Works from sizes alone, so an archive can be refused before a byte of it is written.
std::optional<ZipError> exceededLimit(std::span<const EntrySize> entries)
{
    if (entries.size() > kMaxEntries)
        return ZipError::tooManyEntries;
    std::uint64_t offset = 0, directory = 0;
    for (const EntrySize& e : entries) {
        if (e.nameBytes > kMaxName)
            return ZipError::nameTooLong;
        // The local header's offset, the data's length and the end of the
        // data (where the next header or the directory starts) all need 32 bits.
        if (offset > kMaxSize || e.dataBytes > kMaxSize)
            return ZipError::tooLarge;
        // Name and data were bounded above, and the offset too, so these 64-bit sums cannot wrap.
        offset += kLocalHeaderBytes + e.nameBytes + e.dataBytes;
        directory += kCentralHeaderBytes + e.nameBytes;
    }
    // Catches what the last entry adds: a 1-byte name with 4294967295 bytes of data passes the
    // loop, but ends at 4294967326.
    if (offset > kMaxSize || directory > kMaxSize)
        return ZipError::tooLarge;
    return std::nullopt;
}

void archive(std::span<const StreamedEntry> entries, const Sink& out)
{
    std::vector<EntrySize> sizes;
    sizes.reserve(entries.size());
    for (const StreamedEntry& e : entries)
        sizes.push_back({e.path.size(), e.size});
    // Must come before the first call to the sink, so that a refused archive leaves no output.
    if (const auto error = exceededLimit(sizes))
        throw ZipFailure(*error);

    std::vector<std::uint8_t> directory;
    std::uint64_t offset = 0;
    for (const StreamedEntry& e : entries) {
        const auto name = bytesOf(e.path);
        const StoredEntry entry{name.size(), e.crc, e.size, false};
        // The header goes out ahead of the data, so the checksum and size have to be known before
        // the data is streamed.
        out(localHeader(entry));
        out(name);
        std::uint64_t given = 0;
        e.bytes([&](std::span<const std::uint8_t> part) {
            given += part.size();
            out(part);
        });
        // A source that gives more or fewer bytes than announced would put the later offsets
        // wrong. By now its bytes have reached the sink, so the caller is left with a partial
        // archive.
        if (given != e.size)
            throw ZipFailure(ZipError::writeFailed);
        // Uses the offset before it is advanced, which is where this entry's local header begins.
        append(directory, centralHeader(entry, offset));
        append(directory, name);
        offset += kLocalHeaderBytes + name.size() + e.size;
    }
    out(directory);
    out(endRecord(entries.size(), directory.size(), offset));
}

std::vector<std::uint8_t> archive(std::span<const EntryView> entries)
{
    std::vector<StreamedEntry> streamed;
    streamed.reserve(entries.size());
    std::size_t total = kEndRecordBytes;
    for (const EntryView& e : entries) {
        // The lambda refers to an element of `entries`, not to a copy; it is run only within this
        // call, while the span is still valid.
        streamed.push_back({e.path, e.data.size(), crc32(e.data), [&e](const Sink& to) { to(e.data); }});
        // Each path counts twice, once after its local header and once in the directory. A 5-byte
        // path with 10 bytes of data makes 30 + 46 + 10 + 10, plus 22 for the end record: 118.
        total += kLocalHeaderBytes + kCentralHeaderBytes + 2 * e.path.size() + e.data.size();
    }
    std::vector<std::uint8_t> out;
    archive(streamed, [&](std::span<const std::uint8_t> bytes) {
        // Waiting for the first bytes means the limits have been checked, so no memory is reserved
        // for an archive that is refused.
        if (out.empty())
            out.reserve(total);  // the entries fit once the first bytes come
        append(out, bytes);
    });
    return out;
}

std::vector<std::uint8_t> archive(std::span<const Entry> entries)
{
    std::vector<EntryView> views;
    views.reserve(entries.size());
    for (const Entry& e : entries)
        views.push_back({e.path, e.data});
    return archive(views);
}

}  // namespace zip

}  // namespace quillo::foundation
