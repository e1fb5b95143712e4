// A long image: the chosen pages stacked into one tall JPEG.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/JPEGFileWriter.h"
#include "quillo/pdf/engine/PDFGeometry.h"

#include <cmath>

namespace quillo::pdf {

namespace {

constexpr double kMaximumPixels = 80'000'000;
// In pixels per point, so 0.25 is 18 pixels per inch: the pixel budget alone never pushes the
// scale below it.
constexpr double kMinimumScale = 0.25;
constexpr double kLongImageMinimumDPI = 36;
// As for every page render: resolutions can come from a browser.
constexpr double kLongImageMaximumDPI = 600;
constexpr double kJPEGQuality = 0.9;

}  // namespace

// Works out the whole picture before anything is drawn: sizes in points first, then one scale for
// all pages, then whole-pixel places from top to bottom. No layout comes back when there is no
// page to measure or the sizes are unusable.
std::optional<PDFEngine::LongImageLayout> PDFEngine::longImageLayout(const pdfdoc::Document& document,
                                                                     const std::set<int>& indexes, double dpi,
                                                                     double spacing)
{
    struct Measured {
        int index;
        graphics::Size size;
    };
    std::vector<Measured> measured;
    // Pages that can't be loaded drop out here, before the gaps are counted, so they leave no
    // empty strip.
    for (const int i : indexes)
        if (const auto page = document.page(i))
            measured.push_back({i, PDFGeometry::displaySize(*page)});
    if (measured.empty())
        return std::nullopt;
    const double gap = std::isfinite(spacing) && spacing > 0 ? spacing : 0;
    double w = 0, h = gap * double(measured.size() - 1);
    for (const auto& m : measured) {
        if (!std::isfinite(m.size.width) || !std::isfinite(m.size.height) || m.size.width < 0 || m.size.height < 0)
            return std::nullopt;
        w = std::max(w, m.size.width);
        h += m.size.height;
    }
    if (!(w > 0) || !(h > 0))
        return std::nullopt;

    // NaN is caught first because std::clamp would hand it through; an infinite value simply ends
    // at 600.
    const double resolution = std::isnan(dpi) ? kLongImageMinimumDPI : std::clamp(dpi, kLongImageMinimumDPI, kLongImageMaximumDPI);
    // Takes the wanted resolution unless the picture would pass the pixel budget. Ten pages of 595
    // × 842 points at 150 per inch: the budget allows about 4.0 pixels per point, 150 / 72 = 2.08
    // is smaller and wins.
    double s = std::max(kMinimumScale, std::min(std::sqrt(kMaximumPixels / (w * h)), resolution / 72));
    // JPEG holds 65,500 pixels a side: a longer stack is scaled down to fit,
    // below the usual floor if it must.
    const double side = imaging::JPEGFileWriter::kMaximumSide;
    // A hundred such pages are 84,200 points tall: the budget would allow 1.26, but 65,500 /
    // 84,200 = 0.778 decides, and the picture becomes 463 × 65,500 pixels.
    s = std::min({s, side / w, side / h});

    LongImageLayout layout;
    layout.scale = s;
    // At least one pixel, since a very narrow stack could round to none.
    auto pixels = [](double v) { return static_cast<int>(std::clamp<long>(std::lround(v), 1, 65'500)); };
    layout.pixelWidth = pixels(w * s);
    layout.pixelHeight = pixels(h * s);
    // Summed in points and rounded only at each placement, so rounding errors don't pile up down
    // the stack.
    double y = 0;
    for (const auto& m : measured) {
        LongImageLayout::Placement placement;
        placement.pageIndex = m.index;
        placement.width = std::min(layout.pixelWidth, static_cast<int>(std::lround(m.size.width * s)));
        placement.height = static_cast<int>(std::lround(m.size.height * s));
        // Narrower pages are centred; the background shows on both sides.
        placement.x = (layout.pixelWidth - placement.width) / 2;
        placement.y = static_cast<int>(std::lround(y * s));
        // Top and height are rounded separately and can together pass the last row by a pixel, so
        // the height is cut at the picture's edge.
        placement.height = std::min(placement.height, layout.pixelHeight - placement.y);
        layout.pages.push_back(placement);
        y += m.size.height + gap;
    }
    return layout;
}

// Draws the rows from top up to, but not including, top + rows of the whole picture; the canvas's
// first row is row top. Everything is painted with the background first, which is what shows in
// gaps, beside narrow pages and where a page fails to render.
void PDFEngine::drawLongImage(const pdfdoc::Document& document, const LongImageLayout& layout,
                              graphics::Canvas& canvas, int top, int rows, const graphics::Color& background)
{
    canvas.save();
    canvas.setFillColor(background);
    canvas.fillRect({0, 0, double(layout.pixelWidth), double(rows)});
    canvas.restore();
    for (const auto& placement : layout.pages) {
        if (placement.y + placement.height <= top || placement.y >= top + rows || placement.width <= 0
            || placement.height <= 0)
            continue;
        const auto page = document.page(placement.pageIndex);
        if (!page)
            continue;
        // Rendered at the page's full placed size and shifted up by top, so a page that only
        // partly reaches into the band lands in the right rows.
        if (const auto picture = page->thumbnail(pdfdoc::Box::media, placement.width, placement.height))
            canvas.drawImage(*picture, {double(placement.x), double(placement.y - top), double(placement.width),
                                        double(placement.height)});
    }
}

Task<std::filesystem::path> PDFEngine::makeLongImage(std::filesystem::path file, PageScope scope, double dpi,
                                                     double spacing, graphics::Color background,
                                                     std::optional<std::string> outputName,
                                                     std::optional<std::string> password, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    const auto layout = longImageLayout(*document, scope.resolved(document->pageCount()), dpi, spacing);
    if (!layout)
        throw PDFEngineFailure::emptyPageSelection();

    const auto location = temporaryURL(outputName ? *outputName : file.stem().string() + " long", "jpg");
    // Written a page's band of rows at a time, so only one page's pixels are
    // in memory however long the picture is.
    imaging::JPEGFileWriter writer(location, layout->pixelWidth, layout->pixelHeight, kJPEGQuality);
    if (!writer.isValid())
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    const std::size_t n = layout->pages.size();
    for (std::size_t k = 0; k < n; ++k) {
        co_await concurrency::checkCancellation();
        // Each band runs from one page's top to the next page's top and so includes the gap below
        // its page; the last runs to the picture's end. Pages of 200 rows with a gap of 20 give
        // the bands 0–220 and 220–420. They must meet exactly, because the writer takes the rows
        // in order.
        const int top = k == 0 ? 0 : layout->pages[k].y;
        const int end = k + 1 < n ? layout->pages[k + 1].y : layout->pixelHeight;
        // Tiny pages can round to the same top; their band has no rows and is passed over.
        if (end > top) {
            graphics::BitmapContext band(layout->pixelWidth, end - top);
            if (!band.isValid())
                throw PDFEngineFailure(PDFEngineError::writeFailed, file);
            drawLongImage(*document, *layout, band.canvas(), top, end - top, background);
            if (!writer.writeRows(band.image()))
                throw PDFEngineFailure(PDFEngineError::writeFailed, file);
        }
        concurrency::report(progress, double(k + 1) / double(n) * 0.9);
    }
    // The file counts as written only once finish succeeds, so the last tenth of the progress
    // waits for it.
    if (!writer.finish())
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    concurrency::report(progress, 1.0);
    co_return location;
}

}  // namespace quillo::pdf
