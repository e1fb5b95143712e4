#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace quillo::storage {

// Reads how many pages a PDF file has. The DocumentStore calls it on its own
// executor, one file at a time.
class PageCounting {
public:
    virtual ~PageCounting() = default;
    // Nothing when the file does not open as a PDF without a password.
    virtual std::optional<std::int64_t> pageCount(const std::filesystem::path& file) = 0;
    // Whether the file opens as a PDF at all, a password-protected one
    // included: the test a file passes before it enters the library.
    virtual bool opensAsPDF(const std::filesystem::path& file) = 0;
};

}  // namespace quillo::storage
