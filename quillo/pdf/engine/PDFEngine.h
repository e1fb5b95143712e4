#pragma once

#include "platform/concurrency/Cancellation.h"
#include "platform/concurrency/Executor.h"
#include "platform/concurrency/Progress.h"
#include "platform/concurrency/Task.h"
#include "platform/graphics/Geometry.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/engine/Compression.h"
#include "quillo/pdf/engine/PDFEngineError.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <set>
#include <string>
#include <vector>

namespace quillo::graphics {
class Canvas;
struct Color;
class PDFContext;
}

namespace quillo::foundation::files {
class DetachedFile;
}

namespace quillo::record {
class RecordEvent;
}

namespace quillo::storage {
class PageRecognizing;
class PageRendering;
struct RecognizedPageText;
}

namespace quillo::pdf {

class PageCopySource;
class PageTextLines;

// The options and results of the operation families, each in a header of its
// own beside this one (BlankPages.h, Compression.h, FormFilling.h,
// ImageToPDFConfig.h, PageEdits.h, PageScope.h, PaperFit.h, PaperSize.h,
// PDFDocumentInfo.h, PDFMark.h, ProtectionConfig.h, RecognizedPage.h,
// Redaction.h, Stamps.h; overlay/OverlayItem.h, forms/PDFFormField.h,
// text/TranslationBlock.h and text/TranslationRenderer.h): a caller includes
// the families it calls. The compression's are included for the estimates the
// engine keeps.
struct FormFilling;
struct ImageToPDFConfig;
struct NormalizedRect;
struct OverlayItem;
class PageScope;
struct PageEditPlan;
struct PageNumberConfig;
enum class PageRuling;
enum class PaperFit;
enum class PaperSize;
struct PDFDocumentInfo;
struct PDFFormField;
struct PDFMark;
struct PlacedFormField;
struct ProtectionConfig;
struct RecognizedPage;
struct RecognizedText;
struct RedactionStyle;
struct SignaturePlacement;
class SplitMode;
struct TranslationBlock;
struct WatermarkConfig;
namespace TranslationRenderer {
enum class Layout;
}

using concurrency::ProgressHandler;
using concurrency::Task;

// A fresh location in the temporary workspace for a base name and an
// extension: nothing exists there yet.
using TemporaryLocation = std::function<std::filesystem::path(const std::string& name, const std::string& pathExtension)>;

// Sets the producer (and, when given, the creator) of a written PDF in place,
// opening it with `password` when it is encrypted; never fails. `synced` is
// false for a file whose writer syncs it later, with others it wrote.
using MetadataStamp = std::function<void(const std::filesystem::path& file, const std::optional<std::string>& creator,
                                         const std::optional<std::string>& password, bool synced)>;

// Receives the usage events of engine operations, such as a finished
// protection. It is called on the engine's executor and must return at once;
// the app passes record::AchievementStore::post, which hops to the main
// executor by itself.
using UsageSink = std::function<void(const record::RecordEvent&)>;

// The drawing routine of the stamping pass: called once per redrawn page with
// the new page's canvas (origin top-left, y down, the source already drawn
// upright beneath), the page's ordinal among the redrawn pages (from 0), the
// document's page count and the page's displayed size in points.
using PageDrawing = std::function<void(graphics::Canvas& canvas, int ordinal, int pageCount, graphics::Size pageSize)>;

// Performs the document operations. Each operation runs on the engine's own
// serial executor, one at a time; inputs are never changed, and every output is
// a new file in the temporary workspace whose location is returned. An output
// of an encrypted source is encrypted as the source is (same passwords and
// permissions); only protect() and removePassword() change that. The
// helpers marked static share no state and run on the caller's thread. It
// renders and recognises pages for the library's thumbnail cache and search
// index through their interfaces.
class PDFEngine final {
public:
    explicit PDFEngine(TemporaryLocation temporaryURL, UsageSink usage = {});
    ~PDFEngine();
    PDFEngine(const PDFEngine&) = delete;
    PDFEngine& operator=(const PDFEngine&) = delete;

    // The app-wide engine, made on first use by makeSharedPDFEngine().
    static PDFEngine& shared();

    // The engine as the thumbnail cache and the search index take it, their
    // interfaces served by renderPage() and recognizePageTexts(). They are
    // views of their own rather than bases of the engine, so that a program
    // that asks for neither (one that only rearranges pages) links without
    // the renderer and the recogniser.
    operator storage::PageRendering&();
    operator storage::PageRecognizing&();

    // The executor the engine's operations run on. The search index, the
    // thumbnail cache and the page-text finder run their page rendering here so
    // that it queues behind the engine's other work.
    concurrency::SerialExecutor& executor() { return m_executor; }

    // Called after every finished write (see write()). Set once at start-up,
    // before any engine work (makeSharedPDFEngine() installs the app's); none
    // is set by default, which keeps the engine free of the object layer.
    static void setMetadataStamp(MetadataStamp stamp);
    static void stampMetadata(const std::filesystem::path& file, const std::optional<std::string>& creator,
                              const std::optional<std::string>& password = std::nullopt, bool synced = true);

    // --- helpers callable from any thread ---

    // An open, unlocked document with at least one page. Throws
    // cannotOpenDocument, documentIsLocked (also for a locked document without
    // pages) or documentHasNoPages, each with `file`.
    static std::unique_ptr<pdfdoc::Document> openDocument(const std::filesystem::path& file,
                                                          const std::optional<std::string>& password);

    // Writes the document, then stamps it; a write that recompresses images
    // is a step of compression, which stamps what it keeps itself. Without a
    // password of the options' own the copy keeps its source's protection
    // (pdfdoc::WriteOptions), so `sourcePassword`, what opened the source,
    // opens the copy for the stamp; a copy protected anew is stamped with its
    // user password. With the options' defersSync neither the write nor the
    // stamp syncs: the caller makes the file durable. Throws writeFailed.
    static void write(const pdfdoc::Document& document, const std::filesystem::path& destination,
                      const pdfdoc::WriteOptions& options = {},
                      const std::optional<std::string>& sourcePassword = std::nullopt);
    // The same for a new document made of `source`'s pages: it is protected
    // as `source` is.
    static void write(const pdfdoc::Document& document, const pdfdoc::Document& source,
                      const std::filesystem::path& destination, const std::optional<std::string>& sourcePassword,
                      bool defersSync = false);

    // Flushes files written with defersSync to disk, side by side, then the
    // folders they are in, each once; throws writeFailed with the first file
    // (or one in the folder) that did not reach the disk.
    static void makeDurable(std::span<const std::filesystem::path> files);

    // PNG of the page's media box, upright, at `dpi` (clamped to 36 … 600, the
    // picture capped in pixels); absent for a page without area. A picture
    // made for the screen alone may leave its rows unfiltered, to be written
    // sooner.
    static std::optional<std::vector<std::uint8_t>> pngData(const pdfdoc::Page& page, double dpi,
                                                            imaging::PNGRows rows = imaging::PNGRows::adaptive);
    // The same picture, decoded: what a view shows without a PNG round trip.
    static std::optional<imaging::Image> pageImage(const pdfdoc::Page& page, double dpi);
    static std::vector<std::uint8_t> pagePNGData(const std::filesystem::path& file, int pageIndex,
                                                 const std::optional<std::string>& password, double dpi);
    // PNG of the page upright, its longer side `maxDimension` pixels: what
    // thumbnail() makes, for a document the caller keeps open. Absent for a
    // page without area.
    static std::optional<std::vector<std::uint8_t>> thumbnailData(const pdfdoc::Page& page, double maxDimension);
    // The display size of every page that opens, in page order.
    static std::vector<graphics::Size> pageSizes(const std::filesystem::path& file,
                                                 const std::optional<std::string>& password);
    static std::vector<graphics::Size> pageSizes(const pdfdoc::Document& document);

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
    // thumbnail() without a password.
    Task<std::vector<std::uint8_t>> renderPage(std::filesystem::path file, int pageIndex, double maxDimension);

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
    // recognizePages() of every page without a password, as plain texts.
    Task<std::vector<storage::RecognizedPageText>> recognizePageTexts(std::filesystem::path file,
                                                                      std::vector<std::string> languages,
                                                                      double dpi);
    // A copy whose pages carry an invisible layer of the text recognised on
    // them, their own content untouched.
    Task<std::filesystem::path> makeSearchable(std::filesystem::path file, std::string outputName,
                                               std::optional<std::string> password, ProgressHandler progress = {});
    // --- merge, split and page plans ---

    // One document of every page of the inputs, in order. Every input is
    // checked before anything is written, also a single one (which is then
    // copied byte for byte). Locked inputs fail: no password is tried; the
    // first encrypted input's restrictions carry over. Each page keeps its
    // label; where labels no longer follow on a new range starts, and a page
    // that had none is numbered by its place (when any input has labels).
    Task<std::filesystem::path> merge(std::vector<std::filesystem::path> files, std::string outputName,
                                      ProgressHandler progress = {});
    // The files the mode cuts the document into, in group order, each named
    // by the base name and the group's suffix.
    Task<std::vector<std::filesystem::path>> split(std::filesystem::path file, SplitMode mode, std::string baseName,
                                                   std::optional<std::string> password, ProgressHandler progress = {});
    // A document of the plan's placements; those outside the source are
    // skipped. It is the source rearranged: it keeps the source's document
    // information, XMP metadata and page labels (renumbered as the split's).
    Task<std::filesystem::path> applyEditPlan(std::filesystem::path file, PageEditPlan plan, std::string outputName,
                                              std::optional<std::string> password, ProgressHandler progress = {});

    // --- compression ---

    // A smaller copy, or a copy of the input (keptOriginal) when nothing came
    // out smaller. Page sizes never change.
    Task<CompressionResult> compress(std::filesystem::path file, CompressionLevel level, std::string outputName,
                                     std::optional<std::string> password, ProgressHandler progress = {});
    // The byte count compress would give at each level; leaves no file
    // behind. The copies it made are kept open, their names gone, for the
    // next compress of the same, unchanged file (at one of those levels and
    // with the same password), which writes that copy out instead of
    // compressing again; that compress, the next estimate and the engine's
    // end let them go.
    Task<std::map<CompressionLevel, std::int64_t>> estimateCompression(std::filesystem::path file,
                                                                       std::vector<CompressionLevel> levels,
                                                                       std::optional<std::string> password);
    // How many times this engine compressed a document (for tests and benches).
    std::uint64_t compressionPasses() const { return m_compressionPasses; }

    // --- stamps ---

    // The pass that page numbers, watermarks, signatures and burnt-in
    // overlays share: every page of the scope becomes a new page of its
    // displayed size holding the source page upright, as vectors, with the
    // drawing on top (the drawing's own text and shapes stay vectors too);
    // every other page is copied with everything on it. Redrawn pages carry
    // no annotations and no rotation; the output keeps no document
    // attributes or outline.
    Task<std::filesystem::path> stampPages(std::filesystem::path file, std::optional<std::string> password,
                                           PageScope scope, std::string outputName, ProgressHandler progress,
                                           PageDrawing draw);
    Task<std::filesystem::path> addPageNumbers(std::filesystem::path file, PageNumberConfig config,
                                               std::optional<std::string> password, std::string outputName,
                                               ProgressHandler progress = {});
    // Fails with noInputProvided for blank text, before the document is opened.
    Task<std::filesystem::path> addWatermark(std::filesystem::path file, WatermarkConfig config,
                                             std::optional<std::string> password, std::string outputName,
                                             ProgressHandler progress = {});
    // Fails with unreadableImage (the document's location) before opening
    // anything when the image does not decode.
    Task<std::filesystem::path> stampSignature(std::filesystem::path file, SignaturePlacement placement,
                                               std::optional<std::string> password, std::string outputName,
                                               ProgressHandler progress = {});

    // --- overlays burnt in, and redaction ---

    // Every page with items redrawn as by stampPages with the items drawn on
    // top by OverlayRenderer, in list order; other pages are copied. A page
    // with blur items is laid upright from its picture (with the blurs) at
    // 200 dpi, and only its words outside the blurs are kept, as text, so
    // that nothing hidden can be read back. Pages beyond the document (or
    // before it) are ignored, unless they hold a blur item: then
    // pageIndexOutOfRange. noInputProvided when no page has items. Unlike
    // the stamping tools' outputs, the result keeps the source's document
    // information (title, creator, dates…) and XMP metadata: it is the
    // edited document, saved.
    Task<std::filesystem::path> renderOverlays(std::map<std::int64_t, std::vector<OverlayItem>> pages,  // OverlayPages
                                               std::filesystem::path file,
                                               std::optional<std::string> password, std::string outputName);
    // The same for the items of one page.
    Task<std::filesystem::path> renderOverlays(std::vector<OverlayItem> items, int pageIndex, std::filesystem::path file,
                                               std::optional<std::string> password, std::string outputName);
    // The items with every blur item replaced by a picture item of the page
    // under it, pixelated with blocks of max(intensity × the shorter side, 4)
    // pixels at 200 dpi; a blur under 3 pixels either way is left out. The
    // document is opened only when there is a blur item.
    static std::vector<OverlayItem> pixelateBlurItems(const std::vector<OverlayItem>& items,
                                                      const std::filesystem::path& file, int pageIndex,
                                                      const std::optional<std::string>& password);

    // A one-page document holding only the page's picture at `dpi` (72 at
    // least) with the regions hidden, as large in points as the page was
    // displayed. writeFailed with "/" when the page cannot be drawn. Its
    // scratch file lives in the workspace, only while it is read back.
    std::unique_ptr<pdfdoc::Document> redactedPage(const pdfdoc::Page& page, std::span<const NormalizedRect> regions,
                                                   const RedactionStyle& style, double dpi) const;
    // Every page with regions replaced by its redactedPage; the others are
    // copied with everything on them. emptyPageSelection for an empty map.
    Task<std::filesystem::path> redact(std::filesystem::path file,
                                       std::map<int, std::vector<NormalizedRect>> regions,  // RedactionRegions
                                       RedactionStyle style,
                                       double dpi, std::string outputName, std::optional<std::string> password,
                                       ProgressHandler progress = {});

    // --- blank documents, inserted pages, appended images ---

    // 1 … 50 white pages of `pageSize` points with the ruling; a side of 20
    // points or less (or above 14400, or not a number) is noInputProvided.
    Task<std::filesystem::path> makeBlankDocument(graphics::Size pageSize, int pageCount, PageRuling ruling,
                                                  std::string outputName);
    // A copy with a white page at `index` (clamped into the document), sized
    // like the page before it. The copies below are the same document
    // changed: each keeps its document information and XMP metadata.
    Task<std::filesystem::path> insertBlankPage(std::filesystem::path file, int index,
                                                std::optional<std::string> password, std::string outputName);
    // A copy with one page per readable picture at the end, each at its own
    // size at 150 pixels per inch. The document is merged without a
    // password, so a locked one fails with documentIsLocked.
    Task<std::filesystem::path> appendImages(std::vector<std::vector<std::uint8_t>> images, std::filesystem::path file,
                                             std::optional<std::string> password, std::string outputName);

    // --- paper size ---

    // Every page redrawn (as vectors) on a sheet of `size` turned to the
    // page's orientation, fitted, filled or centred inside `margin` points. A
    // margin of half the sheet's shorter side or more is noInputProvided.
    // The document's information and XMP metadata stay.
    // Where fitToPaper puts a page of `shown` points: the sheet (turned to
    // the page's orientation, portrait for a square page) and the page's
    // rectangle on it, in points from the sheet's top-left corner.
    struct PaperPlacement {
        graphics::Size sheet;
        graphics::Rect content;
    };
    static PaperPlacement paperPlacement(graphics::Size shown, PaperSize size, PaperFit fit, double margin);
    Task<std::filesystem::path> fitToPaper(std::filesystem::path file, PaperSize size, PaperFit fit, double margin,
                                           std::string outputName, std::optional<std::string> password,
                                           ProgressHandler progress = {});

    // --- passwords ---

    // A copy encrypted with AES-256 under the user password (noInputProvided
    // when it is empty), the owner password (random when blank) and the
    // permissions. Notes the `protected` usage event after the write.
    Task<std::filesystem::path> protect(std::filesystem::path file, ProtectionConfig config, std::string outputName,
                                        std::optional<std::string> password, ProgressHandler progress = {});
    // An unencrypted copy of a document that `password` opens.
    Task<std::filesystem::path> removePassword(std::filesystem::path file, std::string password,
                                               std::string outputName, ProgressHandler progress = {});
    // True when the file is a PDF that needs a password to open.
    static bool isPasswordProtected(const std::filesystem::path& file);
    // False when the file does not open; whether the password opens a locked
    // document; true for one that is not locked.
    static bool checkPassword(const std::string& password, const std::filesystem::path& file);

    // --- forms and markup ---

    // The document's form fields, one per widget, in page and reading order.
    // Throws what openDocument throws.
    static std::vector<PDFFormField> formFields(const std::filesystem::path& file,
                                                const std::optional<std::string>& password);
    // Whether any page has a form widget; false, never an error, when the
    // document does not open or unlock.
    static bool hasFormFields(const std::filesystem::path& file, const std::optional<std::string>& password);
    // A copy of the form with the answers written in (an incremental update:
    // attributes, outline and the form stay), flattened when asked or when a
    // signature was drawn. An encrypted form is changed only under its own
    // protection, so `password` must open it; the copy then opens with the
    // same passwords. A flattened copy is a working file not yet flushed to
    // disk: what keeps it syncs it (the library's import does).
    Task<std::filesystem::path> fillForm(std::filesystem::path file, FormFilling filling,
                                         std::optional<std::string> password, bool flatten, std::string outputName);
    // The filled file with its form removed and the answers of `filling`
    // drawn over the content of the pages that have any: nothing of the form
    // is left to change, and the pages keep their content, links, other
    // annotations and rotation.
    Task<std::filesystem::path> flattenForm(std::filesystem::path file, FormFilling filling,
                                            std::optional<std::string> password, std::string outputName);
    // A copy with the fields added; fields on pages the document does not
    // have are left out, and noInputProvided when none is left.
    Task<std::filesystem::path> addFormFields(std::vector<PlacedFormField> fields, std::filesystem::path file,
                                              std::optional<std::string> password, std::string outputName);
    // A copy with the marks added as annotations, each with an appearance of
    // its own so that every reader shows it; the page content is untouched.
    // Marks on missing pages are skipped; an empty list is emptyPageSelection.
    Task<std::filesystem::path> addMarks(std::vector<PDFMark> marks, std::filesystem::path file,
                                         std::optional<std::string> password, std::string outputName,
                                         ProgressHandler progress = {});

    // --- long image ---

    // Where the pages of a long image go: the picture's size in pixels, the
    // scale from points to pixels, and each page's rectangle in pixels.
    struct LongImageLayout {
        int pixelWidth = 0;
        int pixelHeight = 0;
        double scale = 0;
        struct Placement {
            int pageIndex = 0;
            int x = 0, y = 0, width = 0, height = 0;
        };
        std::vector<Placement> pages;
    };
    // At most about 80 million pixels and 65,500 on either side (what JPEG
    // can hold), at `dpi` (at least 36) unless that is more. Absent when no
    // page of the set exists or the pages have no area.
    static std::optional<LongImageLayout> longImageLayout(const pdfdoc::Document& document,
                                                          const std::set<int>& indexes, double dpi, double spacing);
    // Draws the layout's pages whose rows meet the canvas, the canvas's first
    // row being row `top` of the whole picture, over the background. The
    // long-image tool draws its preview with it; makeLongImage draws strips.
    static void drawLongImage(const pdfdoc::Document& document, const LongImageLayout& layout,
                              graphics::Canvas& canvas, int top, int rows, const graphics::Color& background);
    // One tall JPEG of the scope's pages stacked top to bottom, centred, with
    // `spacing` points between them; named by the output name, or the
    // source's name + " long".
    Task<std::filesystem::path> makeLongImage(std::filesystem::path file, PageScope scope, double dpi, double spacing,
                                              graphics::Color background, std::optional<std::string> outputName,
                                              std::optional<std::string> password, ProgressHandler progress = {});

    // --- translated pages ---

    // The paragraphs of one page, from the lines the finder gives (its
    // errors pass through).
    Task<std::vector<pdf::TranslationBlock>> translationBlocks(PageTextLines& finder, std::filesystem::path file,
                                                                     int pageIndex,
                                                                     std::optional<std::string> password);
    // JPEG of the page drawn upright on white with the blocks' translations,
    // its longer side `maxDimension` points (scaled at most three times).
    // pageIndexOutOfRange for a page the document lacks.
    Task<std::vector<std::uint8_t>> translatedPagePreview(std::filesystem::path file, int pageIndex,
                                                          std::vector<pdf::TranslationBlock> blocks,
                                                          pdf::TranslationRenderer::Layout layout,
                                                          bool rightToLeft, double maxDimension,
                                                          std::optional<std::string> password);
    // A copy whose pages with translated blocks become a picture of the
    // page at `dpi` with the translations drawn over it as text, upright
    // and unrotated; the other pages are copied with everything on them.
    // noInputProvided (before anything is opened) when no block has a
    // translation. Blocks of pages the document lacks are ignored. Progress
    // is (page + 1) ÷ pages × 0.95 after each page, then 1.
    Task<std::filesystem::path> renderTranslation(std::filesystem::path file,
                                                  std::vector<pdf::TranslationBlock> blocks,
                                                  pdf::TranslationRenderer::Layout layout, bool rightToLeft,
                                                  double dpi, std::string outputName,
                                                  std::optional<std::string> password, ProgressHandler progress = {});

    // A fresh workspace location (the workspace's errors pass through).
    std::filesystem::path temporaryURL(const std::string& name, const std::string& pathExtension) const;

private:
    // The merge of plain files, their pages copied as they are stored;
    // absent when a page needs the document layer after all.
    std::optional<std::filesystem::path> mergeCopies(const std::vector<std::filesystem::path>& files,
                                                     const std::vector<std::shared_ptr<const PageCopySource>>& copies,
                                                     const std::string& outputName, const ProgressHandler& progress,
                                                     const concurrency::CancellationToken& cancellation,
                                                     bool keepsFirstsInformation);
    // A merge is a new document; with `keepsFirstsInformation` it is the
    // first file with pages added, which keeps that file's information.
    std::filesystem::path mergeNow(const std::vector<std::filesystem::path>& files, const std::string& outputName,
                                   const ProgressHandler& progress, const concurrency::CancellationToken& cancellation,
                                   bool keepsFirstsInformation = false);
    std::vector<std::filesystem::path> splitNow(const std::filesystem::path& file, const SplitMode& mode,
                                                const std::string& baseName, const std::optional<std::string>& password,
                                                const ProgressHandler& progress,
                                                const concurrency::CancellationToken& cancellation);
    CompressionResult compressNow(const std::filesystem::path& file, CompressionLevel level,
                                  const std::string& outputName, const std::optional<std::string>& password,
                                  const ProgressHandler& progress, const concurrency::CancellationToken& cancellation);
    // The kept estimate of `file` at `level`, moved to a location of its own
    // named `outputName`, the other kept estimates removed; absent when
    // there is none or the file changed since.
    std::optional<CompressionResult> takeKeptCompression(const std::filesystem::path& file, CompressionLevel level,
                                                         const std::optional<std::string>& password,
                                                         const std::string& outputName);
    // An image-only copy, protected as `document` (opened with `password`) is.
    std::filesystem::path rasterize(const pdfdoc::Document& document, const std::optional<std::string>& password,
                                    const RasterSettings& settings, const std::string& outputName,
                                    const concurrency::CancellationToken& cancellation);
    // Writes a document of redrawn pages (documentHasNoPages with `file`
    // when it has none) to a fresh location, protected as `source` (opened
    // from `file` with `password`) is, reports 1.0 and returns it.
    std::filesystem::path writePages(const pdfdoc::Document& output, const pdfdoc::Document& source,
                                     const std::filesystem::path& file, const std::optional<std::string>& password,
                                     const std::string& outputName, const ProgressHandler& progress);
    // Lays the drawing of every page in the scope over it. A drawing that is
    // the same on every page of a size (`drawsAlike`: a watermark) becomes
    // one form that those pages share; one of a page's own (its number) is
    // written into the page's content. The output holds the pages only,
    // unless it `keepsInformation`: then it also has the source's document
    // information and XMP metadata (a document saved after its edits is
    // still that document).
    std::filesystem::path stampNow(const std::filesystem::path& file, const std::optional<std::string>& password,
                                   const PageScope& scope, const std::string& outputName,
                                   const ProgressHandler& progress, const PageDrawing& draw,
                                   const concurrency::CancellationToken& cancellation, bool drawsAlike = false,
                                   bool keepsInformation = false);
    // The same pass over a plain file, its pages copied as they are stored;
    // absent when a page needs the document layer after all.
    std::optional<std::filesystem::path> stampCopies(const std::shared_ptr<const PageCopySource>& copies,
                                                     const std::optional<std::string>& password,
                                                     const PageScope& scope, const std::string& outputName,
                                                     const ProgressHandler& progress, const PageDrawing& draw,
                                                     const concurrency::CancellationToken& cancellation,
                                                     bool drawsAlike, bool keepsInformation);

    // Appends to `file` the appearances of its text and choice fields
    // (FormAppearances), under its own protection. Throws what the form
    // filler throws.
    void drawFormAppearances(const std::filesystem::path& file, const std::optional<std::string>& password,
                             const std::string& outputName) const;

    TemporaryLocation m_temporaryURL;
    UsageSink m_usage;
    // The copies the last estimate made, touched only on the executor (and
    // let go after it has ended, being declared before it).
    struct KeptCompression {
        std::filesystem::path source;
        std::uintmax_t sourceBytes = 0;
        std::filesystem::file_time_type sourceModified;
        std::optional<std::string> password;
        CompressionLevel level = CompressionLevel::light;
        CompressionResult result;  // its url no longer names the copy
        std::shared_ptr<const foundation::files::DetachedFile> copy;
    };
    std::vector<KeptCompression> m_keptCompressions;
    std::atomic<std::uint64_t> m_compressionPasses{0};
    concurrency::SerialExecutor m_executor;
    // The interface views, each made when first asked for.
    std::once_flag m_renderingMade, m_recognizingMade;
    std::unique_ptr<storage::PageRendering> m_rendering;
    std::unique_ptr<storage::PageRecognizing> m_recognizing;
};

// Builds the app-wide engine over the app's workspace (FileStore::shared())
// and installs the producer stamp for plain writes.
std::unique_ptr<PDFEngine> makeSharedPDFEngine();

}  // namespace quillo::pdf
