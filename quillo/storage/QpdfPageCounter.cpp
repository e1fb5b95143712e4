#include "quillo/storage/QpdfPageCounter.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>

namespace quillo::storage {

std::optional<std::int64_t> QpdfPageCounter::pageCount(const std::filesystem::path& file)
{
    try {
        QPDF document;
        // A damaged file is still counted; its warnings say nothing a caller could act on.
        document.setSuppressWarnings(true);
        document.processFile(file.c_str());
        return static_cast<std::int64_t>(QPDFPageDocumentHelper(document).getAllPages().size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quillo::storage
