#include "platform/pdf/PDFOutput.h"

#include "platform/pdf/CheckedPDF.h"
#include "platform/pdf/FileSource.h"
#include "platform/pdf/PageTree.h"

#include "platform/foundation/FileDescriptors.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace quillo::pdfdoc {

namespace files = foundation::files;

namespace {

constexpr std::size_t kHead = 16;
constexpr std::size_t kSection = 256;  // what the check reads where "startxref" points
constexpr std::size_t kTail = 1024;  // what the check reads of the end, at least
// The pages one reader of the check reads, at most: qpdf keeps every object
// it has read until it is done with the file, a few kilobytes a page.
constexpr int kPagesPerReader = 20'000;

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The offset "startxref" gives at the end of a PDF: the keyword, the number
// and "%%EOF", nothing but white space after it.
std::optional<std::uint64_t> startXref(std::string_view tail)
{
    const std::size_t keyword = tail.rfind("startxref");
    if (keyword == std::string_view::npos)
        return std::nullopt;
    std::size_t at = keyword + 9;
    while (at < tail.size() && isSpace(tail[at]))
        ++at;
    std::uint64_t offset = 0;
    const auto [end, error] = std::from_chars(tail.data() + at, tail.data() + tail.size(), offset);
    if (error != std::errc() || end == tail.data() + at)
        return std::nullopt;
    at = static_cast<std::size_t>(end - tail.data());
    while (at < tail.size() && isSpace(tail[at]))
        ++at;
    if (tail.substr(at, 5) != "%%EOF")
        return std::nullopt;
    for (at += 5; at < tail.size(); ++at)
        if (!isSpace(tail[at]))
            return std::nullopt;
    return offset;
}

// "xref" (a table) or "N G obj" of a cross-reference stream at the start of
// `text`, which holds the first bytes there.
bool startsCrossReference(std::string_view text)
{
    if (text.starts_with("xref"))
        return true;
    std::size_t at = 0;
    for (int number = 0; number < 2; ++number) {
        const std::size_t digits = at;
        while (at < text.size() && isDigit(text[at]))
            ++at;
        if (at == digits || at >= text.size() || !isSpace(text[at]))
            return false;
        while (at < text.size() && isSpace(text[at]))
            ++at;
    }
    return text.substr(at, 3) == "obj" && text.find("/XRef", at) != std::string_view::npos;
}

// Exactly `length` bytes from `offset`; false where the file is shorter.
bool readAt(int fd, std::string& out, std::size_t length, std::uint64_t offset)
{
    out.assign(length, '\0');
    return files::readAt(fd, out.data(), length, offset) == length;
}

// Whether `file` holds exactly `size` bytes, begins with `head` and ends with
// `tail`, and `tail` ends a PDF whose "startxref" finds a cross-reference
// section inside the file.
bool isWholePDF(const std::filesystem::path& file, std::uint64_t size, const std::string& head, const std::string& tail)
{
    if (!head.starts_with("%PDF-") || tail.size() > size)
        return false;
    const auto offset = startXref(tail);
    if (!offset || *offset >= size)
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    std::string onDisk, section;
    const bool whole = ::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) == size
        && readAt(fd, onDisk, head.size(), 0) && onDisk == head
        && readAt(fd, onDisk, tail.size(), size - tail.size()) && onDisk == tail
        && readAt(fd, section, static_cast<std::size_t>(std::min<std::uint64_t>(kSection, size - *offset)), *offset)
        && startsCrossReference(section);
    ::close(fd);
    return whole;
}

// A reader of the file that repairs nothing; absent when it does not read
// so, or needs a password (`locked`).
std::unique_ptr<QPDF> strictReader(const std::filesystem::path& file, bool& locked)
{
    const auto source = FileSource::open(file);
    if (!source)
        return nullptr;
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->setAttemptRecovery(false);
    try {
        pdf->processInputSource(source);
    } catch (const QPDFExc& error) {
        locked = error.getErrorCode() == qpdf_e_password;
        return nullptr;
    }
    return pdf;
}

// What qpdf --check first asks of a file: that it reads as it stands, its
// cross-reference and trailer (with /Root and /Size) holding without a
// repair, and its page tree with them. A file qpdf could only read by
// reconstructing it is damaged however whole its bytes are. An encrypted
// file is read up to its password, which comes after the structure. A long
// document's pages are read a share at a time, each share by a reader of its
// own, found through the tree's counts, so that the check never holds them
// all at once.
bool readsWithoutRepair(const std::filesystem::path& file)
{
    try {
        bool locked = false;
        auto pdf = strictReader(file, locked);
        if (!pdf)
            return locked;
        QPDFObjectHandle trailer = pdf->getTrailer();
        if (!trailer.getKey("/Root").isDictionary() || !trailer.getKey("/Size").isInteger())
            return false;
        const auto count = countedPages(*pdf);
        if (!count || *count <= kPagesPerReader) {
            pdf->getAllPages();
            return !pdf->anyWarnings();
        }
        for (int first = 0; first < *count; first += kPagesPerReader) {
            if (!pdf && !(pdf = strictReader(file, locked)))
                return false;
            for (int i = first; i < std::min(*count, first + kPagesPerReader); ++i)
                if (!countedPage(*pdf, i))
                    return false;
            if (pdf->anyWarnings())
                return false;
            pdf.reset();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

PDFOutput::PDFOutput(const std::filesystem::path& destination, files::Durability durability)
    : Pipeline("checked output", nullptr), m_file(destination, files::FileProtection::complete, durability)
{
}

void PDFOutput::write(unsigned char const* data, size_t length)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), length);
    m_file.write(bytes);
    m_size += length;
    if (m_head.size() < kHead)
        m_head.append(bytes.substr(0, kHead - m_head.size()));
    // qpdf writes in pieces of a few bytes: the tail is cut back only now
    // and then, holding between one and two of its lengths.
    if (bytes.size() >= kTail) {
        m_tail.assign(bytes.substr(bytes.size() - kTail));
    } else {
        m_tail.append(bytes);
        if (m_tail.size() > 2 * kTail)
            m_tail.erase(0, m_tail.size() - kTail);
    }
}

void PDFOutput::commit()
{
    m_file.commit([&](const std::filesystem::path& written) {
        if (!isWholePDF(written, m_size, m_head, m_tail) || !readsWithoutRepair(written))
            throw files::FileError(files::FileOperation::write, std::make_error_code(std::errc::io_error), written);
    });
}

}  // namespace quillo::pdfdoc

namespace quillo::pdfdoc {

void writeCheckedPDF(const std::filesystem::path& destination, foundation::files::Durability durability,
                     const std::function<void(const ByteSink&)>& produce)
{
    PDFOutput output(destination, durability);
    produce([&](std::string_view bytes) {
        output.write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    });
    output.commit();
}

}  // namespace quillo::pdfdoc
