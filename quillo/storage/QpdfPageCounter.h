#pragma once

#include "quillo/storage/PageCounting.h"

namespace quillo::storage {

// Counts pages with qpdf, opening the file without a password; damaged files
// are repaired as far as qpdf can. A file that needs a password to open
// counts as not opening.
class QpdfPageCounter final : public PageCounting {
public:
    std::optional<std::int64_t> pageCount(const std::filesystem::path& file) override;
    // A file that asks for a password opens: its page tree is read once it is unlocked.
    bool opensAsPDF(const std::filesystem::path& file) override;
    // One opening for both.
    Facts facts(const std::filesystem::path& file) override;
};

}  // namespace quillo::storage
