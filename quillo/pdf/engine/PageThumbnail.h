#pragma once

#include "platform/imaging/Image.h"

#include <optional>

namespace quillo::pdfdoc {
class Page;
}

namespace quillo::pdf {

// The page upright, its longer side `maxDimension` pixels, decoded: the
// picture PDFEngine::thumbnail() encodes, for a view that shows it without
// a PNG round trip. Absent for a page without area.
std::optional<imaging::Image> pageThumbnailImage(const pdfdoc::Page& page, double maxDimension);

}  // namespace quillo::pdf
