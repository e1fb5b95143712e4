// Compression: a re-save with pictures re-encoded, or an image-only copy.

#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/foundation/FileDescriptors.h"
#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"
#include "quillo/pdf/engine/EngineFiles.h"
#include "quillo/pdf/engine/PDFGeometry.h"

#include <cmath>

namespace quillo::pdf {

namespace {

// Each level's re-save re-encodes pictures as JPEG at its own quality, and
// the stronger ones give no picture more pixels than a screen shows of its
// page unless keeping them costs less quality for the same bytes. The
// strongest goes further where a picture allows: to the smallest encoding,
// at its own size or scaled down, that keeps it within a fifth of a
// decibel of its own quality (a scan's grain and a photo's fine detail
// often cost little to drop; type and edges do not).
struct LevelRow {
    std::string_view raw;
    std::string_view title;
    std::optional<RasterSettings> raster;
    double resaveQuality;
    std::optional<double> lossToleranceDB;
};

constexpr LevelRow kLevels[] = {
    {"light", "Light", std::nullopt, 0.75, std::nullopt},
    {"balanced", "Balanced", RasterSettings{2000, 0.7}, 0.65, std::nullopt},
    {"aggressive", "Strongest", RasterSettings{1400, 0.55}, 0.4, 0.2},
};

const LevelRow& row(CompressionLevel level) { return kLevels[static_cast<std::size_t>(level)]; }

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
    ++m_compressionPasses;
    const auto document = openDocument(file, password);
    const std::int64_t inputSize = files::sizeOf(file);
    concurrency::report(progress, 0.3);

    pdfdoc::WriteOptions options;
    options.images = pdfdoc::ImageRecompression{row(level).resaveQuality, std::nullopt, row(level).lossToleranceDB};
    if (rasterSettings(level))
        options.images->maximumDPI = kScreenDPI;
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

namespace {

// What identifies a file's contents between an estimate and a compress: its
// size and the time it was last written.
struct FileIdentity {
    std::uintmax_t bytes = 0;
    std::filesystem::file_time_type modified;
};

std::optional<FileIdentity> identityOf(const std::filesystem::path& file)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return FileIdentity{bytes, modified};
}

}  // namespace

std::optional<CompressionResult> PDFEngine::takeKeptCompression(const std::filesystem::path& file,
                                                                CompressionLevel level,
                                                                const std::optional<std::string>& password,
                                                                const std::string& outputName)
{
    auto kept = std::exchange(m_keptCompressions, {});
    const auto identity = identityOf(file);
    if (!identity)
        return std::nullopt;
    for (const auto& k : kept) {
        if (k.source != file || k.level != level || k.password != password || k.sourceBytes != identity->bytes
            || k.sourceModified != identity->modified)
            continue;
        const auto location = temporaryURL(outputName, "pdf");
        if (!k.copy->copyTo(location))
            return std::nullopt;
        CompressionResult result = k.result;
        result.url = location;
        return result;
    }
    return std::nullopt;
}

Task<CompressionResult> PDFEngine::compress(std::filesystem::path file, CompressionLevel level, std::string outputName,
                                            std::optional<std::string> password, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    if (auto kept = takeKeptCompression(file, level, password, outputName)) {
        concurrency::report(progress, 1.0);
        co_return std::move(*kept);
    }
    co_return compressNow(file, level, outputName, password, progress, cancellation);
}

Task<std::map<CompressionLevel, std::int64_t>> PDFEngine::estimateCompression(std::filesystem::path file,
                                                                              std::vector<CompressionLevel> levels,
                                                                              std::optional<std::string> password)
{
    co_await concurrency::on(m_executor);
    const auto cancellation = co_await concurrency::currentCancellation();
    m_keptCompressions.clear();
    std::map<CompressionLevel, std::int64_t> sizes;
    const auto identity = identityOf(file);
    std::vector<KeptCompression> kept;
    for (const CompressionLevel level : levels) {
        cancellation.check();
        auto result = compressNow(file, level, "estimate-" + std::string(rawValue(level)), password, {}, cancellation);
        sizes[level] = result.compressedByteCount;
        // The copy leaves the workspace at once; it stays readable while kept.
        auto copy = foundation::files::DetachedFile::detach(result.url);
        files::removeIfPresent(result.url);
        if (identity && copy)
            kept.push_back({file, identity->bytes, identity->modified, password, level, std::move(result),
                            std::make_shared<const foundation::files::DetachedFile>(std::move(*copy))});
    }
    // Only copies of a file that still is what was measured may be handed over.
    const auto after = identityOf(file);
    if (identity && after && after->bytes == identity->bytes && after->modified == identity->modified)
        m_keptCompressions = std::move(kept);
    co_return sizes;
}

}  // namespace quillo::pdf
