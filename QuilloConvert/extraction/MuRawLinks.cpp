#include "QuilloConvert/extraction/MuRaw.h"

#include "platform/pdf/Document.h"

namespace quillo::convert::MuRaw {

Page lines(const ExtractedPage& page, const pdfdoc::Page* pdfPage)
{
    std::vector<LinkArea> links;
    if (pdfPage)
        for (const auto& link : pdfPage->links())
            links.push_back({link.bounds, link.uri});
    return lines(page, links);
}

}  // namespace quillo::convert::MuRaw
