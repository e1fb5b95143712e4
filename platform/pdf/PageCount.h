#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillo::pdfdoc {

// The pages of a file as qpdf reads it without a password, damaged files
// repaired as far as qpdf can. A file that does not open has no count, and
// says whether it was only the missing password that kept it shut.
struct PageCount {
    std::optional<std::int64_t> pages;
    bool needsPassword = false;
};

PageCount countPages(const std::filesystem::path& file);

}  // namespace quillo::pdfdoc
