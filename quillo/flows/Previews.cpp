/*
 * Renders preview pictures into a bitmap and returns them as PNG bytes. Both coroutines move to
 * the engine's executor first, so opening, drawing and encoding all happen there, and a failed
 * step ends them with no picture. The drawing callback runs on that executor too, so it should
 * carry its own copy of the settings it needs.
 */
#include "quillo/flows/Previews.h"

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/PageScope.h"

#include "platform/imaging/Image.h"

#include <cmath>
#include <exception>

namespace quillo::flows {

namespace {

QByteArray previewBytesOf(const std::vector<std::uint8_t>& data)
{
    // Copies the bytes, so the result does not depend on the encoder's buffer.
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// Half a pixel a point, as a resolution.
constexpr double kLongPreviewDPI = 36;

}  // namespace

std::unique_ptr<pdfdoc::Document> openOrNothing(const std::filesystem::path& file)
{
    try {
        return pdf::PDFEngine::openDocument(file, std::nullopt);
    } catch (const std::exception&) {
        return nullptr;
    }
}

concurrency::Task<std::optional<QByteArray>> stampedFirstPage(pdf::PDFEngine& engine, std::filesystem::path file,
                                                              double dpi, pdf::PageDrawing draw)
{
    co_await concurrency::on(engine.executor());
    const auto document = openOrNothing(file);
    if (!document)
        co_return std::nullopt;
    const auto page = document->page(0);
    if (!page)
        co_return std::nullopt;
    const graphics::Size size = pdf::PDFGeometry::displaySize(*page);
    const auto picture = pdf::PDFEngine::pageImage(*page, dpi);
    // The sizes are divisors below; written this way, the test also turns away NaN.
    if (!picture || !(size.width > 0) || !(size.height > 0))
        co_return std::nullopt;
    graphics::BitmapContext context(picture->width, picture->height);
    if (!context.isValid())
        co_return std::nullopt;
    graphics::Canvas& canvas = context.canvas();
    canvas.drawImage(*picture, {0, 0, double(picture->width), double(picture->height)});
    canvas.save();
    // Lets the callback draw in points on a bitmap measured in pixels. A page 612 points wide with
    // a picture 935 pixels wide is scaled by about 1.53. The picture's real size is used, so
    // rounding in it does not shift the stamp.
    canvas.scale(picture->width / size.width, picture->height / size.height);
    draw(canvas, 0, document->pageCount(), size);
    canvas.restore();
    const auto png = imaging::encodePNG(context.image());
    if (!png)
        co_return std::nullopt;
    co_return previewBytesOf(*png);
}

concurrency::Task<std::optional<QByteArray>> longImagePreview(pdf::PDFEngine& engine, std::filesystem::path file,
                                                              double gap, graphics::Color backing)
{
    co_await concurrency::on(engine.executor());
    const auto document = openOrNothing(file);
    if (!document)
        co_return std::nullopt;
    const auto layout = pdf::PDFEngine::longImageLayout(
        *document, pdf::PageScope::allPages().resolved(document->pageCount()), kLongPreviewDPI, gap);
    if (!layout)
        co_return std::nullopt;
    graphics::BitmapContext context(layout->pixelWidth, layout->pixelHeight);
    if (!context.isValid())
        co_return std::nullopt;
    // The bitmap has the layout's size, and the range from 0 to its full height draws the stack in
    // one pass.
    pdf::PDFEngine::drawLongImage(*document, *layout, context.canvas(), 0, layout->pixelHeight, backing);
    const auto png = imaging::encodePNG(context.image());
    if (!png)
        co_return std::nullopt;
    co_return previewBytesOf(*png);
}

}  // namespace quillo::flows
