#include "quillo/library/viewer/reader/PdfPageImages.h"

#include "quillo/design/AsyncImageResponse.h"
#include "quillo/design/QtImages.h"
#include "quillo/library/viewer/reader/PdfReaderState.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Allocator.h"
#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/PageGeometry.h"
#include "platform/pdf/RendererModule.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <list>
#include <optional>
#include <utility>

namespace quillo::viewer {

namespace {

// Sides beyond this are drawn at this size and stretched by the view.
constexpr int kMaxSide = 8192;
// Files kept open: a reader's, and one more for a reader shown over it.
constexpr std::size_t kKeptOpen = 2;
// Pages drawn from one opening of a file before it is opened anew. The
// document keeps every object it has read (each page's dictionary, its
// resources, the renderer's parsed pages) for as long as it is open, so a
// long scroll would hold the objects of every page it passed; opening again
// bounds them by the pages drawn since, for the price of one opening in this
// many pages.
constexpr int kDrawsPerOpening = 48;

// The page's size in points as shown: its crop box, turned by its rotation.
graphics::Size shownSize(const pdfdoc::Page& page)
{
    return pdfdoc::displaySize(page.bounds(pdfdoc::Box::crop), pdfdoc::normalizedRotation(page.rotation()));
}

std::atomic<int> drawnPages{0};

QImage pageImage(const pdfdoc::Document* document, int index, QSize wanted)
{
    const auto page = document && index >= 0 ? document->page(index) : std::nullopt;
    if (!page)
        return {};
    if (!wanted.isValid() || wanted.isEmpty()) {
        const auto shown = shownSize(*page);
        wanted = QSize(static_cast<int>(std::lround(shown.width)), static_cast<int>(std::lround(shown.height)));
    }
    const int width = std::clamp(wanted.width(), 1, kMaxSide);
    const int height = std::clamp(wanted.height(), 1, kMaxSide);
    auto drawn = page->thumbnail(pdfdoc::Box::crop, width, height);
    if (!drawn)
        return {};
    ++drawnPages;
    return design::toQImage(std::move(*drawn));
}

// The readers' open files and the one queue that draws from them.
class ReaderFiles {
public:
    static ReaderFiles& shared()
    {
        static ReaderFiles files;
        return files;
    }

    void post(concurrency::Job job) { m_queue.post(std::move(job)); }
    // Beside the drawing queue, in order: what reads a source's page sizes.
    void postBeside(concurrency::Job job) { m_sizesQueue.post(std::move(job)); }

    // The source's file opened as it is now; null when it does not open or
    // opens locked.
    static std::unique_ptr<pdfdoc::Document> open(const QUrl& source)
    {
        std::unique_ptr<pdfdoc::Document> document;
        if (source.isLocalFile())
            document = pdfdoc::Document::open(source.toLocalFile().toStdString());
        if (document && document->isLocked())
            document.reset();
        return document;
    }

    // On the queue: draws page `index` of the source (the last page when
    // there are fewer) at the size the reader will ask for if it is the
    // widest page, fitted to `viewportWidth` at `pixelRatio`, and keeps it
    // for that request.
    void prepare(const QUrl& source, int index, qreal viewportWidth, qreal pixelRatio)
    {
        m_prepared.reset();
        const pdfdoc::Document* document = documentToDraw(source);
        index = document ? std::min(index, document->pageCount() - 1) : -1;
        const auto page = index >= 0 ? document->page(index) : std::nullopt;
        const auto shown = page ? shownSize(*page) : graphics::Size{};
        if (shown.width <= 0 || shown.height <= 0)
            return;
        const qreal scale = PdfReaderState::fittedScale(viewportWidth, shown.width);
        const QSize size(static_cast<int>(std::round(shown.width * scale * pixelRatio)),
                         static_cast<int>(std::round(shown.height * scale * pixelRatio)));
        m_prepared = Prepared{source, index, size, pageImage(document, index, size)};
    }

    // On the queue: the picture drawn ahead for this request, else null. A
    // request for the same page at another size drops it.
    QImage takePrepared(const QUrl& source, int index, QSize size)
    {
        if (!m_prepared || m_prepared->source != source || m_prepared->index != index)
            return {};
        QImage image = m_prepared->size == size ? std::move(m_prepared->image) : QImage();
        m_prepared.reset();
        return image;
    }

    // On the queue: the document to draw one of the source's pages from,
    // opened anew once kDrawsPerOpening pages were drawn from this opening.
    const pdfdoc::Document* documentToDraw(const QUrl& source)
    {
        OpenFile& file = opened(source);
        // A file changed since it was opened stays as first read, so that
        // its pages keep matching the sizes the reader laid out.
        if (file.draws >= kDrawsPerOpening && file.document && stamp(source) == file.stamp) {
            file.document.reset();
            // What the last opening read goes back to the system, not only
            // to the allocator, where another thread's arena could not use it.
            foundation::releaseFreedMemory();
            file.document = open(source);
            file.draws = 0;
        }
        ++file.draws;
        return file.document.get();
    }

    // On the queue: the source's document goes.
    void close(const QUrl& source)
    {
        if (m_prepared && m_prepared->source == source)
            m_prepared.reset();
        m_open.remove_if([&](const OpenFile& file) { return file.source == source; });
    }

private:
    // What tells one version of a file from the next.
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        bool operator==(const Stamp&) const = default;
    };

    struct OpenFile {
        QUrl source;
        std::unique_ptr<pdfdoc::Document> document;
        Stamp stamp;
        int draws = 0;  // pages drawn from this opening
    };

    ReaderFiles() = default;

    static std::optional<Stamp> stamp(const QUrl& source)
    {
        if (!source.isLocalFile())
            return std::nullopt;
        const std::filesystem::path path(source.toLocalFile().toStdString());
        std::error_code error;
        Stamp stamp{std::filesystem::file_size(path, error), {}};
        if (error)
            return std::nullopt;
        stamp.modified = std::filesystem::last_write_time(path, error);
        if (error)
            return std::nullopt;
        return stamp;
    }

    // A page drawn ahead of its request.
    struct Prepared {
        QUrl source;
        int index = 0;
        QSize size;
        QImage image;
    };

    OpenFile& opened(const QUrl& source)
    {
        const auto found = std::find_if(m_open.begin(), m_open.end(), [&](const OpenFile& file) { return file.source == source; });
        if (found != m_open.end()) {
            m_open.splice(m_open.begin(), m_open, found);
            return m_open.front();
        }
        const auto before = stamp(source);
        m_open.push_front(OpenFile{source, open(source), before.value_or(Stamp{})});
        if (m_open.size() > kKeptOpen)
            m_open.pop_back();
        return m_open.front();
    }

    // Before the queues, so that their last jobs find them.
    std::list<OpenFile> m_open;  // the latest used first
    std::optional<Prepared> m_prepared;
    concurrency::SerialExecutor m_queue{"pdf reader"};
    concurrency::SerialExecutor m_sizesQueue{"pdf reader sizes"};
};

std::vector<QSizeF> pageSizes(const pdfdoc::Document* document)
{
    std::vector<QSizeF> sizes;
    if (!document)
        return sizes;
    const int count = document->pageCount();
    sizes.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        const auto page = document->page(index);
        const auto shown = page ? shownSize(*page) : graphics::Size{};
        sizes.emplace_back(shown.width, shown.height);
    }
    return sizes;
}

}  // namespace

QQuickImageResponse* PdfPageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    const auto slash = id.indexOf(QLatin1Char('/'));
    bool ok = false;
    const int index = slash > 0 ? id.left(slash).toInt(&ok) : -1;
    const QUrl source(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()));
    auto* response = new design::AsyncImageResponse;
    ReaderFiles::shared().post([link = response->link(), source, index = ok ? index : -1, requestedSize] {
        // A page scrolled past before its turn is not drawn.
        QImage image;
        auto& files = ReaderFiles::shared();
        if (!link->cancelled)
            image = files.takePrepared(source, index, requestedSize);
        if (!link->cancelled && image.isNull())
            image = pageImage(files.documentToDraw(source), index, requestedSize);
        design::AsyncImageResponse::deliver(link, std::move(image));
    });
    return response;
}

int PdfPageProvider::pagesDrawn() { return drawnPages.load(); }

QString PdfPageImages::source(const QUrl& source, int page) const
{
    if (source.isEmpty() || page < 0)
        return {};
    design::addImageProviderOnce(qmlEngine(this), QString::fromLatin1(PdfPageProvider::kName),
                                 [] { return new PdfPageProvider; });
    return QStringLiteral("image://%1/%2/%3")
        .arg(QString::fromLatin1(PdfPageProvider::kName))
        .arg(page)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(source.toString())));
}

PdfReaderPages::PdfReaderPages(QObject* parent) : QObject(parent), m_self(std::make_shared<PdfReaderPages*>(this))
{
    // A reader draws its first page as soon as it is given a file: the
    // renderer loads while the view is still being made and laid out.
    pdfdoc::renderer::preload();
}

PdfReaderPages::~PdfReaderPages()
{
    *m_self = nullptr;
    if (!m_source.isEmpty())
        ReaderFiles::shared().post([source = m_source] { ReaderFiles::shared().close(source); });
}

void PdfReaderPages::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    const QUrl previous = std::exchange(m_source, source);
    m_sizes.clear();
    m_maxPageWidth = 0;
    emit sourceChanged();
    auto& files = ReaderFiles::shared();
    if (!previous.isEmpty())
        files.post([previous] { ReaderFiles::shared().close(previous); });
    if (source.isEmpty())
        return;
    if (m_viewportWidth > 0 && m_devicePixelRatio > 0 && m_firstPage >= 0)
        files.post([source, first = m_firstPage, width = m_viewportWidth, ratio = m_devicePixelRatio] {
            ReaderFiles::shared().prepare(source, first, width, ratio);
        });
    files.postBeside([self = m_self, source] {
        auto sizes = pageSizes(ReaderFiles::open(source).get());
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [self, source, sizes = std::move(sizes)]() mutable {
                    if (*self)
                        (*self)->take(source, std::move(sizes));
                },
                Qt::QueuedConnection);
    });
}

QSizeF PdfReaderPages::pagePointSize(int index) const
{
    return index >= 0 && index < pageCount() ? m_sizes[static_cast<std::size_t>(index)] : QSizeF();
}

void PdfReaderPages::take(const QUrl& source, std::vector<QSizeF> sizes)
{
    if (source != m_source)
        return;
    m_sizes = std::move(sizes);
    m_maxPageWidth = 0;
    for (const QSizeF& size : m_sizes)
        m_maxPageWidth = std::max(m_maxPageWidth, size.width());
    emit loaded();
}

}  // namespace quillo::viewer
