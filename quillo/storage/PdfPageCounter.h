#pragma once

#include "quillo/storage/PageCounting.h"

namespace quillo::storage {

// Counts pages with the app's PDF reader.
class PdfPageCounter final : public PageCounting {
public:
    std::optional<std::int64_t> pageCount(const std::filesystem::path& file) override;
};

}  // namespace quillo::storage
