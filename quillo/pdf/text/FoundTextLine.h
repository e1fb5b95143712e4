#pragma once

#include "platform/foundation/Uuid.h"
#include "quillo/pdf/engine/NormalizedRect.h"

#include <cstdint>
#include <string>

namespace quillo::pdf {

// A line of text found on a page: its box as fractions of the displayed page
// (origin top-left, y down), its font size as a fraction of the page's shorter
// side, its ink and paper colours (0xRRGGBB), and whether it came from the
// PDF's text layer or from recognition. Identified by `id` alone, fresh for
// every line of every call.
struct FoundTextLine {
    foundation::Uuid id;
    std::string string;  // trimmed, never empty
    NormalizedRect rect;
    double relativeSize = 0;
    std::uint32_t colorHex = 0x111111;
    std::uint32_t backgroundHex = 0xFFFFFF;
    bool isVector = false;

    // Red, green and blue of the ink add up to less than 400.
    bool isDarkText() const;
};

}  // namespace quillo::pdf
