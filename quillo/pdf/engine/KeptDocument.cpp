/*
 * Keeps one parsed document open and hands it out again while path and modification date both stay
 * the same. The reference returned by of() holds only until a reopening or forget().
 */
#include "quillo/pdf/engine/KeptDocument.h"

#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/foundation/Files.h"
#include "platform/pdf/Document.h"

namespace quillo::pdf {

KeptDocument::KeptDocument() = default;
KeptDocument::~KeptDocument() = default;

const pdfdoc::Document& KeptDocument::of(const std::filesystem::path& file)
{
    const auto modified = foundation::files::modificationDate(file);
    if (!m_document || m_file != file || m_modified != modified) {
        // Dropped before the opening: if that throws, no document is held and the next call tries
        // again.
        m_document.reset();
        m_document = PDFEngine::openDocument(file, std::nullopt);
        m_file = file;
        m_modified = modified;
    }
    return *m_document;
}

void KeptDocument::forget() { m_document.reset(); }

}  // namespace quillo::pdf
