/*
 * Draws a PDF page in memory and gives the recognition stages its words, grey pixels and media
 * box. Nothing is kept between calls, so asking twice draws or recognises twice. The overloads at
 * the end wrap the PDF page in a temporary RenderedPage and hand it to the overload that does the
 * work; the temporary lives until that call returns.
 */
#include "QuilloConvert/layout/PageImage.h"

#include "QuilloConvert/layout/BilingualPage.h"
#include "QuilloConvert/layout/TableText.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"

#include <cmath>

namespace quillo::convert {

// m_own is declared before m_recognizer in the class, so the recogniser exists by the time the
// reference is bound to it. Swapping the two members would dereference an empty pointer.
RenderedPage::RenderedPage(const pdfdoc::Page& page)
    : m_page(page), m_own(VisionWords::systemRecognizer(VisionWords::kScale)), m_recognizer(*m_own)
{
}

RenderedPage::RenderedPage(const pdfdoc::Page& page, const VisionWords::Recognizer& recognizer)
    : m_page(page), m_recognizer(recognizer)
{
}

RenderedPage::~RenderedPage() = default;

std::optional<std::vector<VisionWords::Word>> RenderedPage::words() const
{
    try {
        return VisionWords::recognize(m_page, VisionWords::kLanguages, VisionWords::kScale, m_recognizer);
    } catch (const std::exception&) {
        // A failure thrown as a standard exception reads as absent words, so callers have one case
        // to test.
        return std::nullopt;
    }
}

std::optional<TableText::PageRaster> RenderedPage::raster() const
{
    return TableText::raster(m_page);
}

Rect RenderedPage::bounds() const
{
    return m_page.bounds(pdfdoc::Box::media).standardized();
}

namespace TableText {

std::optional<PageRaster> raster(const pdfdoc::Page& page, double scale)
{
    const Rect bounds = page.bounds(pdfdoc::Box::media).standardized();
    // Drawn with the bitmap's lower left corner at the media box's: whole
    // pixels at exactly `scale`, the top row where the last whole pixel ends.
    const auto image = VisionWords::render(page, bounds, scale);
    if (!image)
        return std::nullopt;
    PageRaster out;
    out.width = static_cast<std::size_t>(image->width);
    out.height = static_cast<std::size_t>(image->height);
    // Rounds up to a multiple of 4: a width of 893 gives 896 / 4 * 4 = 896 bytes, and 896 stays
    // 896.
    out.bytesPerRow = (out.width + 3) / 4 * 4;  // rows padded to whole words, as an 8-bit image surface keeps them
    out.scale = scale;
    // The padding bytes keep this 0, which would read as black, so a reader must stop at the
    // width.
    out.pixels.assign(out.bytesPerRow * out.height, 0);
    for (int y = 0; y < image->height; ++y) {
        std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(y) * out.bytesPerRow;
        for (int x = 0; x < image->width; ++x) {
            const std::uint32_t p = image->at(x, y);  // opaque: drawn over white
            const double luminance = 0.299 * ((p >> 16) & 255) + 0.587 * ((p >> 8) & 255) + 0.114 * (p & 255);
            // The weights add up to 1, so the result stays within 0 to 255. Rounding keeps white
            // at 255 even if the sum falls a hair short of it, where a plain cast would give 254.
            row[x] = static_cast<std::uint8_t>(std::lround(luminance));
        }
    }
    return out;
}

Refilled refillTables(std::vector<DetectedTable> tables, const ExtractedPage& page, const pdfdoc::Page& pdfPage)
{
    return refillTables(std::move(tables), page, RenderedPage(pdfPage));
}

std::optional<std::vector<BilingualPage::ResolvedLine>> canvasTable(const ExtractedPage& page,
                                                                    const pdfdoc::Page& pdfPage,
                                                                    ProductionQuality quality)
{
    return canvasTable(page, RenderedPage(pdfPage), quality);
}

std::optional<std::vector<BilingualPage::ResolvedLine>> imagePageLines(const ExtractedPage& page,
                                                                       const pdfdoc::Page& pdfPage)
{
    return imagePageLines(page, RenderedPage(pdfPage));
}

}  // namespace TableText

std::optional<BilingualPage::Layout> BilingualPage::layout(const ExtractedPage& page, const pdfdoc::Page& pdfPage)
{
    return layout(page, RenderedPage(pdfPage));
}

}  // namespace quillo::convert
