#pragma once

// The PDF layer's own output: every PDF it writes goes through here.

#include "platform/foundation/ReplacingWriter.h"

#include <qpdf/Pipeline.hh>

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace quillo::pdfdoc {

// qpdf's output pipeline over the file manager's ReplacingWriter: the bytes go
// to a new file beside `destination`, every write checked. commit() syncs and
// closes it (the sync left to the caller with Durability::deferred), checks that it opens as a PDF whose page tree reads (with one of
// the passwords it may need) and holds the expected number of pages, and only
// then moves it into place and syncs the folder. Anything that fails throws
// and leaves `destination` as it was; so does dropping the output uncommitted.
class PDFOutput final : public Pipeline {
public:
    explicit PDFOutput(const std::filesystem::path& destination,
                       foundation::files::Durability durability = foundation::files::Durability::synced);

    void write(unsigned char const* data, size_t length) override;
    void finish() override { }

    void commit(std::span<const std::string> passwords, std::optional<int> expectedPages);

private:
    foundation::files::ReplacingWriter m_file;
};

// The number of pages of a PDF file as qpdf reads it (damage repaired as far
// as qpdf can), opened with the first of the passwords that fits (none
// tried first); nothing when it does not open or its page tree cannot be read.
std::optional<int> readablePageCount(const std::filesystem::path& file, std::span<const std::string> passwords = {});

}  // namespace quillo::pdfdoc
