// Pictures of pages: what the engine asks of the renderer, kept apart from
// the page operations so that a program that only rearranges pages links
// without it.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/storage/PageRendering.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/RenderLimits.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/PageThumbnail.h"

#include <algorithm>
#include <cmath>

namespace quillo::pdf {

namespace {

// The thumbnail cache's view of the engine.
class EngineRendering final : public storage::PageRendering {
public:
    // Keeps only a reference. The engine owns this adapter through m_rendering, so the adapter
    // must not be used after the engine is gone.
    explicit EngineRendering(PDFEngine& engine) : m_engine(engine) { }
    concurrency::Task<std::vector<std::uint8_t>> renderPage(std::filesystem::path file, int pageIndex,
                                                            double maxDimension) override
    {
        return m_engine.renderPage(std::move(file), pageIndex, maxDimension);
    }

private:
    PDFEngine& m_engine;
};

}  // namespace

// Makes the adapter on first use. call_once lets several threads ask at the same time and still
// share one instance, which stays the same for later calls.
PDFEngine::operator storage::PageRendering&()
{
    std::call_once(m_renderingMade, [this] { m_rendering = std::make_unique<EngineRendering>(*this); });
    return *m_rendering;
}

// Draws the media box at the pixel size that renderSize() derives from the displayed size, sides
// already swapped for a quarter turn. Absent when there is no usable size or the drawing fails.
std::optional<imaging::Image> PDFEngine::pageImage(const pdfdoc::Page& page, double dpi)
{
    const auto size = renderSize(PDFGeometry::displaySize(page), dpi);
    if (!size)
        return std::nullopt;
    return page.thumbnail(pdfdoc::Box::media, size->width, size->height);
}

std::optional<std::vector<std::uint8_t>> PDFEngine::pngData(const pdfdoc::Page& page, double dpi, imaging::PNGRows rows)
{
    const auto image = pageImage(page, dpi);
    if (!image)
        return std::nullopt;
    return imaging::encodePNG(*image, rows);
}

// Runs on the calling thread, unlike thumbnail(). A missing page and a page that cannot be drawn
// raise different failures.
std::vector<std::uint8_t> PDFEngine::pagePNGData(const std::filesystem::path& file, int pageIndex,
                                                 const std::optional<std::string>& password, double dpi)
{
    const auto document = openDocument(file, password);
    const auto page = document->page(pageIndex);
    if (!page)
        throw PDFEngineFailure::pageIndexOutOfRange(pageIndex, document->pageCount());
    auto png = pngData(*page, dpi);
    if (!png)
        throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
    // Moved out of the optional, so the encoded bytes are not copied.
    return std::move(*png);
}

// The arguments are taken by value because the coroutine may resume on the executor after the
// caller's own variables are gone.
Task<std::vector<std::uint8_t>> PDFEngine::thumbnail(std::filesystem::path file, int pageIndex,
                                                     std::optional<std::string> password, double maxDimension)
{
    co_await concurrency::on(m_executor);
    const auto token = co_await concurrency::currentCancellation();
    // Stays in scope until the coroutine ends, so it covers the whole render below.
    const pdfdoc::RenderCancellation stoppable(token);
    const auto document = openDocument(file, password);
    const auto page = document->page(pageIndex);
    if (!page)
        throw PDFEngineFailure::pageIndexOutOfRange(pageIndex, document->pageCount());
    auto png = thumbnailData(*page, maxDimension);
    token.check();  // a cancelled render is a cancellation, not a page that cannot be drawn
    if (!png)
        throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
    co_return std::move(*png);
}

std::optional<std::vector<std::uint8_t>> PDFEngine::thumbnailData(const pdfdoc::Page& page, double maxDimension)
{
    const auto image = pageThumbnailImage(page, maxDimension);
    if (!image)
        return std::nullopt;
    return imaging::encodePNG(*image);
}

// Scales both sides by one factor, so the shape is kept. The size tests are written as negated
// comparisons because a NaN fails every comparison and is thereby turned away too.
std::optional<imaging::Image> pageThumbnailImage(const pdfdoc::Page& page, double maxDimension)
{
    const graphics::Size shown = PDFGeometry::displaySize(page);
    const double longest = std::max(shown.width, shown.height);
    // A page without area (or a size that is no size) has no thumbnail; never divide by it.
    if (!(shown.width > 0) || !(shown.height > 0) || !(maxDimension > 0) || !std::isfinite(maxDimension))
        return std::nullopt;
    // A page of 600 × 800 with a limit of 200 gets the factor 0.25, so 150 × 200 is asked for
    // before the cap.
    const double s = maxDimension / longest;
    const auto size = PDFEngine::cappedPixelSize(shown.width * s, shown.height * s);
    if (!size)
        return std::nullopt;
    return page.thumbnail(pdfdoc::Box::media, size->width, size->height);
}

// The entry point the EngineRendering adapter calls. It passes no password and hands back
// thumbnail()'s task without being a coroutine itself.
Task<std::vector<std::uint8_t>> PDFEngine::renderPage(std::filesystem::path file, int pageIndex, double maxDimension)
{
    return thumbnail(std::move(file), pageIndex, std::nullopt, maxDimension);
}

}  // namespace quillo::pdf
