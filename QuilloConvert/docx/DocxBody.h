#pragma once

#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "QuilloConvert/extraction/ImageRegions.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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

// Where a layout engine puts the body as it writes it, a page at a time: the
// text of "word/document.xml" in order (declaration first), and the pictures
// it places, where the picture at 1-based position n is "rIdImg<n>" and
// "word/media/image<n>.png".
class BodyOut {
public:
    virtual ~BodyOut() = default;
    virtual void write(std::string_view xml) = 0;
    // Keeps the picture; its position.
    virtual std::int64_t place(const ImageRegions::Extracted& picture) = 0;
};

// A body held whole in memory.
struct DocxBody final : BodyOut {
    DocxBody(std::string documentXML = {}, std::vector<ImageRegions::Extracted> media = {})
        : documentXML(std::move(documentXML)), media(std::move(media))
    {
    }
    void write(std::string_view xml) override { documentXML += xml; }
    std::int64_t place(const ImageRegions::Extracted& picture) override
    {
        media.push_back(picture);
        return static_cast<std::int64_t>(media.size());
    }

    std::string documentXML;
    std::vector<ImageRegions::Extracted> media;
};

}  // namespace quillo::convert
