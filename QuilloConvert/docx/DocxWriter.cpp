/*
 * Makes the word-processing package by two routes. With an extracted document in memory, the
 * pictures are cut first, the chosen layout engine fills a body, and the body and its media are
 * packaged. From a PDF path, the pages are read once for a census and then streamed to the engine,
 * which writes to a body output that is packaged when the engine returns. Both routes choose the
 * engine from the environment on each call and fall back to blank page sections when the chosen
 * engine is empty.
 */
#include "QuilloConvert/docx/DocxWriter.h"

#include "QuilloConvert/docx/DocxPackage.h"
#include "QuilloConvert/extraction/PDFExtractor.h"
#include "QuilloConvert/extraction/PerWorker.h"
#include "platform/concurrency/ParallelFor.h"
#include "platform/foundation/Files.h"
#include "platform/pdf/Document.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string_view>

namespace quillo::convert {

namespace DocxWriter {

namespace {

// What the census keeps of the pages it has read for their layout.
constexpr std::size_t kHeldBytes = std::size_t(16) << 20;

// About what a page's model takes in memory: its records, and the text of
// its characters beyond what a string holds in itself.
std::size_t approximateBytes(const ExtractedPage& page)
{
    // Capacity rather than size, because the spare room of a vector is held too. The sizeof is not
    // evaluated, so front() is fine on an empty vector.
    auto bytes = [](const auto& records) { return records.capacity() * sizeof(records.front()); };
    std::size_t total = sizeof page + bytes(page.chars) + bytes(page.rules) + bytes(page.images) + bytes(page.colourSpots)
                        + bytes(page.colourPanels) + bytes(page.sizeSpots) + bytes(page.styleSpots) + bytes(page.textRuns)
                        + bytes(page.fillShapes) + bytes(page.glyphs) + bytes(page.glyphStyles);
    // The string objects were counted with page.chars above. Only text at least as long as the
    // object itself adds its buffer, so a middling string that already sits on the heap is left
    // out; the sum is an estimate.
    for (const auto& c : page.chars)
        if (c.value.size() >= sizeof(std::string))
            total += c.value.capacity();
    return total;
}

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Points as twentieths, truncated toward zero.
std::string twips(double points)
{
    // 595.28 points become 11905.6 and are written as 11905.
    const double t = points * 20;
    // Written as a negated comparison so that NaN also gives 0, along with zero and negative
    // lengths.
    if (!(t > 0))
        return "0";
    // The cap keeps the cast within the range of long long, even for an infinite length.
    return std::to_string(static_cast<long long>(std::min(t, 1e15)));
}

std::string sectionProperties(const ExtractedPage& page)
{
    // Margins are all zero, so the section is the bare page. Only a page wider than it is high is
    // marked landscape; a square one is not.
    std::string out = "<w:sectPr><w:pgSz w:w=\"" + twips(page.size.width) + "\" w:h=\"" + twips(page.size.height) + "\"";
    if (page.size.width > page.size.height)
        out += " w:orient=\"landscape\"";
    out += "/><w:pgMar w:top=\"0\" w:right=\"0\" w:bottom=\"0\" w:left=\"0\" w:header=\"0\" w:footer=\"0\""
           " w:gutter=\"0\"/></w:sectPr>";
    return out;
}

}  // namespace

EngineChoice engineChoice(const char* value)
{
    // Must come before the string_view below, which may not be built from a null pointer.
    if (!value)
        return {Engine::hybrid, true};
    const std::string_view v(value);
    if (v == "port")
        return {Engine::port, false};
    // The comparison is exact: "Hybrid" with a capital still selects the hybrid engine, but
    // without its routing.
    return {Engine::hybrid, v == "hybrid"};
}

DocxBody pageSectionsBody(const ExtractedDocument& document)
{
    DocxBody body;
    body.documentXML = kDeclaration;
    body.documentXML += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    // WordprocessingML keeps a section's properties in the last paragraph of that section, except
    // for the final section, whose properties stand directly in the body. Three pages therefore
    // give two paragraphs and one bare w:sectPr; no pages give an empty body.
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        const std::string section = sectionProperties(document.pages[i]);
        if (i + 1 < document.pages.size())
            body.documentXML += "<w:p><w:pPr>" + section + "</w:pPr></w:p>";
        else
            body.documentXML += section;
    }
    body.documentXML += "</w:body></w:document>";
    return body;
}

std::vector<std::uint8_t> build(const ExtractedDocument& document, const Options& options, const Engines& engines)
{
    // Read for every conversion: a process may change it between two.
    const EngineChoice choice = engineChoice(std::getenv("QUILLO_ENGINE"));
    // A local that outlives the engine call, since the engine's input holds only a reference to
    // it.
    const ImageMap images = options.includeImages ? ImageRegions::extract(document) : ImageMap{};
    DocxBody body;
    // The engine is tested as well as the choice, because calling an empty std::function throws.
    if (choice.engine == Engine::port && engines.port) {
        engines.port(PortInput{document, options.detectRTL, images, &options.onPage}, body);
    } else if (choice.engine == Engine::hybrid && engines.hybrid) {
        // The PDF stays open for the length of this call only. One that does not open is passed on
        // as null, and the engine runs all the same.
        const auto pdf = pdfdoc::Document::open(document.url);
        engines.hybrid(HybridInput{document, options.mergeParagraphs, options.detectRTL, images, pdf.get(),
                                   choice.routesPagesToPort, &options.onPage},
                       body);
    } else {
        body = pageSectionsBody(document);
    }
    return package(body.documentXML, body.media);
}

std::vector<std::uint8_t> data(const ExtractedDocument& document, const Options& options)
{
    return build(document, options, installedEngines());
}

namespace {

void writeBytes(const std::filesystem::path& location, const std::vector<std::uint8_t>& bytes,
                foundation::files::FileProtection protection = foundation::files::FileProtection::none)
{
    foundation::files::writeFileAtomically(location, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                           protection);
}

}  // namespace

void write(const ExtractedDocument& document, const std::filesystem::path& location, const Options& options)
{
    // The whole package is built before the location is touched, so a failure while building
    // leaves an existing file as it was.
    writeBytes(location, data(document, options));
}

void writeBody(const std::filesystem::path& pdf, BodyOut& body, const Options& options, const PageProgress& onRead)
{
    const EngineChoice choice = engineChoice(std::getenv("QUILLO_ENGINE"));
    const Engines& engines = installedEngines();
    const bool port = choice.engine == Engine::port;
    // Without the engine there is nothing to stream to: the document is extracted whole and its
    // blank sections are written in one piece, with no pictures placed.
    if (port ? !engines.port : !engines.hybrid) {
        const DocxBody sections = pageSectionsBody(PDFExtractor::extract(pdf, onRead));
        body.write(sections.documentXML);
        return;
    }
    PDFExtractor::PageSource source(pdf);
    // The census: every page read and counted, and the pages that read. The
    // first pages read are kept for the layout up to kHeldBytes, so that a
    // short document is read once; the others are read again when laid out.
    DocumentProfile census;
    // Maps a stream position to a page index in the PDF. If page 1 of pages 0 to 3 does not read,
    // this holds 0, 2, 3, and position 1 means page 2.
    std::vector<int> readable;
    std::vector<std::optional<ExtractedPage>> held;
    std::size_t heldBytes = 0;
    // The callback changes census, readable and held without a lock, so it relies on being called
    // for one page at a time, in page order.
    source.readInOrder(
        [&](int index, ExtractedPage page) {
            census.add(page);
            readable.push_back(index);
            // Measured before the page is moved from below.
            const std::size_t bytes = approximateBytes(page);
            // The first test holds only while every earlier page was kept, so held stays an
            // unbroken run from the start and held[p] and readable[p] name the same page. With
            // pages of 10, 8 and 1 MiB only the first is kept: the second passes the limit, and
            // the third then fails this test although it would fit.
            if (held.size() + 1 == readable.size() && heldBytes + bytes <= kHeldBytes) {
                heldBytes += bytes;
                held.push_back(std::move(page));
            }
        },
        onRead);
    std::mutex heldMutex;
    // Gives a held page out once and leaves its slot empty, so its memory goes with the caller's
    // copy; a second request for it reads the PDF again. The lock is there because several workers
    // may ask at once.
    auto heldPage = [&](std::size_t p) -> std::optional<ExtractedPage> {
        const std::lock_guard lock(heldMutex);
        return p < held.size() ? std::exchange(held[p], std::nullopt) : std::nullopt;
    };
    // The functions capture this call's locals by reference, so the engine must be done with the
    // stream when it returns. The census is complete by now, as its quality is taken here.
    const PageStream stream{readable.size(), census.productionQuality(),
                            [&](std::size_t p, unsigned worker) {
                                StreamedPage streamed;
                                if (auto kept = heldPage(p)) {
                                    // Moved into place first, because the picture cutting below
                                    // reads streamed.page. A held page has no open PDF page with
                                    // it, so the worker's document is used to open one.
                                    streamed.page = std::move(*kept);
                                    if (options.includeImages)
                                        source.withDocument(worker, [&](const pdfdoc::Document& document) {
                                            if (const auto pdfPage = document.page(readable[p]))
                                                streamed.pictures = ImageRegions::pictures(*pdfPage, streamed.page);
                                        });
                                    return streamed;
                                }
                                // A page not held is extracted again, and its pictures are cut
                                // inside the callback, while its PDF page is at hand.
                                auto page = source.page(readable[p], worker,
                                                        [&](const pdfdoc::Page& pdfPage, const ExtractedPage& read) {
                                                            if (options.includeImages)
                                                                streamed.pictures = ImageRegions::pictures(pdfPage, read);
                                                        });
                                if (page)
                                    streamed.page = std::move(*page);
                                else
                                    streamed.page.index = readable[p];  // read for the census, so never expected
                                return streamed;
                            },
                            [&](unsigned worker, const std::function<void(const pdfdoc::Document&)>& use) {
                                source.withDocument(worker, use);
                            }};
    // Carries the file and the upright copy but no pages; the engine takes those from the stream.
    ExtractedDocument document;
    document.url = source.file();
    document.uprightCopy = source.uprightCopy();
    const ImageMap none;
    if (port)
        engines.port(PortInput{document, options.detectRTL, none, &options.onPage, &stream}, body);
    else
        engines.hybrid(HybridInput{document, options.mergeParagraphs, options.detectRTL, none, nullptr,
                                   choice.routesPagesToPort, &options.onPage, &stream},
                       body);
}

void convert(const std::filesystem::path& pdf, const std::filesystem::path& location, const Options& options,
             const PageProgress& onRead, foundation::files::FileProtection protection)
{
    const EngineChoice choice = engineChoice(std::getenv("QUILLO_ENGINE"));
    const Engines& engines = installedEngines();
    // The same test as in writeBody, made first so that no spool is opened for a document that is
    // held whole anyway.
    if (choice.engine == Engine::port ? !engines.port : !engines.hybrid) {
        writeBytes(location, data(PDFExtractor::extract(pdf, onRead), options), protection);
        return;
    }
    // The body waits beside the package in unnamed files, so that it is not
    // held whole; in memory where the folder's file system has none.
    const auto spooled = SpooledBody::beside(location);
    DocxBody held;
    // The cast gives both arms of the conditional one type. If the engine throws, neither write
    // below is reached and the location keeps its earlier file.
    writeBody(pdf, spooled ? static_cast<BodyOut&>(*spooled) : held, options, onRead);
    if (spooled)
        spooled->writePackage(protection);
    else
        writeBytes(location, package(held.documentXML, held.media), protection);
}

}  // namespace DocxWriter

namespace ImageRegions {

ImageMap extract(const ExtractedDocument& document)
{
    ImageMap map;
    const auto pdf = pdfdoc::Document::open(document.url);
    if (!pdf)
        return map;
    const auto& pages = document.pages;
    const unsigned helpers = pageHelpers(pages.size());
    // Pages are cut side by side, each worker from a document of its own,
    // and their pictures gathered in page order.
    PerWorker<const pdfdoc::Document> sources(
        pdf.get(), [&]() -> std::unique_ptr<const pdfdoc::Document> { return pdfdoc::Document::open(document.url); },
        helpers + 1);
    concurrency::parallelInOrder(
        pages.size(), helpers, 4 * (helpers + 1),
        [&](std::size_t p, unsigned worker) {
            return sources.with(worker, [&](const pdfdoc::Document* source) {
                const ExtractedPage& page = pages[p];
                // The index comes from the extracted document, so it is checked against the file
                // as opened now; a page outside it gives no pictures.
                if (page.index < 0 || page.index >= source->pageCount())
                    return std::vector<Extracted>{};
                const auto pdfPage = source->page(static_cast<int>(page.index));
                return pdfPage ? pictures(*pdfPage, page) : std::vector<Extracted>{};
            });
        },
        [&](std::size_t p, std::vector<Extracted> pictures) {
            // A page without pictures gets no entry, so a reader of the map must take a missing
            // index as none.
            if (!pictures.empty())
                map.emplace(pages[p].index, std::move(pictures));
        });
    return map;
}

}  // namespace ImageRegions

}  // namespace quillo::convert
