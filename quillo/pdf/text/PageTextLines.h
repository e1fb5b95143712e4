#pragma once

#include "platform/concurrency/Task.h"
#include "quillo/pdf/text/FoundTextLine.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillo::pdf {

// Gives the text lines of one page of a PDF file; the page text finder is
// the app's one. Fails with the finder's error when the page cannot be read.
class PageTextLines {
public:
    virtual ~PageTextLines() = default;
    virtual concurrency::Task<std::vector<FoundTextLine>> lines(std::filesystem::path file, std::int64_t pageIndex,
        std::optional<std::string> password) = 0;
};

}  // namespace quillo::pdf
