// Compression: a re-save with pictures re-encoded, or an image-only copy.

#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"

#include <cmath>

namespace quillo::pdf {

namespace {

struct LevelRow {
    std::string_view raw;
    std::string_view title;
    std::optional<RasterSettings> raster;
};

constexpr LevelRow kLevels[] = {
    {"light", "Light", std::nullopt},
    {"balanced", "Balanced", RasterSettings{2000, 0.7}},
    {"aggressive", "Strongest", RasterSettings{1400, 0.55}},
};

const LevelRow& row(CompressionLevel level) { return kLevels[static_cast<std::size_t>(level)]; }

// The re-save's picture settings: JPEG for every level, at 0.75 for light
// and at the level's own quality for the stronger ones, which also get no
// more pixels than a screen shows of the page.
constexpr double kResaveJPEGQuality = 0.75;
constexpr double kScreenDPI = 144;

// Page pictures never get more than 4 pixels per point.
constexpr double kMaximumRasterScale = 4;

}  // namespace

std::string_view rawValue(CompressionLevel level) { return row(level).raw; }
std::string_view title(CompressionLevel level) { return row(level).title; }
std::optional<RasterSettings> rasterSettings(CompressionLevel level) { return row(level).raster; }

std::optional<CompressionLevel> compressionLevelFromRawValue(std::string_view raw)
{
    for (const CompressionLevel level : kAllCompressionLevels)
        if (row(level).raw == raw)
            return level;
    return std::nullopt;
}

double CompressionResult::savedFraction() const
{
    if (originalByteCount <= 0)
        return 0;
    const double saved = double(originalByteCount - compressedByteCount) / double(originalByteCount);
    return saved < 0 ? 0 : saved;
}

std::filesystem::path PDFEngine::rasterize(const pdfdoc::Document& document, const std::optional<std::string>& password,
                                           const RasterSettings& settings, const std::string& outputName,
                                           const concurrency::CancellationToken& cancellation)
{
    // Each page's picture is drawn at the page's own displayed size, so the
    // copy's pages measure what the source's did. The picture's JPEG bytes go
    // into the file as they are (no second encoding) and only one page's
    // bitmap is alive at a time.
    const auto location = temporaryURL(outputName, "pdf");
    graphics::PDFContext context(location, {595, 842});
    if (!context.isValid())
        throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    context.setCreator("Quillo");
    int drawn = 0;
    try {
        const int count = document.pageCount();
        for (int i = 0; i < count; ++i) {
            cancellation.check();
            const auto page = document.page(i);
            if (!page)
                continue;
            const graphics::Size shown = PDFGeometry::displaySize(*page);
            if (!(shown.width > 0) || !(shown.height > 0))
                continue;
            const double s = std::min(settings.maxPixelSize / std::max(shown.width, shown.height), kMaximumRasterScale);
            const auto pixels = cappedPixelSize(shown.width * s, shown.height * s);
            if (!pixels)
                continue;
            const auto picture = page->thumbnail(pdfdoc::Box::media, pixels->width, pixels->height);
            if (!picture)
                continue;
            const auto jpeg = imaging::encodeJPEG(*picture, settings.jpegQuality);
            if (!jpeg)
                continue;
            graphics::Canvas& canvas = context.beginPage(shown);
            canvas.drawEncodedImage(*jpeg, {0, 0, shown.width, shown.height});
            ++drawn;
        }
        cancellation.check();
        if (drawn == 0)
            throw PDFEngineFailure(PDFEngineError::documentHasNoPages, location);
    } catch (...) {
        context.finish();
        files::removeIfPresent(location);
        throw;
    }
    if (!context.finish())
        throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    if (document.isEncrypted()) {
        pdfdoc::WriteOptions protection;
        protection.protectionOf = &document;
        const auto drawnCopy = pdfdoc::Document::open(location);
        if (!drawnCopy || !drawnCopy->write(location, protection))
            throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    }
    stampMetadata(location, std::string("Quillo"), password);
    return location;
}

CompressionResult PDFEngine::compressNow(const std::filesystem::path& file, CompressionLevel level,
                                         const std::string& outputName, const std::optional<std::string>& password,
                                         const ProgressHandler& progress,
                                         const concurrency::CancellationToken& cancellation)
{
    concurrency::report(progress, 0.1);
    const auto document = openDocument(file, password);
    const std::int64_t inputSize = files::sizeOf(file);
    concurrency::report(progress, 0.3);

    pdfdoc::WriteOptions options;
    options.images = pdfdoc::ImageRecompression{kResaveJPEGQuality, std::nullopt};
    if (const auto raster = rasterSettings(level)) {
        options.images->jpegQuality = raster->jpegQuality;
        options.images->maximumDPI = kScreenDPI;
    }
    const auto resavedFile = temporaryURL(outputName + " compressing", "pdf");
    write(*document, resavedFile, options, password);
    concurrency::report(progress, 0.8);
    const std::int64_t resaved = files::sizeOf(resavedFile);

    const auto raster = rasterSettings(level);
    if (raster && (resaved < 1 || double(resaved) >= double(inputSize) * 0.95)) {
        std::optional<std::filesystem::path> rasterFile;
        try {
            rasterFile = rasterize(*document, password, *raster, outputName + " rasterising", cancellation);
        } catch (...) {
            // Any failure of the image-only copy, cancellation included, leaves the re-save.
        }
        if (rasterFile) {
            const std::int64_t rasterSize = files::sizeOf(*rasterFile);
            if (rasterSize > 0 && rasterSize < std::min(resaved, inputSize)) {
                files::removeIfPresent(resavedFile);
                const auto location = temporaryURL(outputName, "pdf");
                files::move(*rasterFile, location);
                concurrency::report(progress, 1.0);
                return {location, inputSize, rasterSize, false};
            }
            files::removeIfPresent(*rasterFile);
        }
    }
    if (resaved > 0 && resaved < inputSize) {
        const auto location = temporaryURL(outputName, "pdf");
        files::move(resavedFile, location);
        concurrency::report(progress, 1.0);
        return {location, inputSize, resaved, false};
    }
    files::removeIfPresent(resavedFile);
    const auto location = temporaryURL(outputName, "pdf");
    files::copy(file, location);
    concurrency::report(progress, 1.0);
    return {location, inputSize, inputSize, true};
}

Task<CompressionResult> PDFEngine::compress(std::filesystem::path file, CompressionLevel level, std::string outputName,
                                            std::optional<std::string> password, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    co_return compressNow(file, level, outputName, password, progress, cancellation);
}

Task<std::map<CompressionLevel, std::int64_t>> PDFEngine::estimateCompression(std::filesystem::path file,
                                                                              std::vector<CompressionLevel> levels,
                                                                              std::optional<std::string> password)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    std::map<CompressionLevel, std::int64_t> sizes;
    for (const CompressionLevel level : levels) {
        cancellation.check();
        const auto result = compressNow(file, level, "estimate-" + std::string(rawValue(level)), password, {},
                                        cancellation);
        sizes[level] = result.compressedByteCount;
        files::removeIfPresent(result.url);
    }
    co_return sizes;
}

}  // namespace quillo::pdf
