#include "QuilloConvert/extraction/PDFExtractor.h"

#include "QuilloConvert/extraction/PerWorker.h"
#include "platform/concurrency/ParallelFor.h"
#include "platform/pdf/ContentStream.h"
#include "platform/pdf/Document.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

// The extractor over the platform's text layer.
namespace quillo::convert::PDFExtractor {

std::vector<ExtractedChar> pageCharacters(const pdfdoc::Page& page)
{
    const auto layer = page.characters();
    return pageCharacters(layer.text, layer.boxes);
}

ExtractedDocument extract(const std::filesystem::path& url) { return extract(url, {}); }

namespace {

// Whether some page is shown turned or cut to a crop box, so that its text
// and drawing read in page space would not be the page as shown.
bool hasTurnedOrCroppedPages(const pdfdoc::Document& document)
{
    for (int i = 0; i < document.pageCount(); ++i) {
        const auto page = document.page(i);
        if (!page)
            continue;
        const Rect media = page->bounds(pdfdoc::Box::media).standardized();
        const Rect crop = page->bounds(pdfdoc::Box::crop).standardized();
        auto apart = [](double a, double b) { return std::abs(a - b) > 0.5; };
        if (page->rotation() % 360 != 0 || apart(crop.minX(), media.minX()) || apart(crop.minY(), media.minY())
            || apart(crop.maxX(), media.maxX()) || apart(crop.maxY(), media.maxY()))
            return true;
    }
    return false;
}

// A copy of the document with every page upright at its shown size, in the
// temporary folder; null when none can be written. The file goes with the
// last holder of the path.
std::shared_ptr<const std::filesystem::path> writeUprightCopy(pdfdoc::Document& document)
{
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    if (error)
        return nullptr;
    std::string name = (folder / "quillo-upright-XXXXXX.pdf").string();
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return nullptr;
    ::close(fd);
    auto copy = std::shared_ptr<const std::filesystem::path>(new std::filesystem::path(name), [](const std::filesystem::path* p) {
        std::error_code ignored;
        std::filesystem::remove(*p, ignored);
        delete p;
    });
    for (int i = 0; i < document.pageCount(); ++i)
        if (auto page = document.page(i))
            page->makeUpright();
    return document.write(*copy) ? copy : nullptr;
}

}  // namespace

// Each worker reads with the file opened for itself: its text layer and its drawing.
struct PageSource::State {
    struct Reader {
        // The drawing is read through the document's own parser: the file is parsed once.
        explicit Reader(const pdfdoc::Document& pages) : document(pages), drawing(pages.contentFile()) { }
        std::unique_ptr<pdfdoc::Document> owned;
        const pdfdoc::Document& document;
        DrawingReader drawing;
    };
    std::unique_ptr<pdfdoc::Document> document;
    std::shared_ptr<const std::filesystem::path> upright;
    std::filesystem::path read;
    std::unique_ptr<Reader> first;
    std::unique_ptr<PerWorker<Reader>> readers;
};

PageSource::PageSource(const std::filesystem::path& url) : m_state(std::make_unique<State>())
{
    auto& s = *m_state;
    s.document = pdfdoc::Document::open(url);
    if (!s.document)
        throw ExtractionError(ExtractionError::Code::cannotOpen, url);
    // Without its password no page of a locked file can be read: converting
    // it would give an empty document that looks like a success.
    if (s.document->isLocked())
        throw ExtractionError(ExtractionError::Code::locked, url);
    // Pages are read as they are shown: a turned or cropped page from an
    // upright copy, which the rest of the conversion then reads too.
    if (hasTurnedOrCroppedPages(*s.document)) {
        s.upright = writeUprightCopy(*s.document);
        s.document = pdfdoc::Document::open(s.upright ? *s.upright : url);
        if (!s.document)
            throw ExtractionError(ExtractionError::Code::cannotOpen, url);
    }
    s.read = s.upright ? *s.upright : url;
    s.first = std::make_unique<State::Reader>(*s.document);
    s.readers = std::make_unique<PerWorker<State::Reader>>(s.first.get(), [&s]() -> std::unique_ptr<State::Reader> {
        auto own = pdfdoc::Document::open(s.read);
        if (!own)
            return nullptr;
        auto reader = std::make_unique<State::Reader>(*own);
        reader->owned = std::move(own);
        return reader;
    }, pageHelpers(static_cast<std::size_t>(pageCount())) + 1);
}

PageSource::~PageSource() = default;

int PageSource::pageCount() const { return std::max(m_state->document->pageCount(), 0); }

const std::filesystem::path& PageSource::file() const { return m_state->read; }

const std::shared_ptr<const std::filesystem::path>& PageSource::uprightCopy() const { return m_state->upright; }

std::optional<ExtractedPage> PageSource::page(int index, unsigned worker, const Alongside& alongside)
{
    return m_state->readers->with(worker, [&](State::Reader* reader) -> std::optional<ExtractedPage> {
        const auto page = reader->document.page(index);
        if (!page)
            return std::nullopt;
        auto layer = page->characters();
        ExtractedPage read = reader->drawing.page(index, PageText{page->bounds(pdfdoc::Box::media), std::move(layer.text),
                                                                  std::move(layer.boxes)});
        if (alongside)
            alongside(*page, read);
        return read;
    });
}

void PageSource::withDocument(unsigned worker, const std::function<void(const pdfdoc::Document&)>& use)
{
    m_state->readers->with(worker, [&](State::Reader* reader) { use(reader->document); });
}

void PageSource::readInOrder(const std::function<void(int index, ExtractedPage page)>& take, const PageProgress& onRead)
{
    const int pages = pageCount();
    const unsigned helpers = pageHelpers(static_cast<std::size_t>(pages));
    concurrency::parallelInOrder(
        static_cast<std::size_t>(pages), helpers, 4 * (helpers + 1),
        [&](std::size_t index, unsigned worker) { return page(static_cast<int>(index), worker); },
        [&](std::size_t index, std::optional<ExtractedPage> read) {
            if (read)
                take(static_cast<int>(index), std::move(*read));
            if (onRead && static_cast<int>(index) + 1 < pages)
                onRead(static_cast<int>(index) + 1, pages);
        });
    if (onRead)
        onRead(pages, pages);
}

ExtractedDocument extract(const std::filesystem::path& url, const PageProgress& onPage)
{
    PageSource source(url);
    ExtractedDocument extracted;
    extracted.url = source.file();
    source.readInOrder([&](int, ExtractedPage page) { extracted.pages.push_back(std::move(page)); }, onPage);
    extracted.uprightCopy = source.uprightCopy();
    return extracted;
}

}  // namespace quillo::convert::PDFExtractor
