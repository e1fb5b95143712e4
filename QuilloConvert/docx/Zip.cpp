/*
 * Builds a ZIP archive in memory with its entries stored uncompressed. The sizes are checked
 * against the format's limits before a byte is written; then one pass appends each local header,
 * name and data to the output while collecting the matching central directory records on the side.
 * The directory and the end record follow last, because they need the final offsets and sizes.
 */
#include "QuilloConvert/docx/Zip.h"

namespace quillo::convert {

std::string description(ZipError error)
{
    switch (error) {
    case ZipError::tooManyEntries: return "The archive would hold more than 65,535 entries.";
    case ZipError::nameTooLong: return "An entry's name is too long for the archive.";
    case ZipError::tooLarge: return "The archive would reach 4 GB, more than it can hold.";
    }
    // Reached only by a value outside the named errors.
    return "The archive could not be made.";
}

namespace Zip {

namespace {

// The largest values the 16-bit and 32-bit header fields can hold; the larger ZIP64 fields are not
// written.
constexpr std::uint64_t kMaxEntries = 0xFFFF;
constexpr std::uint64_t kMaxName = 0xFFFF;
constexpr std::uint64_t kMaxSize = 0xFFFFFFFF;  // sizes and offsets stay below 2^32
// Bytes in the fixed part of each record, signature included. They must match what the put calls
// write, for instance 4 + 26 for the local header, or the recorded offsets would miss their
// headers.
constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kEndRecord = 22;
constexpr std::uint16_t kVersion = 20;
// Day 1 in the low five bits, month 1 above them (1 << 5) and year 0, counted from 1980. A fixed
// date lets the same entries give the same bytes.
constexpr std::uint16_t kDate = 0x0021;  // 1980-01-01

// Low byte first, as ZIP requires: 0x4B50 is written as 50 4B. Higher bits are dropped silently,
// so values must have been checked against the limits beforehand.
void put16(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}

void putBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The fields the local and the central header share, from the version
// needed to extract to the extra field's length.
void putEntryFields(std::vector<std::uint8_t>& out, std::uint32_t crc, std::uint64_t size, std::uint64_t nameLength)
{
    put16(out, kVersion);
    put16(out, 0);  // flags: no UTF-8 flag, no data descriptor
    put16(out, 0);  // stored
    put16(out, 0);  // 00:00:00
    put16(out, kDate);
    put32(out, crc);
    put32(out, size);  // compressed
    put32(out, size);
    put16(out, nameLength);
    put16(out, 0);  // extra field
}

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Built on the first call and shared afterwards; the initialisation of a local static is
// thread-safe.
const std::array<std::uint32_t, 256>& crcTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Eight steps, one for each bit of the index, with the polynomial in reflected form
            // because bits are taken lowest first.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// The register starts with every bit set and is inverted at the end, so empty data gives 0.
std::uint32_t crc32(std::span<const std::uint8_t> bytes)
{
    const auto& table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::optional<ZipError> exceededLimit(std::span<const EntrySize> entries)
{
    if (entries.size() > kMaxEntries)
        return ZipError::tooManyEntries;
    // Both sums are 64-bit and offset is checked before each addition, so it cannot wrap around
    // before the limit is noticed.
    std::uint64_t offset = 0, directory = 0;
    for (const EntrySize& e : entries) {
        if (e.nameBytes > kMaxName)
            return ZipError::nameTooLong;
        // The local header's offset, the data's length and the end of the
        // data (where the next header or the directory starts) all need 32 bits.
        if (offset > kMaxSize || e.dataBytes > kMaxSize)
            return ZipError::tooLarge;
        offset += kLocalHeader + e.nameBytes + e.dataBytes;
        directory += kCentralHeader + e.nameBytes;
    }
    // The loop tests only where an entry starts; this catches a last entry whose end, the
    // directory's start, lies past the limit.
    if (offset > kMaxSize || directory > kMaxSize)
        return ZipError::tooLarge;
    return std::nullopt;
}

std::vector<std::uint8_t> archive(std::span<const EntryView> entries)
{
    std::vector<EntrySize> sizes;
    sizes.reserve(entries.size());
    std::size_t total = kEndRecord;
    for (const EntryView& e : entries) {
        sizes.push_back({e.path.size(), e.data.size()});
        // Each name is counted twice, as it is written in both the local header and the directory,
        // which makes the reservation below exact.
        total += kLocalHeader + kCentralHeader + 2 * e.path.size() + e.data.size();
    }
    // Once this passes, counts, lengths and offsets fit their fields, so the narrowing in put16
    // and put32 loses nothing.
    if (const auto error = exceededLimit(sizes))
        throw ZipFailure(*error);

    std::vector<std::uint8_t> out;
    out.reserve(total);
    std::vector<std::uint8_t> directory;
    std::uint64_t offset = 0;
    for (const EntryView& e : entries) {
        const std::uint32_t crc = crc32(e.data);
        const auto name = bytesOf(e.path);
        put32(out, 0x04034B50);
        putEntryFields(out, crc, e.data.size(), name.size());
        putBytes(out, name);
        putBytes(out, e.data);

        put32(directory, 0x02014B50);
        put16(directory, kVersion);  // made by
        putEntryFields(directory, crc, e.data.size(), name.size());
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        // Where this entry's local header begins, so offset may advance only after this record is
        // written. With a first entry of a 1-byte name and 10 bytes of data, the second starts at
        // 30 + 1 + 10 = 41.
        put32(directory, offset);
        putBytes(directory, name);
        offset += kLocalHeader + name.size() + e.data.size();
    }
    putBytes(out, directory);
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    // The entry count goes in twice, for this disk and for the whole archive, which are the same
    // in a single-disk archive.
    put16(out, entries.size());
    put16(out, entries.size());
    put32(out, directory.size());
    // After the loop offset has passed the last entry's data, which is where the directory was
    // appended.
    put32(out, offset);
    put16(out, 0);  // comment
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

}  // namespace Zip

}  // namespace quillo::convert
