#pragma once

#include "quillo/pdf/engine/RecognizedText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillo::pdf {

// The recognised lines of one page of a document, in the recogniser's order.
struct RecognizedPage {
    std::int64_t pageIndex = 0;  // 0-based
    std::vector<RecognizedText> blocks;

    // Every line's string, joined with line feeds.
    std::string text() const
    {
        std::string out;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            out += (i ? "\n" : "") + blocks[i].string;
        return out;
    }

    friend bool operator==(const RecognizedPage&, const RecognizedPage&) = default;
};

}  // namespace quillo::pdf
