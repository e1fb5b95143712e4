#pragma once

#include "platform/concurrency/Task.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quillo::storage {

// Draws one page of a PDF file as a picture, for the thumbnail cache. The
// PDF engine implements it, rendering on its own executor behind its other
// work.
class PageRendering {
public:
    virtual ~PageRendering() = default;
    // PNG data of the page upright, its longer side `maxDimension` pixels.
    // Throws when the file does not open without a password or has no such
    // page.
    virtual concurrency::Task<std::vector<std::uint8_t>> renderPage(std::filesystem::path file, int pageIndex,
                                                                    double maxDimension) = 0;
};

}  // namespace quillo::storage
