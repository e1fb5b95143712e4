#include "quillo/pdf/text/PageTextFinder.h"

#include "platform/foundation/Unicode.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "quillo/pdf/engine/NormalizedRect.h"
#include "quillo/pdf/engine/PDFEngine.h"
#include "quillo/pdf/engine/PDFGeometry.h"
#include "quillo/pdf/engine/RecognizedText.h"
#include "quillo/pdf/text/ColourSampler.h"
#include "platform/vision/TextRecognition.h"

#include <algorithm>
#include <climits>

namespace quillo::pdf {

namespace {

using graphics::Rect;
using graphics::Size;

// The engine's own recognition, as the finder consumes it: in the languages
// given, or every installed one, so that a line is read in its own script.
// A line the recogniser cannot vouch for (one in a script none of the
// languages reads comes out as Latin nonsense) is no line: the page keeps it
// as it is rather than show or translate what was never written.
class EngineTextRecognizer final : public TextRecognizer {
public:
    explicit EngineTextRecognizer(std::vector<std::string> languages) : m_languages(std::move(languages)) { }

    std::vector<RecognizedLine> recognizeLines(const imaging::Image& image) override
    {
        std::vector<RecognizedLine> lines;
        const auto languages = m_languages.empty() ? PDFEngine::supportedRecognitionLanguages() : m_languages;
        for (const auto& text : PDFEngine::recognizeText(image, languages))
            if (text.confidence >= vision::TextObservation::trustworthyConfidence)
                lines.push_back({text.string, {text.frame.x, text.frame.y, text.frame.width, text.frame.height}});
        return lines;
    }

private:
    std::vector<std::string> m_languages;
};

std::shared_ptr<TextRecognizer>& sharedRecognizer()
{
    static std::shared_ptr<TextRecognizer> recognizer = makeEngineTextRecognizer();
    return recognizer;
}

// Opens and unlocks the file; unlike the engine's own opening, a document
// without pages is no error here (it simply has no lines).
std::unique_ptr<pdfdoc::Document> openDocument(const std::filesystem::path& file,
                                               const std::optional<std::string>& password)
{
    auto document = pdfdoc::Document::open(file);
    if (!document)
        throw PDFEngineFailure(PDFEngineError::cannotOpenDocument, file);
    if (document->isLocked() && password)
        document->unlock(*password);
    if (document->isLocked())
        throw PDFEngineFailure(PDFEngineError::documentIsLocked, file);
    return document;
}

void sampleColours(FoundTextLine& line, const ColourSampler* sampler)
{
    line.colorHex = sampler ? sampler->textHex(line.rect) : ColourSampler::defaultInk;
    line.backgroundHex = sampler ? sampler->backgroundHex(line.rect) : ColourSampler::defaultPaper;
}

}  // namespace

std::shared_ptr<TextRecognizer> makeEngineTextRecognizer(std::vector<std::string> languages)
{
    return std::make_shared<EngineTextRecognizer>(std::move(languages));
}

PageTextFinder::PageTextFinder(PDFEngine& engine, std::shared_ptr<TextRecognizer> recognizer)
    : m_engine(engine), m_recognizer(std::move(recognizer)), m_executor("PageTextFinder")
{
}

PageTextFinder::~PageTextFinder() = default;

void PageTextFinder::setSharedRecognizer(std::shared_ptr<TextRecognizer> recognizer)
{
    sharedRecognizer() = std::move(recognizer);
}

PageTextFinder& PageTextFinder::shared()
{
    static PageTextFinder finder(PDFEngine::shared(), sharedRecognizer());
    return finder;
}

std::vector<FoundTextLine> PageTextFinder::vectorLines(const pdfdoc::Page& page, const ColourSampler* sampler)
{
    std::vector<FoundTextLine> out;
    const Size shown = PDFGeometry::displaySize(page);
    const double shorter = std::min(shown.width, shown.height);
    if (!(shorter > 0))
        return out;
    for (const auto& selection : page.lines()) {
        std::string string = foundation::unicode::trimmingWhitespaceAndNewlines(selection.string);
        const Rect b = selection.bounds.standardized();
        if (string.empty() || !(b.width > 1) || !(b.height > 1))
            continue;
        FoundTextLine line;
        line.id = foundation::Uuid::random();
        line.string = std::move(string);
        const NormalizedRect r = PDFGeometry::normalizedRect(b, page);
        line.rect = {r.x, r.y, r.width, r.height};
        // The line's height on the page as shown: on a turned page that is
        // its extent across the reading direction, not the stored box's height.
        // Of that, only the share most of its characters fill: an exponent
        // on the line makes its box taller, not its type.
        line.relativeSize = line.rect.height * shown.height * vectorSizeFactor / shorter
                            * (selection.typeShare > 0 && selection.typeShare <= 1 ? selection.typeShare : 1);
        line.isVector = true;
        sampleColours(line, sampler);
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<FoundTextLine> PageTextFinder::line(const RecognizedLine& recognized, Size imageSize,
                                                  const ColourSampler* sampler)
{
    std::string string = foundation::unicode::trimmingWhitespaceAndNewlines(recognized.string);
    const double shorter = std::min(imageSize.width, imageSize.height);
    if (string.empty() || !(shorter > 0))
        return std::nullopt;
    const Rect f = recognized.frame;
    FoundTextLine line;
    line.id = foundation::Uuid::random();
    line.string = std::move(string);
    line.rect = f;
    // The box's height in pixels over the picture's shorter side: the same
    // unit as a text-layer line's size.
    line.relativeSize = f.height * imageSize.height * recognisedSizeFactor / shorter;
    line.isVector = false;
    sampleColours(line, sampler);
    return line;
}

concurrency::Task<std::vector<FoundTextLine>> PageTextFinder::lines(std::filesystem::path file,
                                                                    std::int64_t pageIndex,
                                                                    std::optional<std::string> password)
{
    co_await concurrency::on(m_executor);
    const auto document = openDocument(file, password);
    const auto page = pageIndex >= 0 && pageIndex <= INT_MAX ? document->page(static_cast<int>(pageIndex))
                                                             : std::optional<pdfdoc::Page>();
    if (!page)
        co_return std::vector<FoundTextLine>{};
    const Rect media = page->bounds(pdfdoc::Box::media);
    if (!(media.width > 0) || !(media.height > 0))
        co_return std::vector<FoundTextLine>{};

    // Drawn on the engine's executor, straight into pixels; any failure there
    // only means there is no picture to sample or recognise.
    co_await concurrency::on(m_engine.executor());
    std::optional<imaging::Image> picture;
    try {
        picture = PDFEngine::pageImage(*page, renderingDPI);
    } catch (const std::exception&) {
    }
    co_await concurrency::on(m_executor);
    if (picture && picture->isEmpty())
        picture.reset();

    std::optional<ColourSampler> sampler;
    if (picture)
        sampler.emplace(std::move(*picture));
    const ColourSampler* sampling = sampler ? &*sampler : nullptr;

    auto vector = vectorLines(*page, sampling);
    if (!vector.empty() || !sampler || !m_recognizer)
        co_return vector;

    const imaging::Image& image = sampler->image();
    std::vector<RecognizedLine> recognized;
    try {
        recognized = m_recognizer->recognizeLines(image);
    } catch (const std::exception&) {
        co_return std::vector<FoundTextLine>{};
    }
    std::vector<FoundTextLine> out;
    const Size imageSize{double(image.width), double(image.height)};
    for (const auto& r : recognized)
        if (auto found = line(r, imageSize, sampling))
            out.push_back(std::move(*found));
    co_return out;
}

}  // namespace quillo::pdf
