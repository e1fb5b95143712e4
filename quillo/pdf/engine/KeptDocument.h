#pragma once

#include "platform/foundation/Date.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quillo::pdfdoc {
class Document;
}

namespace quillo::pdf {

// A document kept open between calls, so that drawing a page costs the
// drawing alone, not a parse of the whole file. It is opened again when asked
// for another file or when the file's modification date changed (a save).
// Not thread-safe: it lives on the engine's serial executor.
class KeptDocument {
public:
    KeptDocument();
    ~KeptDocument();

    // The open document of `file`; throws what PDFEngine::openDocument throws.
    const pdfdoc::Document& of(const std::filesystem::path& file);
    // Drops the open document: the next call reads the file afresh.
    void forget();

private:
    std::filesystem::path m_file;
    std::optional<foundation::Date> m_modified;
    std::unique_ptr<pdfdoc::Document> m_document;
};

}  // namespace quillo::pdf
