#pragma once

// Writing a PDF whose bytes come from elsewhere (no qpdf document behind
// them) the way the PDF layer writes its own.

#include "platform/foundation/ReplacingWriter.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace quillo::pdfdoc {

using ByteSink = std::function<void(std::string_view)>;

// Puts the bytes `produce` hands to its sink into a new file at
// `destination` through the layer's checked output (PDFOutput.h): complete
// beside it first, checked to be whole on disk, then moved into place, synced
// unless `durability` defers it. The file manager's FileError when it cannot
// be written or is not whole; whatever `produce` throws passes through. Either
// way `destination` is left as it was.
void writeCheckedPDF(const std::filesystem::path& destination, foundation::files::Durability durability,
                     const std::function<void(const ByteSink&)>& produce);

}  // namespace quillo::pdfdoc
