/*
 * Answers all three questions from pdfdoc::countPages: a file opens when pages were counted or a
 * password is asked for.
 */
#include "quillo/storage/QpdfPageCounter.h"

#include "platform/pdf/PageCount.h"

namespace quillo::storage {

std::optional<std::int64_t> QpdfPageCounter::pageCount(const std::filesystem::path& file)
{
    return pdfdoc::countPages(file).pages;
}

bool QpdfPageCounter::opensAsPDF(const std::filesystem::path& file)
{
    const auto count = pdfdoc::countPages(file);
    return count.pages || count.needsPassword;
}

PageCounting::Facts QpdfPageCounter::facts(const std::filesystem::path& file)
{
    // A single count feeds both fields, where the base class could open the file twice.
    const auto count = pdfdoc::countPages(file);
    return {count.pages || count.needsPassword, count.pages};
}

}  // namespace quillo::storage
