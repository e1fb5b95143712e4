#pragma once

#include "quillo/pdf/overlay/OverlayItem.h"

#include <string>

namespace quillo::pdf {

// A document's edit state between sessions: the items of each page, in drawing
// order, and the file name of the untouched copy they lie on (inside the edit
// store's "originals"). A page without items may be missing or empty.
struct DocumentEdit {
    std::string originalName;
    OverlayPages pages;

    friend bool operator==(const DocumentEdit&, const DocumentEdit&) = default;
};

}  // namespace quillo::pdf
