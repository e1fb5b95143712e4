#pragma once

#include <qpdf/InputSource.hh>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillo::pdfdoc {

// A file as qpdf reads it, through one block of our own filled with pread:
// a seek only moves an offset. qpdf's own file source asks the system at
// every seek, and its tokenizer seeks for every 128 bytes it reads, so
// opening and copying pages spent more time in lseek than in parsing. Reads
// of a block or more go straight into the caller's buffer. The block is
// small on purpose: a merge keeps every input open until it is written.
class FileSource final : public InputSource {
public:
    // Absent when the file cannot be opened for reading.
    static std::shared_ptr<FileSource> open(const std::filesystem::path& file);

    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Whether a PDF header lies in the first kilobyte, where readers accept
    // it; leaves the source at its start.
    bool startsLikePDF();

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return m_name; }
    qpdf_offset_t tell() override { return m_position; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { m_position = 0; }
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char ch) override;

private:
    FileSource(int descriptor, std::string name);

    // Fills the block with the bytes around m_position; false at the end.
    bool fill();
    // pread until `length` bytes or the end; throws on a read error.
    size_t readAt(char* buffer, size_t length, qpdf_offset_t offset) const;

    int m_descriptor;
    std::string m_name;
    qpdf_offset_t m_position = 0;
    std::vector<char> m_block;
    qpdf_offset_t m_blockStart = 0;
    size_t m_blockLength = 0;
};

}  // namespace quillo::pdfdoc
