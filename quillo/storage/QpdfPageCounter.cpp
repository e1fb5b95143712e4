#include "quillo/storage/QpdfPageCounter.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>

namespace quillo::storage {

namespace {

// Throws what qpdf throws for a file it cannot read.
std::int64_t countPages(const std::filesystem::path& file)
{
    QPDF document;
    // A damaged file is still counted; its warnings say nothing a caller could act on.
    document.setSuppressWarnings(true);
    document.processFile(file.c_str());
    return static_cast<std::int64_t>(QPDFPageDocumentHelper(document).getAllPages().size());
}

}  // namespace

std::optional<std::int64_t> QpdfPageCounter::pageCount(const std::filesystem::path& file)
{
    try {
        return countPages(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool QpdfPageCounter::opensAsPDF(const std::filesystem::path& file)
{
    try {
        countPages(file);
        return true;
    } catch (const QPDFExc& error) {
        return error.getErrorCode() == qpdf_e_password;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace quillo::storage
