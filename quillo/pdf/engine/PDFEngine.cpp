#include "quillo/pdf/engine/PDFEngine.h"

#include "platform/concurrency/ParallelFor.h"
#include "platform/foundation/Files.h"
#include "platform/pdf/PageGeometry.h"
#include "quillo/pdf/engine/DocumentPermissions.h"
#include "quillo/pdf/engine/PDFDocumentInfo.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/TextHelpers.h"
#include "quillo/storage/FileStore.h"
#include "quillo/storage/PageRecognizing.h"
#include "quillo/storage/PageRendering.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace quillo::pdf {

namespace {

constexpr double kMinimumDPI = 36;
constexpr double kMaximumDPI = 600;
// About a 600 dpi A3 page; more would only exhaust memory.
constexpr double kMaximumRenderPixels = 60'000'000;
constexpr int kMaximumRenderSide = 20'000;
// Syncs in flight at once when many files are made durable together.
constexpr std::size_t kSyncsAtOnce = 12;

MetadataStamp& metadataStamp()
{
    static MetadataStamp stamp;
    return stamp;
}

}  // namespace

PDFEngine::PDFEngine(TemporaryLocation temporaryURL, UsageSink usage)
    : m_temporaryURL(std::move(temporaryURL)), m_usage(std::move(usage)), m_executor("com.orvik.quillo.pdfengine")
{
}

PDFEngine::~PDFEngine() = default;

void PDFEngine::setMetadataStamp(MetadataStamp stamp) { metadataStamp() = std::move(stamp); }

void PDFEngine::stampMetadata(const std::filesystem::path& file, const std::optional<std::string>& creator,
                              const std::optional<std::string>& password, bool synced)
{
    if (const auto& stamp = metadataStamp())
        stamp(file, creator, password, synced);
}

std::filesystem::path PDFEngine::temporaryURL(const std::string& name, const std::string& pathExtension) const
{
    return m_temporaryURL(name, pathExtension);
}

std::unique_ptr<pdfdoc::Document> PDFEngine::openDocument(const std::filesystem::path& file,
                                                          const std::optional<std::string>& password)
{
    auto document = pdfdoc::Document::open(file);
    if (!document)
        throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
    // The lock comes first: a locked document is reported locked even when it has no pages.
    if (document->isLocked()) {
        if (!password || !document->unlock(*password))
            throw PDFEngineFailure(PDFEngineError::documentIsLocked, file);
    }
    if (document->pageCount() <= 0)
        throw PDFEngineFailure(PDFEngineError::documentHasNoPages, file);
    return document;
}

void PDFEngine::write(const pdfdoc::Document& document, const std::filesystem::path& destination,
                      const pdfdoc::WriteOptions& options, const std::optional<std::string>& sourcePassword)
{
    // The write and the stamp after it leave the syncs to the end, where the
    // file is flushed to disk once for both, then its folder; a caller that
    // defers the sync does that itself, for all the files it writes.
    pdfdoc::WriteOptions unsynced = options;
    unsynced.defersSync = true;
    if (!document.write(destination, unsynced))
        throw PDFEngineFailure(PDFEngineError::writeFailed, destination);
    if (!options.images) {
        if (options.setsPassword())
            stampMetadata(destination, std::nullopt, options.userPassword.value_or(""), false);
        else
            stampMetadata(destination, std::nullopt, options.clear ? std::nullopt : sourcePassword, false);
    }
    if (!options.defersSync)
        makeDurable({&destination, 1});
}

void PDFEngine::makeDurable(std::span<const std::filesystem::path> files)
{
    // Side by side: the system flushes concurrent syncs together, in one
    // journal commit for all that wait at once, and a sync waits on the
    // disk, not on a core, so there are more of them than cores. The folders
    // come after every file in them is on disk, each once.
    const auto helpers = static_cast<unsigned>(std::min<std::size_t>(files.size() / 4, kSyncsAtOnce - 1));
    concurrency::parallelFor(files.size(), helpers, [&](std::size_t i, unsigned) {
        try {
            foundation::files::synchronizeFile(files[i]);
        } catch (const std::exception&) {
            throw PDFEngineFailure(PDFEngineError::writeFailed, files[i]);
        }
    });
    std::set<std::filesystem::path> folders;
    for (const auto& file : files)
        folders.insert(file.parent_path());
    for (const auto& folder : folders) {
        try {
            foundation::files::synchronizeFolder(folder);
        } catch (const std::exception&) {
            throw PDFEngineFailure(PDFEngineError::writeFailed, *std::find_if(files.begin(), files.end(),
                [&](const auto& file) { return file.parent_path() == folder; }));
        }
    }
}

void PDFEngine::write(const pdfdoc::Document& document, const pdfdoc::Document& source,
                      const std::filesystem::path& destination, const std::optional<std::string>& sourcePassword,
                      bool defersSync)
{
    pdfdoc::WriteOptions options;
    options.protectionOf = &source;
    options.defersSync = defersSync;
    write(document, destination, options, sourcePassword);
}

std::optional<PDFEngine::PixelSize> PDFEngine::renderSize(graphics::Size displayed, double dpi)
{
    if (!(displayed.width > 0) || !(displayed.height > 0) || !std::isfinite(displayed.width)
        || !std::isfinite(displayed.height))
        return std::nullopt;
    // Resolutions come from callers as far away as a browser: clamp them.
    const double clampedDPI = std::isnan(dpi) ? kMinimumDPI : std::clamp(dpi, kMinimumDPI, kMaximumDPI);
    const double scale = clampedDPI / 72;
    return cappedPixelSize(displayed.width * scale, displayed.height * scale);
}

std::optional<PDFEngine::PixelSize> PDFEngine::cappedPixelSize(double w, double h)
{
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return std::nullopt;
    // Within the caps a size rounds up, as other renderers do; a shrunk size
    // rounds down so that it stays within them.
    bool shrunk = false;
    if (w * h > kMaximumRenderPixels) {
        const double shrink = std::sqrt(kMaximumRenderPixels / (w * h));
        w *= shrink;
        h *= shrink;
        shrunk = true;
    }
    if (w > kMaximumRenderSide || h > kMaximumRenderSide) {
        const double shrink = kMaximumRenderSide / std::max(w, h);
        w *= shrink;
        h *= shrink;
        shrunk = true;
    }
    auto round = [shrunk](double v) { return std::max(1, static_cast<int>(shrunk ? std::floor(v + 1e-6) : std::ceil(v - 1e-6))); };
    return PixelSize{round(w), round(h)};
}

std::vector<graphics::Size> PDFEngine::pageSizes(const std::filesystem::path& file,
                                                 const std::optional<std::string>& password)
{
    return pageSizes(*openDocument(file, password));
}

std::vector<graphics::Size> PDFEngine::pageSizes(const pdfdoc::Document& document)
{
    std::vector<graphics::Size> sizes;
    const int count = document.pageCount();
    sizes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (const auto page = document.page(i))
            sizes.push_back(PDFGeometry::displaySize(*page));
    return sizes;
}

std::optional<std::string> PDFEngine::attributeString(const std::string& key, const pdfdoc::Attributes& attributes)
{
    const auto found = attributes.find(key);
    if (found == attributes.end())
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&found->second))
        return nilIfBlank(*text);
    return std::nullopt;
}

Task<int> PDFEngine::pageCount(std::filesystem::path file, std::optional<std::string> password)
{
    co_await concurrency::on(m_executor);
    co_return openDocument(file, password)->pageCount();
}

Task<PDFDocumentInfo> PDFEngine::info(std::filesystem::path file, std::optional<std::string> password)
{
    co_await concurrency::on(m_executor);
    const auto document = pdfdoc::Document::open(file);
    if (!document)
        throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
    // A locked document is described as far as it can be without its password.
    if (document->isLocked() && password)
        document->unlock(*password);

    const pdfdoc::Attributes attributes = document->attributes();
    PDFDocumentInfo info;
    info.pageCount = document->pageCount();
    info.byteCount = storage::FileStore::fileSize(file);
    info.title = attributeString("Title", attributes);
    info.author = attributeString("Author", attributes);
    info.subject = attributeString("Subject", attributes);
    info.creator = attributeString("Creator", attributes);
    info.producer = attributeString("Producer", attributes);
    if (const auto found = attributes.find("Keywords"); found != attributes.end()) {
        if (const auto* list = std::get_if<std::vector<std::string>>(&found->second)) {
            std::string joined;
            for (std::size_t i = 0; i < list->size(); ++i)
                joined += (i ? ", " : "") + (*list)[i];
            info.keywords = nilIfBlank(joined);
        }
    }
    if (!info.keywords)
        info.keywords = attributeString("Keywords", attributes);
    auto date = [&](const char* key) -> std::optional<std::chrono::system_clock::time_point> {
        const auto found = attributes.find(key);
        if (found == attributes.end())
            return std::nullopt;
        if (const auto* when = std::get_if<std::chrono::system_clock::time_point>(&found->second))
            return *when;
        return std::nullopt;
    };
    info.creationDate = date("CreationDate");
    info.modificationDate = date("ModDate");
    info.isEncrypted = document->isEncrypted();
    info.permissions = DocumentPermissions::fromAccessPermissions(document->accessPermissions());
    if (const auto first = document->page(0))
        info.firstPageSize = PDFGeometry::displaySize(*first);
    co_return info;
}

}  // namespace quillo::pdf
