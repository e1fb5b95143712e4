#include "QuilloConvert/extraction/PDFExtractor.h"

#include "platform/pdf/Document.h"

// The extractor over the platform's text layer.
namespace quillo::convert::PDFExtractor {

std::vector<ExtractedChar> pageCharacters(const pdfdoc::Page& page)
{
    const auto layer = page.characters();
    return pageCharacters(layer.text, layer.boxes);
}

ExtractedDocument extract(const std::filesystem::path& url)
{
    auto document = pdfdoc::Document::open(url);
    if (!document)
        throw ExtractionError(ExtractionError::Code::cannotOpen, url);
    return extractPages(url, document->pageCount(), [&](int index) -> std::optional<PageText> {
        const auto page = document->page(index);
        if (!page)
            return std::nullopt;
        auto layer = page->characters();
        return PageText{page->bounds(pdfdoc::Box::media), std::move(layer.text), std::move(layer.boxes)};
    });
}

}  // namespace quillo::convert::PDFExtractor
