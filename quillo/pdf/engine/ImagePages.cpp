// Images to PDF and PDF pages to images.

#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"


namespace quillo::pdf {

namespace {

// A PDF point is 1/72 inch, so a pixel at 150 per inch is 72 / 150 = 0.48 points: 1500 pixels make
// 720 points.
constexpr double kPointsPerPixel = 0.48;  // 150 pixels per inch
constexpr double kMinimumSide = 1;
constexpr double kMaximumSide = 14400;
constexpr std::uintmax_t kMaximumImageFileBytes = 256u << 20;

// Reached at the upper end by a side of 30,000 pixels (30,000 × 0.48 = 14,400); longer sides get
// the same page length and the picture is scaled to fit it.
double clampSide(double v) { return std::clamp(v, kMinimumSide, kMaximumSide); }

// The encoded image a page shows: the file's bytes, or a JPEG re-encoding of
// them below full quality. Absent when the file is not a readable image.
struct PageImage {
    std::vector<std::uint8_t> bytes;
    // Taken after the orientation is applied, so that the page gets the shape the viewer sees even
    // where the file stores its pixels turned.
    int width = 0;   // upright pixels
    int height = 0;
};

// Gives the bytes to embed together with their upright size. Nothing comes back for a file that
// can't be read or probed, or that has a side of zero; drawImagePages then leaves that image out
// and goes on.
std::optional<PageImage> loadPageImage(const std::filesystem::path& file, double imageQuality)
{
    auto bytes = imaging::readFile(file, kMaximumImageFileBytes);
    if (!bytes)
        return std::nullopt;
    const auto info = imaging::probe(*bytes);
    if (!info || info->width <= 0 || info->height <= 0)
        return std::nullopt;
    PageImage page{std::move(*bytes), info->uprightWidth(), info->uprightHeight()};
    // At 1 or more the file's own bytes are embedded untouched. The default 0.85 re-encodes, and
    // 0.05 is raised to 0.1 below.
    if (imageQuality < 1) {
        // The decoded picture is upright, so the new JPEG carries no orientation.
        if (const auto decoded = imaging::decode(page.bytes)) {
            // When the encoder gives nothing, the original bytes and their probed size stay
            // together and are used as they are.
            if (auto jpeg = imaging::encodeJPEG(*decoded, std::max(imageQuality, 0.1))) {
                page.bytes = std::move(*jpeg);
                page.width = decoded->width;
                page.height = decoded->height;
            }
        } else {
            return std::nullopt;  // the header promised a picture the data does not hold
        }
    }
    return page;
}

// Turns whatever the write throws into the engine's own failure with the file's path, the kind
// exportImages reports.
void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    try {
        files::writeBytes(file, bytes);
    } catch (const std::exception&) {
        throw PDFEngineFailure(PDFEngineError::writeFailed, file);
    }
}

}  // namespace

// Draws one page for each readable image and counts it in pagesDrawn, which belongs to the caller
// and tells it afterwards whether there is anything to keep.
void PDFEngine::drawImagePages(const std::vector<std::filesystem::path>& images, graphics::PDFContext& context,
                               const ImageToPDFConfig& config, int& pagesDrawn, const ProgressHandler& progress,
                               const concurrency::CancellationToken& cancellation)
{
    const double n = static_cast<double>(images.size());
    for (const auto& file : images) {
        // Stops without throwing; makePDF checks the token itself right after this call, before it
        // looks at the page count, so that a cancel isn't taken for unreadable images.
        if (cancellation.isCancelled())
            return;
        {
            // Only this image's bytes are alive while its page is drawn.
            const auto image = loadPageImage(file, config.imageQuality);
            if (image) {
                graphics::Size pageSize;
                // 1000 × 500 pixels give a page of 480 × 240 points. Each side is limited on its
                // own, so a very long picture may get a page of another shape: 40,000 × 1000
                // pixels give 14,400 × 480, and the fitting below draws it 14,400 × 360, with 60
                // points free above and below.
                if (config.sizing.isFitImage())
                    pageSize = {clampSide(image->width * kPointsPerPixel), clampSide(image->height * kPointsPerPixel)};
                else
                    pageSize = *config.sizing.fixedSize();
                graphics::Canvas& canvas = context.beginPage(pageSize);
                const graphics::Rect pageRect{0, 0, pageSize.width, pageSize.height};
                // Painted first, so that the margins and the strips beside a picture of another
                // shape are white.
                canvas.setFillColor(graphics::Color::white());
                canvas.fillRect(pageRect);
                // The same inset on all four sides: a fraction of 0.05 on a 595.2 × 841.8 page is
                // 29.76 points. A negative fraction counts as none.
                const double inset = std::min(pageSize.width, pageSize.height) * std::max(config.marginFraction, 0.0);
                const graphics::Rect target = pageRect.insetBy(inset, inset);
                graphics::Rect drawn = target;
                if (image->width > 0 && image->height > 0 && target.width > 0 && target.height > 0) {
                    // The smaller ratio lets the whole picture fit without distortion, and it may
                    // enlarge as well as shrink. 1000 × 500 pixels on 612 × 792 points without
                    // margin: min(1.584, 0.612) = 0.612, so 612 × 306, centred.
                    const double scale = std::min(target.height / image->height, target.width / image->width);
                    const double w = image->width * scale, h = image->height * scale;
                    drawn = {target.midX() - w / 2, target.midY() - h / 2, w, h};
                }
                canvas.drawEncodedImage(image->bytes, drawn);
                ++pagesDrawn;
            }
        }
        // Drawing takes the first 0.9 of the progress; makePDF reports 1 once the metadata is
        // stamped.
        concurrency::report(progress, pagesDrawn / n * 0.9);
    }
}

Task<std::filesystem::path> PDFEngine::makePDF(std::vector<std::filesystem::path> images, ImageToPDFConfig config,
                                               std::string outputName, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    if (images.empty())
        throw PDFEngineFailure::noInputProvided();
    // Fetched here because drawImagePages is no coroutine and can't await it.
    const auto cancellation = co_await concurrency::currentCancellation();
    const std::filesystem::path location = temporaryURL(outputName, "pdf");
    int pagesDrawn = 0;
    {
        // Pages stream into the file as they are drawn; anything that stops
        // the operation removes the partial file.
        graphics::PDFContext context(location, {595, 842});
        if (!context.isValid())
            throw PDFEngineFailure(PDFEngineError::writeFailed, location);
        context.setCreator("Quillo");
        bool finished = false;
        try {
            drawImagePages(images, context, config, pagesDrawn, progress, cancellation);
            cancellation.check();
            // Single unreadable images are passed over, but a PDF without pages is a failure,
            // reported under the first image's name.
            if (pagesDrawn < 1)
                throw PDFEngineFailure(PDFEngineError::unreadableImage, images.front());
            // Only kept here and judged after the try block, so the handler below never finishes
            // the context a second time for a failed finish.
            finished = context.finish();
        } catch (...) {
            // The context is finished before its file is removed, and an error from the removal is
            // dropped so that the first failure is the one the caller gets.
            context.finish();
            std::error_code ignored;
            std::filesystem::remove(location, ignored);
            throw;
        }
        if (!finished)
            throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    }
    // Runs after the block has ended and the context is gone, because the stamping works on the
    // finished file.
    stampMetadata(location, std::string("Quillo"));
    concurrency::report(progress, 1.0);
    co_return location;
}

Task<std::vector<std::filesystem::path>> PDFEngine::exportImages(std::filesystem::path file, PageScope scope,
                                                                 double dpi, std::optional<std::string> outputName,
                                                                 std::optional<std::string> password,
                                                                 ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    // A set, so each page is exported once and in ascending order, whatever order the scope was
    // given in.
    const std::set<int> indexes = scope.resolved(document->pageCount());
    if (indexes.empty())
        throw PDFEngineFailure::emptyPageSelection();
    const std::string base = outputName ? *outputName : file.stem().string();
    std::vector<std::filesystem::path> written;
    int k = 0;
    for (const int i : indexes) {
        co_await concurrency::checkCancellation();
        ++k;
        {
            const auto page = document->page(i);
            if (page) {
                // A page that can't be loaded or rendered is left out of the result and the others
                // go on.
                if (const auto png = pngData(*page, dpi)) {
                    // Indexes start at 0 and file names at 1: index 0 of "report" becomes "report
                    // page 1".
                    const auto location = temporaryURL(base + " page " + std::to_string(i + 1), "png");
                    writeFile(location, *png);
                    written.push_back(location);
                }
            }
        }
        // Counts pages visited, not images written, so it reaches 1 even when pages were left out.
        concurrency::report(progress, double(k) / double(indexes.size()));
    }
    if (written.empty())
        throw PDFEngineFailure::emptyPageSelection();
    co_return written;
}

}  // namespace quillo::pdf
