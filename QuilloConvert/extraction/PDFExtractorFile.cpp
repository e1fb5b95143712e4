#include "QuilloConvert/extraction/PDFExtractor.h"

#include "platform/pdf/Document.h"

// The extractor over the platform's text layer.
namespace quillo::convert::PDFExtractor {

std::vector<ExtractedChar> pageCharacters(const pdfdoc::Page& page)
{
    const auto layer = page.characters();
    return pageCharacters(layer.text, layer.boxes);
}

ExtractedDocument extract(const std::filesystem::path& url) { return extract(url, {}); }

ExtractedDocument extract(const std::filesystem::path& url, const PageProgress& onPage)
{
    auto document = pdfdoc::Document::open(url);
    if (!document)
        throw ExtractionError(ExtractionError::Code::cannotOpen, url);
    // Without its password no page of a locked file can be read: converting
    // it would give an empty document that looks like a success.
    if (document->isLocked())
        throw ExtractionError(ExtractionError::Code::locked, url);
    const int total = document->pageCount();
    // The page loop asks for page i once pages 0 … i − 1 are done.
    auto extracted = extractPages(url, total, [&](int index) -> std::optional<PageText> {
        if (onPage && index > 0)
            onPage(index, total);
        const auto page = document->page(index);
        if (!page)
            return std::nullopt;
        auto layer = page->characters();
        return PageText{page->bounds(pdfdoc::Box::media), std::move(layer.text), std::move(layer.boxes)};
    });
    if (onPage)
        onPage(total, total);
    return extracted;
}

}  // namespace quillo::convert::PDFExtractor
