#pragma once

#include "QuilloConvert/extraction/ImageRegions.h"
#include "QuilloConvert/service/OfficeBody.h"

#include <cstdint>
#include <span>
#include <vector>

// Presentation files (.pptx) made of a document's pages: a slide per page
// at the first page's shape (a page of another shape scaled to fit and
// centred), each text box, table (`a:tbl`, a table without text left out)
// and picture where the page has it, right-to-left paragraphs and tables marked so. A stored ZIP archive of
// fixed parts, so equal pages give equal bytes.
namespace quillo::convert::service::Slides {

// The package's bytes; `media` holds the pictures the pages name. Throws
// foundation::ZipFailure past the archive's limits.
std::vector<std::uint8_t> presentation(std::span<const OfficePage> pages,
                                       std::span<const ImageRegions::Extracted> media);

}  // namespace quillo::convert::service::Slides
