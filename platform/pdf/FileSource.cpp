#include "platform/pdf/FileSource.h"

#include "platform/foundation/FileDescriptors.h"

#include <qpdf/QUtil.hh>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace quillo::pdfdoc {

namespace {

// The size of the block, and the alignment of its start, so that the small
// steps back the tokenizer takes stay inside it.
constexpr size_t kBlockSize = 4096;

}  // namespace

std::shared_ptr<FileSource> FileSource::open(const std::filesystem::path& file)
{
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    return std::shared_ptr<FileSource>(new FileSource(descriptor, file.string()));
}

FileSource::FileSource(int descriptor, std::string name) : m_descriptor(descriptor), m_name(std::move(name)) { }

FileSource::~FileSource() { ::close(m_descriptor); }

bool FileSource::startsLikePDF()
{
    char head[1024];
    const size_t length = read(head, sizeof head);
    rewind();
    return std::string_view(head, length).find("%PDF-") != std::string_view::npos;
}

void FileSource::seek(qpdf_offset_t offset, int whence)
{
    qpdf_offset_t to = offset;
    if (whence == SEEK_CUR) {
        to += m_position;
    } else if (whence == SEEK_END) {
        struct stat status{};
        if (::fstat(m_descriptor, &status) != 0)
            QUtil::throw_system_error("seek to the end of " + m_name);
        to += status.st_size;
    } else if (whence != SEEK_SET) {
        throw std::logic_error("FileSource::seek: unknown whence");
    }
    if (to < 0)
        throw std::runtime_error(m_name + ": seek before the start of the file");
    m_position = to;
}

size_t FileSource::readAt(char* buffer, size_t length, qpdf_offset_t offset) const
{
    const auto done = foundation::files::readAt(m_descriptor, buffer, length, static_cast<std::uint64_t>(offset));
    if (!done)
        QUtil::throw_system_error("read " + m_name);
    return *done;
}

bool FileSource::fill()
{
    m_block.resize(kBlockSize);
    m_blockStart = m_position - m_position % static_cast<qpdf_offset_t>(kBlockSize);
    m_blockLength = readAt(m_block.data(), kBlockSize, m_blockStart);
    return m_position < m_blockStart + static_cast<qpdf_offset_t>(m_blockLength);
}

size_t FileSource::read(char* buffer, size_t length)
{
    last_offset = m_position;
    size_t done = 0;
    while (done < length) {
        const qpdf_offset_t blockEnd = m_blockStart + static_cast<qpdf_offset_t>(m_blockLength);
        if (m_position >= m_blockStart && m_position < blockEnd) {
            const size_t n = std::min(length - done, static_cast<size_t>(blockEnd - m_position));
            std::memcpy(buffer + done, m_block.data() + (m_position - m_blockStart), n);
            m_position += static_cast<qpdf_offset_t>(n);
            done += n;
        } else if (length - done >= kBlockSize) {
            // Stream data the writer copies: no detour through the block.
            const size_t n = readAt(buffer + done, length - done, m_position);
            m_position += static_cast<qpdf_offset_t>(n);
            done += n;
            break;
        } else if (!fill()) {
            break;
        }
    }
    return done;
}

void FileSource::unreadCh(char)
{
    // The character given back is always the one just read.
    if (m_position > 0)
        --m_position;
}

qpdf_offset_t FileSource::findAndSkipNextEOL()
{
    // As qpdf's own sources do: the offset of the first \r or \n from here,
    // with the source left after the run of line-end characters that starts
    // there; at the end of the file, the end. The search runs in the block
    // itself: qpdf reads every line of a cross-reference table this way,
    // from just behind where the last one ended, and a search through a
    // buffer of its own would read the next block at every line.
    const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
    for (;;) {
        const qpdf_offset_t blockEnd = m_blockStart + static_cast<qpdf_offset_t>(m_blockLength);
        if (m_position < m_blockStart || m_position >= blockEnd) {
            if (!fill())
                return m_position;
            continue;
        }
        const char* start = m_block.data();
        const char* end = start + m_blockLength;
        const char* eol = std::find_if(start + (m_position - m_blockStart), end, isLineEnd);
        if (eol == end) {
            m_position = blockEnd;
            continue;
        }
        const qpdf_offset_t result = m_blockStart + (eol - start);
        m_position = result + 1;
        char c;
        while (read(&c, 1) == 1) {
            if (!isLineEnd(c)) {
                unreadCh(c);
                break;
            }
        }
        return result;
    }
}

}  // namespace quillo::pdfdoc
