// Blank documents, inserted blank pages and pictures appended as pages.

#include "quillo/pdf/engine/BlankPages.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PaperSize.h"

#include "platform/graphics/Canvas.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"

#include <cmath>

namespace quillo::pdf {

namespace {

// Indexed by the enumerator's numeric value, so the order here must follow the declaration of
// PageRuling: grid is 2 and reads the third name.
constexpr std::string_view kRulingNames[] = {"plain", "lined", "grid", "dotted"};

// 7 mm comes to about 19.84 points and the 5 mm below to about 14.17, the unit page sizes are
// given in.
constexpr double kLineSpacing = 7 * kPointsPerMillimetre;
constexpr double kGridSpacing = 5 * kPointsPerMillimetre;
const graphics::Color kRulingColor{199 / 255.0, 210 / 255.0, 218 / 255.0, 1};
constexpr double kRulingLineWidth = 0.4;

// What a blank page may measure: more than 20 points, and no more than the
// largest page PDF readers accept.
constexpr double kMinimumBlankSide = 20;
constexpr double kMaximumBlankSide = 14400;
constexpr int kMaximumBlankPages = 50;

// A4 in whole points, used by insertBlankPage when there is no neighbouring page to measure or its
// size has no area.
constexpr graphics::Size kFallbackPageSize{595, 842};

}  // namespace

std::string_view rawValue(PageRuling ruling) { return kRulingNames[static_cast<std::size_t>(ruling)]; }

// Compares against rawValue for each listed ruling, so the two directions cannot disagree. The
// match is exact: "Grid" gives nullopt.
std::optional<PageRuling> pageRulingFromRawValue(std::string_view raw)
{
    for (const PageRuling ruling : kAllPageRulings)
        if (rawValue(ruling) == raw)
            return ruling;
    return std::nullopt;
}

void drawRuling(PageRuling ruling, graphics::Canvas& canvas, graphics::Size pageSize)
{
    // Returns before the canvas state is touched, so the switch needs its plain case only for
    // completeness.
    if (ruling == PageRuling::plain)
        return;
    const double w = pageSize.width, h = pageSize.height;
    // Paired with the restore at the end, so the colours and line width set here do not leak into
    // what the caller draws next.
    canvas.save();
    canvas.setStrokeColor(kRulingColor);
    canvas.setFillColor(kRulingColor);
    canvas.setLineWidth(kRulingLineWidth);
    switch (ruling) {
    case PageRuling::plain:
        break;
    case PageRuling::lined: {
        const double d = kLineSpacing;
        // All lines go into one path that is stroked once. The first lies at 3 spacings, about
        // 59.5 points; on a page 842 high the last is at 41 spacings, about 813.5, because y must
        // stay below 842 - 19.84. A page no taller than 4 spacings gets none.
        canvas.beginPath();
        // Positions are reached by adding the spacing, as a ruler would.
        for (double y = 3 * d; y < h - d; y += d) {
            canvas.moveTo({1.6 * d, y});
            canvas.lineTo({w - 1.6 * d, y});
        }
        canvas.strokePath();
        break;
    }
    case PageRuling::grid: {
        const double d = kGridSpacing;
        canvas.beginPath();
        // Starts one spacing in and stops short of the far side, so no line falls on the page's
        // edge.
        for (double y = d; y < h; y += d) {
            canvas.moveTo({0, y});
            canvas.lineTo({w, y});
        }
        for (double x = d; x < w; x += d) {
            canvas.moveTo({x, 0});
            canvas.lineTo({x, h});
        }
        canvas.strokePath();
        break;
    }
    case PageRuling::dotted: {
        const double d = kGridSpacing;
        // Dots sit where the grid's lines would cross. A 595 by 842 page takes 41 across and 59
        // down, 2419 separately filled paths.
        for (double y = d; y < h; y += d)
            for (double x = d; x < w; x += d) {
                canvas.beginPath();
                // The ellipse is given by its bounding box, so stepping back 0.7 centres the
                // 1.4-wide dot on the crossing.
                canvas.addEllipse({x - 0.7, y - 0.7, 1.4, 1.4});
                canvas.fillPath();
            }
        break;
    }
    }
    canvas.restore();
}

Task<std::filesystem::path> PDFEngine::makeBlankDocument(graphics::Size pageSize, int pageCount, PageRuling ruling,
                                                         std::string outputName)
{
    co_await concurrency::on(m_executor);
    // A side of exactly 20 is refused and 14400 is accepted. NaN fails both comparisons and is
    // refused too.
    auto usable = [](double side) { return side > kMinimumBlankSide && side <= kMaximumBlankSide; };
    if (!usable(pageSize.width) || !usable(pageSize.height))
        throw PDFEngineFailure::noInputProvided();
    // An odd page count is corrected, unlike an odd size, which throws: 0 or -3 becomes 1, and 80
    // becomes 50.
    const int n = std::clamp(pageCount, 1, kMaximumBlankPages);
    const auto location = temporaryURL(outputName, "pdf");
    {
        // The block closes the context before stampMetadata works on the finished file.
        graphics::PDFContext context(location, pageSize);
        if (!context.isValid())
            throw PDFEngineFailure(PDFEngineError::writeFailed, location);
        context.setCreator("Quillo");
        for (int i = 0; i < n; ++i) {
            graphics::Canvas& canvas = context.beginPage(pageSize);
            // The white goes down before the ruling, which it would otherwise cover.
            canvas.setFillColor(graphics::Color::white());
            canvas.fillRect({0, 0, pageSize.width, pageSize.height});
            drawRuling(ruling, canvas, pageSize);
        }
        if (!context.finish())
            throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    }
    stampMetadata(location, std::string("Quillo"));
    co_return location;
}

Task<std::filesystem::path> PDFEngine::insertBlankPage(std::filesystem::path file, int index,
                                                       std::optional<std::string> password, std::string outputName)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    const int count = document->pageCount();
    // Sized like the page before the insertion point: the first page when
    // inserting at the front, the last when inserting past the end.
    graphics::Size size = kFallbackPageSize;
    // For 5 pages, index 2 measures page 1, index 0 measures page 0 and index 9 measures page 4.
    // An empty document asks for page 0 and keeps the fallback if there is none.
    if (const auto reference = document->page(std::min(std::max(count - 1, 0), std::max(index - 1, 0))))
        size = PDFGeometry::displaySize(*reference);
    // Written as negated comparisons so that a NaN side also falls back.
    if (!(size.width > 0) || !(size.height > 0))
        size = kFallbackPageSize;
    // Clamped to 0 through count; count itself means after the last page.
    const int at = std::min(count, std::max(index, 0));

    // The document again with the blank page, a page with no content, and
    // the document's information.
    const auto output = pdfdoc::Document::create();
    output->keepInformationOf(*document);
    for (int i = 0; i < count; ++i) {
        // Tested before the page is fetched, so the blank page goes in even if page i cannot be
        // read. Inserting at output's own count appends, which keeps positions right after a
        // skipped page.
        if (i == at)
            output->insertComposedPage(output->pageCount(), size, {});
        if (const auto page = document->page(i))
            output->insertPage(*page, output->pageCount());
    }
    // The loop never reaches i == count, so appending at the end, or to an empty document, happens
    // here.
    if (at >= count)
        output->insertComposedPage(output->pageCount(), size, {});
    if (output->pageCount() == 0)
        throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
    const auto location = temporaryURL(outputName, "pdf");
    write(*output, *document, location, password);
    co_return location;
}

Task<std::filesystem::path> PDFEngine::appendImages(std::vector<std::vector<std::uint8_t>> images,
                                                    std::filesystem::path file, std::optional<std::string>,
                                                    std::string outputName)
{
    co_await concurrency::on(m_executor);
    if (images.empty())
        throw PDFEngineFailure::noInputProvided();
    const auto cancellation = co_await concurrency::currentCancellation();
    std::vector<std::filesystem::path> imageFiles;
    // drawImagePages takes paths, so each picture is first written to a working file. The
    // numbering starts at 1 and follows the order of the input.
    for (std::size_t k = 0; k < images.size(); ++k) {
        imageFiles.push_back(temporaryURL("added-" + std::to_string(k + 1), "img"));
        files::writeBytes(imageFiles.back(), images[k]);
    }
    const auto pagesFile = temporaryURL("added-pages", "pdf");
    int drawn = 0;
    {
        graphics::PDFContext context(pagesFile, {595, 842});
        if (!context.isValid())
            throw PDFEngineFailure(PDFEngineError::writeFailed, pagesFile);
        context.setCreator("Quillo");
        drawImagePages(imageFiles, context, ImageToPDFConfig{PDFPageSizing::fitImage(), 0, 0.85}, drawn, {},
                       cancellation);
        // The outcome is kept and judged last: cancellation is reported first, then pictures that
        // produced no page, and only then a failed write. A cancelled run that drew nothing
        // therefore does not claim an unreadable image.
        const bool finished = context.finish();
        cancellation.check();
        if (drawn == 0)
            throw PDFEngineFailure(PDFEngineError::unreadableImage, imageFiles.front());
        if (!finished)
            throw PDFEngineFailure(PDFEngineError::writeFailed, pagesFile);
    }
    stampMetadata(pagesFile, std::string("Quillo"));
    // The document is merged without a password, so a locked one fails there
    // with documentIsLocked instead of losing its pages.
    co_return mergeNow({file, pagesFile}, outputName, {}, cancellation, true);
}

}  // namespace quillo::pdf
