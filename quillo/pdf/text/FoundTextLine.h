#pragma once

#include "platform/foundation/Uuid.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <string>

namespace quillo::pdf {

// A line of text found on a page, from the PDF's text layer or by text
// recognition. Identified by `id` alone: a fresh one for every line found.
struct FoundTextLine {
    foundation::Uuid id = foundation::Uuid::random();
    std::string string;        // trimmed; never empty
    graphics::Rect rect;       // fractions of the page, top-left origin, y down
    double relativeSize = 0;   // estimated font size as a fraction of the page
    std::uint32_t colorHex = 0x111111;       // ink, 0xRRGGBB
    std::uint32_t backgroundHex = 0xFFFFFF;  // paper around the line
    bool isVector = false;     // from the text layer rather than recognised

    // Red, green and blue of the ink add up to less than 400.
    bool isDarkText() const;
};

}  // namespace quillo::pdf
