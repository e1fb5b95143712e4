/*
 * Passes the path straight to pdf::pageCount and returns its answer as is.
 */
#include "quillo/storage/PdfPageCounter.h"

#include "platform/pdf/PageCount.h"

namespace quillo::storage {

std::optional<std::int64_t> PdfPageCounter::pageCount(const std::filesystem::path& file)
{
    return pdf::pageCount(file);
}

}  // namespace quillo::storage
