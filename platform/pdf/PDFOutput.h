#pragma once

// The PDF layer's own output: every PDF it writes goes through here.

#include "platform/foundation/ReplacingWriter.h"

#include <qpdf/Pipeline.hh>

#include <cstdint>
#include <filesystem>
#include <string>

namespace quillo::pdfdoc {

// qpdf's output pipeline over the file manager's ReplacingWriter: the bytes go
// to a new file beside `destination`, every write checked. commit() syncs and
// closes it (the sync left to the caller with Durability::deferred), checks
// that the file on disk is what was written and is whole as a PDF (its size,
// its header, and a last cross-reference section that its "startxref"
// finds) and that qpdf reads it as it stands, without a repair (its
// cross-reference, its trailer with /Root and /Size, its page tree), and only
// then moves it into place and syncs the folder. The check guards against a
// file that did not reach the disk as it was handed over, and against a
// writer that passed a damage of its source on. Anything that fails throws
// and leaves `destination` as it was; so does dropping the output
// uncommitted.
class PDFOutput final : public Pipeline {
public:
    explicit PDFOutput(const std::filesystem::path& destination,
                       foundation::files::Durability durability = foundation::files::Durability::synced);

    void write(unsigned char const* data, size_t length) override;
    void finish() override { }

    void commit();

private:
    foundation::files::ReplacingWriter m_file;
    std::uint64_t m_size = 0;
    std::string m_head;  // the first bytes written
    std::string m_tail;  // the last bytes written
};

}  // namespace quillo::pdfdoc
