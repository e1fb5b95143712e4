// Redaction: pages with regions become pictures with the regions hidden.

#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/Redaction.h"

#include "platform/graphics/Canvas.h"
#include "platform/imageproc/RegionFilters.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillo::pdf {

namespace {

// The region's clamped fractions in picture pixels, widened to whole pixels
// so that no part of it is left out.
imageproc::PixelRect pixelRegion(const NormalizedRect& region, int width, int height)
{
    // Clamping first keeps the corners within the picture. At a width of 100, x 0.105 and width
    // 0.2 span 10.5 to 30.5, which widens to 10 to 31, or 21 pixels.
    const NormalizedRect r = region.clamped();
    const int x1 = static_cast<int>(std::floor(r.x * width)), y1 = static_cast<int>(std::floor(r.y * height));
    const int x2 = static_cast<int>(std::ceil((r.x + r.width) * width));
    const int y2 = static_cast<int>(std::ceil((r.y + r.height) * height));
    // A region without extent still covers one pixel. At the far edge that pixel may lie just
    // outside the picture.
    return {x1, y1, std::max(1, x2 - x1), std::max(1, y2 - y1)};
}

// Packs the colour as alpha, red, green, blue from the highest byte down, with alpha always full.
// NaN counts as 0, since clamp would let it through; 0.5 becomes 128.
std::uint32_t opaquePixel(const graphics::Color& c)
{
    auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 255));
    };
    return 0xFF000000u | (channel(c.red) << 16) | (channel(c.green) << 8) | channel(c.blue);
}

// Overwrites the region in the picture itself, so later regions work on what earlier ones left
// behind where they overlap.
void hide(imaging::Image& picture, const imageproc::PixelRect& r, const RedactionStyle& style)
{
    switch (style.kind) {
    case RedactionStyle::Kind::pixelate:
        // The block grid is centred on the region.
        imageproc::pixelate(picture, r, style.effectiveAmount(r.width, r.height), r.x + r.width / 2.0,
                            r.y + r.height / 2.0);
        break;
    case RedactionStyle::Kind::blur:
        imageproc::gaussianBlur(picture, r, style.effectiveAmount(r.width, r.height));
        break;
    case RedactionStyle::Kind::solid: {
        const std::uint32_t fill = opaquePixel(style.effectiveColor());
        // Cut to the picture's bounds, because pixelRegion() can return a pixel beyond the edge.
        const int y2 = std::min(picture.height, r.y + r.height), x2 = std::min(picture.width, r.x + r.width);
        for (int y = std::max(0, r.y); y < y2; ++y)
            for (int x = std::max(0, r.x); x < x2; ++x)
                picture.at(x, y) = fill;
        break;
    }
    }
}

}  // namespace

// The largest of three values wins: a fixed least, the requested amount, and a share of the
// region's shorter side. A large region therefore gets a stronger effect even when little was
// asked for. An amount that is not finite falls back to the least, which is 2 for pixelate and 1
// otherwise.
double RedactionStyle::effectiveAmount(double regionWidth, double regionHeight) const
{
    const double least = kind == Kind::pixelate ? 2.0 : 1.0;
    const double asked = std::isfinite(amount) ? amount : least;
    const double floor = kMinimumShareOfRegion * std::min(regionWidth, regionHeight);
    return std::max({least, asked, std::isfinite(floor) ? floor : least});
}

// Ignores the alpha of the chosen colour, so that a translucent one does not let the content show
// through.
graphics::Color RedactionStyle::effectiveColor() const
{
    graphics::Color opaque = color;
    opaque.alpha = 1;
    return opaque;
}

// Builds a one-page document whose page is a picture of the original with the regions hidden, so
// the original's text and drawing operators are not carried over. Each failed step throws; none
// falls back to the unredacted page.
std::unique_ptr<pdfdoc::Document> PDFEngine::redactedPage(const pdfdoc::Page& page,
                                                         std::span<const NormalizedRect> regions,
                                                         const RedactionStyle& style, double dpi) const
{
    const std::filesystem::path nowhere("/");
    const graphics::Size shown = PDFGeometry::displaySize(page);
    // The resolution asked for is at least 72 dpi, also when NaN is passed.
    const auto size = renderSize(shown, std::max(72.0, std::isnan(dpi) ? 72.0 : dpi));
    if (!size)
        throw PDFEngineFailure(PDFEngineError::writeFailed, nowhere);
    auto picture = page.thumbnail(pdfdoc::Box::media, size->width, size->height);
    if (!picture || picture->isEmpty())
        throw PDFEngineFailure(PDFEngineError::writeFailed, nowhere);
    picture->hasAlpha = false;  // drawn over white
    // Must come after the page is drawn and before the picture is written, since only these pixels
    // reach the new page.
    for (const auto& region : regions)
        hide(*picture, pixelRegion(region, picture->width, picture->height), style);

    // The picture becomes a page of its own file in the private workspace,
    // which is read back into a document made in memory: the file is gone
    // before this returns.
    const auto drawn = temporaryURL("redacted page", "pdf");
    // Declared before the context and the reopened document, so it is destroyed after them, and it
    // also removes the file when a step below throws.
    const files::RemoveOnExit remove{drawn};
    {
        // Lives in a block of its own, so the context is finished and closed before the file is
        // opened for reading.
        graphics::PDFContext context(drawn, shown);
        if (!context.isValid())
            throw PDFEngineFailure(PDFEngineError::writeFailed, nowhere);
        // The picture fills a page of the displayed size, so a page turned by 90 degrees becomes
        // an upright one with its sides swapped.
        context.beginPage(shown).drawImage(*picture, {0, 0, shown.width, shown.height});
        if (!context.finish())
            throw PDFEngineFailure(PDFEngineError::writeFailed, nowhere);
    }
    const auto read = pdfdoc::Document::open(drawn);
    const auto first = read ? read->page(0) : std::nullopt;
    if (!first)
        throw PDFEngineFailure(PDFEngineError::writeFailed, nowhere);
    auto out = pdfdoc::Document::create();
    out->insertPage(*first, 0);
    // The page count shows whether the insertion took effect.
    if (out->pageCount() != 1)
        throw PDFEngineFailure(PDFEngineError::writeFailed, nowhere);
    return out;
}

// Rebuilds the document page by page in the original order: pages with regions are replaced by
// pictures, the others are copied. Regions filed under an index the document does not have are
// never looked up and have no effect.
Task<std::filesystem::path> PDFEngine::redact(std::filesystem::path file, RedactionRegions regions,
                                              RedactionStyle style, double dpi, std::string outputName,
                                              std::optional<std::string> password, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    if (regions.empty())
        throw PDFEngineFailure::emptyPageSelection();
    const int count = document->pageCount();
    const auto output = pdfdoc::Document::create();
    // The redacted pages belong to documents of their own until the output
    // is written.
    std::vector<std::unique_ptr<pdfdoc::Document>> redacted;
    for (int i = 0; i < count; ++i) {
        co_await concurrency::checkCancellation();
        if (const auto page = document->page(i)) {
            const auto found = regions.find(i);
            // A page listed with no regions is copied like an unlisted one.
            if (found != regions.end() && !found->second.empty()) {
                redacted.push_back(redactedPage(*page, found->second, style, dpi));
                // Inserted from the stored document, which must stay alive until writePages()
                // below has run.
                output->insertPage(*redacted.back()->page(0), output->pageCount());
            } else {
                output->insertPage(*page, output->pageCount());
                // Pages may share one resource dictionary; the copy keeps
                // only what it draws, so nothing of a redacted page rides
                // along with it.
                if (auto copied = output->page(output->pageCount() - 1))
                    copied->removeUnusedResources();
            }
        }
        // Stops at 0.95, leaving the last part for the writing. With four pages the first report
        // is 0.2375.
        concurrency::report(progress, double(i + 1) / double(count) * 0.95);
    }
    co_return writePages(*output, *document, file, password, outputName, progress);
}

}  // namespace quillo::pdf
