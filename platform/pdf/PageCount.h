#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillo::pdf {

// How many pages the PDF file has, opened without a password; damaged files
// are repaired as far as the reader can. Nothing when the file does not open
// as a PDF (also when it needs a password to open).
std::optional<std::int64_t> pageCount(const std::filesystem::path& file) noexcept;

}  // namespace quillo::pdf
