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

    // Both answers from one opening of the file: whether it opens as a PDF
    // (opensAsPDF) and, when it opens without a password, its pages
    // (pageCount). By default the two questions one after the other.
    struct Facts {
        bool opens = false;
        std::optional<std::int64_t> pageCount;
    };
    virtual Facts facts(const std::filesystem::path& file)
    {
        if (!opensAsPDF(file))
            return {};
        return {true, pageCount(file)};
    }
};

}  // namespace quillo::storage
