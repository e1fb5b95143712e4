// The text of documents: their own text layer, text recognised on pages and
// pictures, and searchable copies of scans.

#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PageScope.h"
#include "quillo/pdf/engine/RecognizedPage.h"
#include "quillo/pdf/engine/RecognizedText.h"
#include "quillo/storage/PageRecognizing.h"

#include "platform/imaging/Image.h"
#include "platform/vision/TextRecognition.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/TextHelpers.h"

#include <cmath>

namespace quillo::pdf {

namespace {

// Used by extractText alone; recognizePages draws at the resolution its caller asks for.
constexpr double kExtractionDPI = 200;
constexpr double kSearchableDPI = 200;

// The whole document's text: its pages' text joined by line breaks.
std::string documentText(const pdfdoc::Document& document)
{
    // A page that cannot be had adds neither text nor separator, while an empty page still adds
    // its line break: three pages without text give "\n\n", not "". Callers therefore test the
    // result with nilIfBlank instead of empty().
    std::string text;
    const int count = document.pageCount();
    for (int i = 0; i < count; ++i) {
        if (const auto page = document.page(i))
            text += (i ? "\n" : "") + page->text();
    }
    return text;
}

// The search index's view of the engine.
class EngineRecognizing final : public storage::PageRecognizing {
public:
    explicit EngineRecognizing(PDFEngine& engine) : m_engine(engine) { }
    concurrency::Task<std::vector<storage::RecognizedPageText>> recognizePageTexts(std::filesystem::path file,
                                                                                   std::vector<std::string> languages,
                                                                                   double dpi) override
    {
        return m_engine.recognizePageTexts(std::move(file), std::move(languages), dpi);
    }

private:
    // Not owned: the engine makes this object for itself and holds it, so the reference is good
    // for as long as the object is.
    PDFEngine& m_engine;
};

std::vector<vision::TextObservation> observe(const imaging::Image& image, const std::vector<std::string>& languages,
                                             std::optional<int> resolution)
{
    // A resolution is set when a page of known size was drawn. For a loose picture it stays
    // absent, since the pixels alone do not tell how large the original was.
    vision::TextRecognitionRequest request;
    request.recognitionLanguages = languages;
    request.resolution = resolution;
    return request.perform(image);
}

std::vector<RecognizedText> recognizedTexts(const std::vector<vision::TextObservation>& observations)
{
    // The boxes are copied unscaled, as shares of the picture's width and height, so they hold at
    // whatever resolution the page was drawn.
    std::vector<RecognizedText> texts;
    texts.reserve(observations.size());
    for (const auto& o : observations)
        texts.push_back({o.string, o.confidence,
                         {o.boundingBox.x, o.boundingBox.y, o.boundingBox.width, o.boundingBox.height}});
    return texts;
}

// The page drawn upright at `dpi` and what is recognised on it; nothing for a
// page that is missing or does not render.
std::vector<vision::TextObservation> observePage(const pdfdoc::Document& document, int index, double dpi,
                                                 const std::vector<std::string>& languages)
{
    const auto page = document.page(index);
    if (!page)
        return {};
    // The size as shown, not as stored, so that a turned page is drawn in the proportions its
    // reader sees.
    const graphics::Size shown = PDFGeometry::displaySize(*page);
    const auto size = PDFEngine::renderSize(shown, dpi);
    if (!size)
        return {};
    const auto image = page->thumbnail(pdfdoc::Box::media, size->width, size->height);
    if (!image)
        return {};
    // Worked out from the width chosen, not copied from `dpi`, so it stays true when renderSize
    // settles on another size. A page 595 points wide drawn 1653 pixels wide gives 1653 / 595 *
    // 72, rounded to 200; drawn 1190 pixels wide it gives 144.
    const int resolution = static_cast<int>(std::lround(size->width / shown.width * 72));
    return observe(*image, languages, resolution);
}

}  // namespace

std::vector<RecognizedText> PDFEngine::recognizeText(const imaging::Image& image,
                                                     const std::vector<std::string>& languages)
{
    return recognizedTexts(observe(image, languages, std::nullopt));
}

std::vector<RecognizedText> PDFEngine::recognizeText(std::span<const std::uint8_t> imageData,
                                                     const std::vector<std::string>& languages)
{
    // Data that does not decode and a picture without pixels end in the same error, so the
    // overload for images is given only a picture with content.
    const auto image = imaging::decode(imageData);
    if (!image || image->isEmpty())
        throw PDFEngineFailure(PDFEngineError::unreadableImage, "/");  // the data has no file of its own
    return recognizeText(*image, languages);
}

std::vector<std::string> PDFEngine::supportedRecognitionLanguages()
{
    return vision::TextRecognitionRequest::supportedRecognitionLanguages();
}

bool PDFEngine::hasSelectableText(const std::filesystem::path& file, const std::optional<std::string>& password)
{
    // Every failure that arrives as a standard exception becomes false, as does a file that does
    // not open. A caller cannot tell these from a document that merely has no text.
    try {
        const auto document = pdfdoc::Document::open(file);
        if (!document)
            return false;
        if (document->isLocked() && password)
            document->unlock(*password);  // a locked document has no text to find
        return nilIfBlank(documentText(*document)).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

Task<std::string> PDFEngine::extractText(std::filesystem::path file, std::vector<std::string> languages,
                                         std::optional<std::string> password, ProgressHandler progress)
{
    // The parameters are taken by value because a coroutine outlives the call that started it:
    // references to the caller's strings could dangle after this first suspension.
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    std::string own = documentText(*document);
    // The test covers the document as a whole. One page with text of its own is enough to return
    // the text layer, and the scanned pages beside it are then not recognised. The text goes back
    // untrimmed.
    if (nilIfBlank(own)) {
        concurrency::report(progress, 1.0);
        co_return own;
    }
    // A std::set runs in ascending order, so the texts are joined in page order.
    const std::set<int> indexes = PageScope::allPages().resolved(document->pageCount());
    if (indexes.empty())
        throw PDFEngineFailure::emptyPageSelection();
    std::string text;
    int done = 0;
    for (const int i : indexes) {
        // Cancellation takes effect between pages; a page already being recognised is finished
        // first.
        co_await concurrency::checkCancellation();
        {
            // Only this page's picture is alive while it is recognised.
            const auto lines = observePage(*document, i, kExtractionDPI, languages);
            std::string page;
            for (std::size_t k = 0; k < lines.size(); ++k)
                page += (k ? "\n" : "") + lines[k].string;
            // A page without lines adds an empty text; its separator stays.
            text += (done ? "\n\n" : "") + page;
        }
        // Counted after the text is joined, because `done` also decides the separator: the first
        // page gets none. Pages reading "A", nothing and "B" give "A", four line breaks, "B".
        ++done;
        concurrency::report(progress, double(done) / double(indexes.size()));
    }
    co_return text;
}

Task<std::vector<RecognizedPage>> PDFEngine::recognizePages(std::filesystem::path file, PageScope scope,
                                                            std::vector<std::string> languages, double dpi,
                                                            std::optional<std::string> password,
                                                            ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    // The scope is resolved only now because it needs the page count. A scope that leaves no page
    // is an error, not an empty result.
    const std::set<int> indexes = scope.resolved(document->pageCount());
    if (indexes.empty())
        throw PDFEngineFailure::emptyPageSelection();
    std::vector<RecognizedPage> pages;
    pages.reserve(indexes.size());
    for (const int i : indexes) {
        co_await concurrency::checkCancellation();
        // A page that does not render or shows no text still gets an entry, with an empty list, so
        // the result matches the chosen pages one for one. The size read for the progress below
        // already counts this page.
        pages.push_back({i, recognizedTexts(observePage(*document, i, dpi, languages))});
        concurrency::report(progress, double(pages.size()) / double(indexes.size()));
    }
    co_return pages;
}

Task<std::vector<storage::RecognizedPageText>> PDFEngine::recognizePageTexts(std::filesystem::path file,
                                                                             std::vector<std::string> languages,
                                                                             double dpi)
{
    // The interface of the search index has no place for a password, so none is passed on. Errors
    // of recognizePages, such as the one for a document without pages, reach the index unchanged.
    const auto pages =
        co_await recognizePages(std::move(file), PageScope::allPages(), std::move(languages), dpi, std::nullopt);
    std::vector<storage::RecognizedPageText> texts;
    texts.reserve(pages.size());
    for (const auto& page : pages)
        texts.push_back({page.pageIndex, page.text()});
    co_return texts;
}

PDFEngine::operator storage::PageRecognizing&()
{
    // Made at the first conversion. call_once lets several threads ask at the same time and still
    // get one shared object, which lives as long as the engine keeps it.
    std::call_once(m_recognizingMade, [this] { m_recognizing = std::make_unique<EngineRecognizing>(*this); });
    return *m_recognizing;
}

Task<std::filesystem::path> PDFEngine::makeSearchable(std::filesystem::path file, std::string outputName,
                                                      std::optional<std::string> password, ProgressHandler progress)
{
    co_await concurrency::on(m_executor);
    concurrency::report(progress, 0.1);
    const auto document = openDocument(file, password);
    const std::filesystem::path location = temporaryURL(outputName, "pdf");
    // A searchable copy reads the page in every language this machine can.
    const std::vector<std::string> languages = supportedRecognitionLanguages();
    const int count = document->pageCount();
    // Every page is read before any layer is added: the renderer reads the
    // document as it is, and a changed document would be re-read per page.
    std::vector<std::vector<pdfdoc::InvisibleText>> layers(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        co_await concurrency::checkCancellation();
        {
            const auto page = document->page(i);
            // A page that has text of its own keeps it and gets no second layer,
            // so nothing is found or copied twice.
            if (page && !nilIfBlank(page->text())) {
                // Recognised boxes are shares of the page picture, and this size turns them into
                // page units. On a page 600 by 800, a box at x 0.5 and y 0.25 lands at 300 and
                // 200.
                const graphics::Size shown = PDFGeometry::displaySize(*page);
                for (const auto& line : observePage(*document, i, kSearchableDPI, languages)) {
                    for (const auto& word : line.words) {
                        const auto& b = word.boundingBox;
                        layers[static_cast<std::size_t>(i)].push_back(
                            {word.string,
                             {b.x * shown.width, b.y * shown.height, b.width * shown.width, b.height * shown.height},
                             word.rightToLeft});
                    }
                }
            }
        }
        // Opening took the first 0.1 and the last 0.05 is left for writing. After two of four
        // pages this reports 0.1 + 0.85 * 0.5 = 0.525. A document without pages never gets here,
        // so `count` is not zero in the division.
        concurrency::report(progress, 0.1 + 0.85 * double(i + 1) / double(count));
    }
    for (int i = 0; i < count; ++i) {
        // An empty layer means the page had its own text, did not render or showed no words. Such
        // pages are left untouched.
        if (auto page = document->page(i); page && !layers[static_cast<std::size_t>(i)].empty())
            page->addInvisibleText(layers[static_cast<std::size_t>(i)]);
    }
    // Left without the metadata stamp: the copy is its source with a text
    // layer, and keeps the source's producer.
    if (!document->write(location))
        throw PDFEngineFailure(PDFEngineError::writeFailed, location);
    concurrency::report(progress, 1.0);
    co_return location;
}

}  // namespace quillo::pdf
