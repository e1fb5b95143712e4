#pragma once

#include "QuilloConvert/extraction/ImageRegions.h"
#include "QuilloConvert/service/OfficeBody.h"
#include "platform/foundation/Zip.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Presentation files (.pptx) made of a document's pages: a slide per page
// at the first page's shape (a page of another shape scaled to fit and
// centred), each text box, table (`a:tbl`, a table without text left out)
// and picture where the page has it, right-to-left paragraphs and tables marked so. A stored ZIP archive of
// fixed parts, so equal pages give equal bytes.
namespace quillo::convert::service::Slides {

// A picture's PNG as the archive takes it in: its size and CRC-32, and
// its bytes handed to the sink in parts (from a spool file, say).
struct MediaPart {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::function<void(const foundation::zip::Sink&)> bytes;
};

// The package handed to `out` front to back; `media` holds the pictures the
// pages name, each read as the archive reaches it. Throws
// foundation::ZipFailure past the archive's limits, before `out` is called.
void presentation(std::span<const OfficePage> pages, std::span<const MediaPart> media,
                  const foundation::zip::Sink& out);
// The same package's bytes, of pictures held in memory.
std::vector<std::uint8_t> presentation(std::span<const OfficePage> pages,
                                       std::span<const ImageRegions::Extracted> media);

}  // namespace quillo::convert::service::Slides
