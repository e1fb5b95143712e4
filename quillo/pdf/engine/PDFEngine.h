#pragma once

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Progress.h"
#include "platform/concurrency/Task.h"
#include "platform/graphics/Geometry.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/engine/ImageToPDFConfig.h"
#include "quillo/pdf/engine/PDFDocumentInfo.h"
#include "quillo/pdf/engine/PDFEngineError.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/RecognizedPage.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillo::graphics {
class PDFContext;
}

namespace quillo::imaging {
struct Image;
}

namespace quillo::pdf {

using concurrency::ProgressHandler;
using concurrency::Task;

// A fresh location in the temporary workspace for a base name and an
// extension: nothing exists there yet.
using TemporaryLocation = std::function<std::filesystem::path(const std::string& name, const std::string& pathExtension)>;

// Sets the producer (and, when given, the creator) of a written PDF in place;
// never fails.
using MetadataStamp = std::function<void(const std::filesystem::path& file, const std::optional<std::string>& creator)>;

// Performs the document operations. Each operation runs on the engine's own
// serial executor, one at a time; inputs are never changed, and every output is
// a new file in the temporary workspace whose location is returned. The
// helpers marked static share no state and run on the caller's thread.
class PDFEngine {
public:
    explicit PDFEngine(TemporaryLocation temporaryURL);
    ~PDFEngine();
    PDFEngine(const PDFEngine&) = delete;
    PDFEngine& operator=(const PDFEngine&) = delete;

    // The app-wide engine, made on first use by makeSharedPDFEngine().
    static PDFEngine& shared();

    // The executor the engine's operations run on. The search index, the
    // thumbnail cache and the page-text finder run their page rendering here so
    // that it queues behind the engine's other work.
    concurrency::SerialExecutor& executor() { return m_executor; }

    // Called after every plain write (see write()). Set once at start-up,
    // before any engine work (makeSharedPDFEngine() installs the app's); none
    // is set by default, which keeps the engine free of the object layer.
    static void setMetadataStamp(MetadataStamp stamp);
    static void stampMetadata(const std::filesystem::path& file, const std::optional<std::string>& creator);

    // --- helpers callable from any thread ---

    // An open, unlocked document with at least one page. Throws
    // cannotOpenDocument, documentIsLocked (also for a locked document without
    // pages) or documentHasNoPages, each with `file`.
    static std::unique_ptr<pdfdoc::Document> openDocument(const std::filesystem::path& file,
                                                          const std::optional<std::string>& password);

    // Writes the document; a plain write (no options) is followed by the
    // metadata stamp, a write with options is left as written. Throws writeFailed.
    static void write(const pdfdoc::Document& document, const std::filesystem::path& destination,
                      const pdfdoc::WriteOptions& options = {});

    // PNG of the page's media box, upright, at `dpi` (clamped to 36 … 600, the
    // picture capped in pixels); absent for a page without area.
    static std::optional<std::vector<std::uint8_t>> pngData(const pdfdoc::Page& page, double dpi);
    static std::vector<std::uint8_t> pagePNGData(const std::filesystem::path& file, int pageIndex,
                                                 const std::optional<std::string>& password, double dpi);
    static std::vector<graphics::Size> pageSizes(const std::filesystem::path& file,
                                                 const std::optional<std::string>& password);

    static std::optional<std::string> attributeString(const std::string& key, const pdfdoc::Attributes& attributes);

    // The pixel size a page of `displayed` points renders at for `dpi`, after
    // the resolution clamp and the pixel cap; absent for a size without area.
    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    static std::optional<PixelSize> renderSize(graphics::Size displayed, double dpi);
    // A picture of w × h pixels (rounded up) within the pixel cap, shrunk
    // evenly when it is not.
    static std::optional<PixelSize> cappedPixelSize(double w, double h);

    // Draws one page per readable image into `context` and counts them in
    // `pagesDrawn`; progress after each image is pagesDrawn ÷ count × 0.9.
    // Stops before the next image once `cancellation` is cancelled.
    static void drawImagePages(const std::vector<std::filesystem::path>& images, graphics::PDFContext& context,
                               const ImageToPDFConfig& config, int& pagesDrawn, const ProgressHandler& progress,
                               const concurrency::CancellationToken& cancellation);

    // --- operations on the engine's executor ---

    Task<int> pageCount(std::filesystem::path file, std::optional<std::string> password);
    Task<PDFDocumentInfo> info(std::filesystem::path file, std::optional<std::string> password);
    Task<std::vector<std::uint8_t>> thumbnail(std::filesystem::path file, int pageIndex,
                                              std::optional<std::string> password, double maxDimension);

    Task<std::filesystem::path> makePDF(std::vector<std::filesystem::path> images, ImageToPDFConfig config,
                                        std::string outputName, ProgressHandler progress = {});
    Task<std::vector<std::filesystem::path>> exportImages(std::filesystem::path file, PageScope scope, double dpi,
                                                          std::optional<std::string> outputName,
                                                          std::optional<std::string> password,
                                                          ProgressHandler progress = {});

    // --- text: the text layer, recognition and searchable copies ---

    // The lines recognised in a picture (languages as tags such as "en-US"),
    // each with its frame as fractions of the picture. The recogniser's own
    // failure (vision::VisionError) passes through.
    static std::vector<RecognizedText> recognizeText(const imaging::Image& image,
                                                     const std::vector<std::string>& languages);
    // The same for encoded image data; unreadableImage with the location "/"
    // when it does not decode.
    static std::vector<RecognizedText> recognizeText(std::span<const std::uint8_t> imageData,
                                                     const std::vector<std::string>& languages);
    // The tags of the recognition languages installed on this machine.
    static std::vector<std::string> supportedRecognitionLanguages();
    // Whether the file opens (unlocked with the password when one is given)
    // and its text layer holds more than white space. Never throws.
    static bool hasSelectableText(const std::filesystem::path& file, const std::optional<std::string>& password);

    // The document's own text when it has any; otherwise the text recognised
    // on every page rendered at 200 dpi, pages joined by blank lines.
    Task<std::string> extractText(std::filesystem::path file, std::vector<std::string> languages,
                                  std::optional<std::string> password, ProgressHandler progress = {});
    // The lines of each page of the scope, ascending, recognised on the page
    // rendered upright at `dpi`.
    Task<std::vector<RecognizedPage>> recognizePages(std::filesystem::path file, PageScope scope,
                                                     std::vector<std::string> languages, double dpi,
                                                     std::optional<std::string> password,
                                                     ProgressHandler progress = {});
    // A copy whose pages carry an invisible layer of the text recognised on
    // them, their own content untouched.
    Task<std::filesystem::path> makeSearchable(std::filesystem::path file, std::string outputName,
                                               std::optional<std::string> password, ProgressHandler progress = {});

    // A fresh workspace location (the workspace's errors pass through).
    std::filesystem::path temporaryURL(const std::string& name, const std::string& pathExtension) const;

private:
    TemporaryLocation m_temporaryURL;
    concurrency::SerialExecutor m_executor;
};

// Builds the app-wide engine over the app's workspace (FileStore::shared())
// and installs the producer stamp for plain writes.
std::unique_ptr<PDFEngine> makeSharedPDFEngine();

}  // namespace quillo::pdf
