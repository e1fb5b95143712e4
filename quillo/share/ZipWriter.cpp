/*
 * Streams files into a ZIP archive through one fixed buffer. For each readable entry archive()
 * writes a provisional local header and the content, then goes back to fill in the checksum and
 * sizes, and adds a record to a directory kept in memory. That directory and the end record follow
 * the last member. `offset` tracks where the next member starts and must match the bytes written,
 * since the directory points at those places. Failures inside the loop travel as Fail to one
 * handler, which closes and removes the file before throwing ZipFailure.
 */
#include "quillo/share/ZipWriter.h"

#include "platform/foundation/FileDescriptors.h"
#include "platform/foundation/Unicode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <array>
#include <limits>
#include <map>
#include <set>
#include <span>

namespace quillo::share {

namespace ZipWriter {

namespace {

using foundation::ZipError;
using foundation::ZipFailure;
namespace zip = foundation::zip;

// Sizes and offsets are 32-bit fields in which the ZIP format keeps the highest value as the sign
// of a ZIP64 record. The checks therefore use >= and refuse that value too.
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
// The end record holds the member count in 16 bits.
constexpr std::size_t kMaxMembers = 65535;
constexpr std::size_t kChunk = 1 << 20;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) { }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    // Gives the descriptor up and leaves -1, so the destructor does not close it a second time.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

void append(std::string& out, std::span<const std::uint8_t> record)
{
    out.append(reinterpret_cast<const char*>(record.data()), record.size());
}

bool isAscii(const std::string& text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // the test.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string foldedKey(const std::string& name)
{
    return foundation::unicode::fold(name, foundation::unicode::TextOptions::caseInsensitive);
}

// Names taken so far, compared without regard to case, and for each name
// asked for the next number to try, so that many members of one name cost
// one step each.
class UsedNames {
public:
    // "scan.pdf", "Scan.pdf", "scan.pdf" come out as "scan.pdf", "Scan 2.pdf", "scan 3.pdf": the
    // number goes before the extension, and each name keeps its own case.
    std::string unique(const std::string& name)
    {
        const std::string key = foldedKey(name);
        if (!m_used.contains(key)) {
            m_used.insert(key);
            return name;
        }
        const std::size_t dot = name.rfind('.');
        // A dot at the very start or end makes no extension, so "report." becomes "report. 2".
        const bool hasExtension = dot != std::string::npos && dot > 0 && dot + 1 < name.size();
        const std::string base = hasExtension ? name.substr(0, dot) : name;
        const std::string extension = hasExtension ? name.substr(dot + 1) : "";
        // A reference into the map, so the number reached is remembered for the next member of
        // this name.
        std::size_t& n = m_next.try_emplace(key, 2).first->second;
        for (;; ++n) {
            std::string candidate = base + " " + std::to_string(n) + (extension.empty() ? "" : "." + extension);
            std::string candidateKey = foldedKey(candidate);
            // The numbered name may itself be taken, by a member that was really called "scan
            // 2.pdf"; the loop then tries 3.
            if (!m_used.contains(candidateKey)) {
                m_used.insert(std::move(candidateKey));
                ++n;
                return candidate;
            }
        }
    }

private:
    std::set<std::string> m_used;
    std::map<std::string, std::size_t> m_next;
};

struct Fail {
    ZipError code;
};

}  // namespace

std::string sanitizedName(const std::string& name)
{
    std::string cleaned;
    cleaned.reserve(name.size());
    for (char c : name) {
        if (c == '/' || c == '\\')
            cleaned += '-';
        else if (c != '\0')
            cleaned += c;
    }
    // Runs after the slashes are replaced: "../a.pdf" is "..-a.pdf" by now and ends as "-a.pdf".
    const std::size_t first = cleaned.find_first_not_of(". ");
    cleaned = first == std::string::npos ? "" : cleaned.substr(first);
    if (cleaned.empty())
        return "file";
    return foundation::unicode::graphemePrefix(cleaned, 120);
}

std::filesystem::path archive(const std::vector<Entry>& entries, const std::filesystem::path& destination)
{
    std::error_code ignored;
    // Removing first makes open() create a new file, so mode 0600 applies; a file already there
    // would keep its old permissions. An error here is ignored because open() decides whether the
    // path can be written.
    std::filesystem::remove(destination, ignored);
    FileDescriptor out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (out.get() < 0)
        throw ZipFailure(ZipError::cannotCreate);

    try {
        UsedNames used;
        std::string directory;
        std::uint64_t offset = 0;
        std::size_t count = 0;
        std::vector<std::uint8_t> buffer(kChunk);

        for (const Entry& entry : entries) {
            FileDescriptor in(::open(entry.url.c_str(), O_RDONLY | O_CLOEXEC));
            struct stat info {};
            // Directories and other special files are left out like files that do not open, before
            // they use up a name or a place in the count.
            if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            if (count == kMaxMembers)
                throw Fail{ZipError::tooManyEntries};
            const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
            // Only a member whose file opened takes a name.
            const std::string name = used.unique(sanitizedName(entry.name));
            if (name.size() > 0xFFFF)
                throw Fail{ZipError::nameTooLong};
            // Refuses a member known to be too large before any of it is written. Testing `size`
            // alone first also keeps the sum from overflowing.
            if (size >= kMax32 || offset + zip::kLocalHeaderBytes + name.size() + size >= kMax32)
                throw Fail{ZipError::tooLarge};
            const bool utf8Name = !isAscii(name);

            // The header goes first with a zero CRC; the CRC and the sizes
            // read are patched in once the content has streamed through.
            std::string header;
            append(header, zip::localHeader({name.size(), 0, size, utf8Name}));
            header += name;
            if (!foundation::files::writeAll(out.get(), header))
                throw Fail{ZipError::writeFailed};

            std::uint32_t crc = 0;
            std::uint64_t copied = 0;
            while (true) {
                const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                // The member's header is already in the output, so a read error here ends the
                // whole archive instead of skipping the entry.
                if (n < 0)
                    throw Fail{ZipError::writeFailed};
                if (n == 0)
                    break;
                copied += static_cast<std::uint64_t>(n);
                // Checked again on the bytes really read, as the file may have grown since
                // fstat().
                if (copied >= kMax32 || offset + header.size() + copied >= kMax32)
                    throw Fail{ZipError::tooLarge};
                const std::span<const std::uint8_t> part(buffer.data(), static_cast<std::size_t>(n));
                // The running value goes back in, so the chunks give one checksum for the whole
                // member.
                crc = zip::crc32(part, crc);
                if (!foundation::files::writeAll(out.get(), {reinterpret_cast<const char*>(part.data()), part.size()}))
                    throw Fail{ZipError::writeFailed};
            }
            // Uses `copied`, not `size`, so the records describe the content actually written.
            const zip::StoredEntry stored{name.size(), crc, copied, utf8Name};
            const auto patched = zip::localHeader(stored);
            // These 12 bytes are the CRC and the two sizes, four bytes each, side by side in the
            // local header.
            const std::span<const std::uint8_t> patch(patched.data() + zip::kLocalHeaderCrcOffset, 12);
            if (!foundation::files::writeAllAt(out.get(), {reinterpret_cast<const char*>(patch.data()), patch.size()},
                                               offset + zip::kLocalHeaderCrcOffset))
                throw Fail{ZipError::writeFailed};

            // `offset` must still be the start of this member's header here; it moves on only
            // afterwards.
            append(directory, zip::centralHeader(stored, offset));
            directory += name;

            offset += header.size() + copied;
            ++count;
        }

        if (offset + directory.size() + zip::kEndRecordBytes >= kMax32)
            throw Fail{ZipError::tooLarge};
        // The size passed is that of the member records alone, taken before the end record is
        // added. `offset` is now where the directory begins.
        append(directory, zip::endRecord(count, directory.size(), offset));
        if (!foundation::files::writeAll(out.get(), directory))
            throw Fail{ZipError::writeFailed};
        // close() can report a write error that came late, so its result counts. release() has
        // emptied `out`, and the handler below sees that there is nothing left to close.
        if (::close(out.release()) != 0)
            throw Fail{ZipError::writeFailed};
    } catch (const Fail& failure) {
        if (out.get() >= 0)
            ::close(out.release());
        std::filesystem::remove(destination, ignored);
        throw ZipFailure(failure.code);
    }
    return destination;
}

}  // namespace ZipWriter

}  // namespace quillo::share
