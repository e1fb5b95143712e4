#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/extraction/ImageRegions.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quillo::convert {

// The pictures cut out of each page, keyed by the page's index, in the order
// they were cut; a page without pictures has no key.
using ImageMap = std::map<std::int64_t, std::vector<ImageRegions::Extracted>>;

namespace ImageRegions {
// One page's pictures as the image map holds them, cut from the page of the
// PDF (see DocxWriter's ImageRegions::extract).
std::vector<Extracted> pictures(const pdfdoc::Page& pdfPage, const ExtractedPage& page);
}  // namespace ImageRegions

// What a layout engine hands the package: the whole "word/document.xml"
// (declaration included) and the pictures it placed, where the picture at
// 1-based position n is "rIdImg<n>" and "word/media/image<n>.png".
struct DocxBody {
    std::string documentXML;
    std::vector<ImageRegions::Extracted> media;
};

}  // namespace quillo::convert
