#pragma once

#include "QuilloConvert/docx/DocxBody.h"
#include "QuilloConvert/extraction/DocumentProfile.h"
#include "QuilloConvert/extraction/ExtractedDocument.h"
#include "platform/foundation/Files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace quillo::pdfdoc {
class Document;
}

// The converter's entry for word-processing files: an extracted PDF in, the
// bytes of a .docx package out. One synchronous call that keeps nothing
// between calls (the pages are worked on side by side on the shared pool
// while it runs); it reads the extracted document, the PDF file that
// document names and QUILLO_ENGINE, which chooses the layout engine anew for
// every conversion.
namespace quillo::convert::DocxWriter {

struct Options {
    // Every flag is given: there is no default conversion.
    Options(bool mergeParagraphs, bool detectRTL, bool includeImages)
        : mergeParagraphs(mergeParagraphs), detectRTL(detectRTL), includeImages(includeImages)
    {
    }
    // How the app converts to Word, and what quillo-convert does unless told
    // otherwise: lines joined into paragraphs, right-to-left paragraphs
    // found, pictures kept.
    static Options wordJob() { return Options(true, true, true); }
    bool mergeParagraphs;  // join lines into paragraphs (the hybrid engine only)
    bool detectRTL;        // find right-to-left paragraphs (both engines)
    bool includeImages;    // cut the pictures out of the pages and place them
    PageProgress onPage;   // each page laid out and written, whichever engine did it
};

enum class Engine { hybrid, port };

struct EngineChoice {
    Engine engine = Engine::hybrid;
    bool routesPagesToPort = true;  // the hybrid engine hands some pages to the port engine
    friend bool operator==(const EngineChoice&, const EngineChoice&) = default;
};

// From the value of QUILLO_ENGINE (null when unset): unset or exactly
// "hybrid" is the hybrid engine with its routing, exactly "port" the port
// engine, anything else the hybrid engine without routing.
EngineChoice engineChoice(const char* value);

// A page as a stream gives it: what was extracted and the pictures cut out
// of it (as ImageRegions::extract cuts them; none when none are asked for).
struct StreamedPage {
    ExtractedPage page;
    std::vector<ImageRegions::Extracted> pictures;
};

// Pages given to an engine as it lays them out rather than held in the
// document, whose url still names the file: `count` pages in order, page p
// made by `page(p, worker)` on the worker that lays it out and let go once
// it is written, with the census of every page taken beforehand (`quality`).
// Their pictures come with them instead of from the image map.
struct PageStream {
    std::size_t count = 0;
    ProductionQuality quality = ProductionQuality::good;
    std::function<StreamedPage(std::size_t p, unsigned worker)> page;
    // Runs `use` with the open PDF that `worker` reads its pages from, for
    // an engine that reads more of a page than the stream gives; when empty,
    // the engine opens the file for each worker itself.
    std::function<void(unsigned worker, const std::function<void(const pdfdoc::Document&)>& use)> document;
};

// What each engine is given. References stay valid for the call only.
struct HybridInput {
    const ExtractedDocument& document;
    bool mergeParagraphs;
    bool detectRTL;
    const ImageMap& images;
    const pdfdoc::Document* pdf;  // the source opened for this call; null when it does not open (or the stream gives it)
    bool routesPagesToPort;
    const PageProgress* onPage = nullptr;  // after each page
    const PageStream* stream = nullptr;    // the pages, when not the document's
};
struct PortInput {
    const ExtractedDocument& document;
    bool detectRTL;
    const ImageMap& images;
    const PageProgress* onPage = nullptr;  // after each page
    const PageStream* stream = nullptr;    // the pages, when not the document's
};

// The two layout engines behind the entry. Each writes a body for any
// document to the output it is given, and places only pictures taken from
// the image map (or the stream).
struct Engines {
    std::function<void(const HybridInput&, BodyOut&)> hybrid;
    std::function<void(const PortInput&, BodyOut&)> port;
};

// The engines this build links. An engine that is not linked yet is empty;
// a conversion that chooses it gets pageSectionsBody instead.
const Engines& installedEngines();

// One empty section per page at the page's size: the body written when the
// chosen engine is not in the build, so the package still has the source's pages.
DocxBody pageSectionsBody(const ExtractedDocument& document);

// The package bytes. Never fails within the archive's limits (ZipFailure past them).
std::vector<std::uint8_t> build(const ExtractedDocument& document, const Options& options, const Engines& engines);
std::vector<std::uint8_t> data(const ExtractedDocument& document, const Options& options);

// data() written in one atomic write: a temporary file moved over the
// location. Throws the file system's foundation::files::FileError unchanged
// (a missing folder, no permission); nothing is left written in part.
void write(const ExtractedDocument& document, const std::filesystem::path& location, const Options& options);

// The PDF at `pdf` extracted and written to `location`, the same bytes as
// write(PDFExtractor::extract(pdf), location, options). With an installed
// engine the pages are read twice, side by side: once for the document's
// census, then each as it is laid out, its pictures cut then and its
// extraction let go once it is written, and the body written so far kept
// in unnamed files in the location's folder until the package is written
// from them, so that memory stays flat in the page count (the port engine's
// pages likewise). `onRead` reports the pages read as extract's progress does,
// and the file is written with `protection`. Throws PDFExtractor's
// ExtractionError and what write throws.
void convert(const std::filesystem::path& pdf, const std::filesystem::path& location, const Options& options,
             const PageProgress& onRead = {},
             foundation::files::FileProtection protection = foundation::files::FileProtection::none);

// The body convert() writes for the PDF at `pdf`, given to `body` a page at a
// time as the pages are laid out, for a caller that makes a file of another
// kind of it (the pictures placed numbered as the package would number them).
// Throws PDFExtractor's ExtractionError.
void writeBody(const std::filesystem::path& pdf, BodyOut& body, const Options& options,
               const PageProgress& onRead = {});

}  // namespace quillo::convert::DocxWriter

namespace quillo::convert::ImageRegions {

// Every page's pictures at 2 pixels per point (at most 5,600 on the longer
// side, never below 0.2 per point), as PNG. A page with visible text gets
// its image areas; a page without (a scan) its whole media box. Never fails:
// a PDF that does not open gives no pictures, a picture that does not render
// is missing.
ImageMap extract(const ExtractedDocument& document);

}  // namespace quillo::convert::ImageRegions
