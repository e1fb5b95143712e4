/*
 * Renders the first pages of a PDF to images and hands them to QML through an image provider.
 * setFile() starts a load that opens and draws the document on the engine's executor, then returns
 * to the main one to publish the pages. They go to a board shared by the whole process, because
 * the provider is asked for an image by a text id and has no pointer to the preview. The key in
 * that id ties the two together, and the destructor takes the entry off the board.
 */
#include "quillo/flows/PDFPagePreview.h"

#include "quillo/flows/Previews.h"
#include "quillo/pdf/engine/PDFEngine.h"

#include "quillo/design/QtImages.h"

#include "platform/concurrency/Executor.h"
#include "platform/foundation/Localized.h"
#include "platform/imaging/Image.h"

#include <QQmlEngine>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace quillo::flows {

namespace {

// The pages of every live preview, by key; QImage shares its pixels, so a
// page handed out is never copied.
class PreviewBoard {
public:
    static PreviewBoard& shared()
    {
        // A function-local static is built once even when several threads arrive together.
        static PreviewBoard board;
        return board;
    }
    void post(const std::string& key, std::vector<QImage> pages)
    {
        std::lock_guard lock(m_mutex);
        m_pages.insert_or_assign(key, std::move(pages));
    }
    void remove(const std::string& key)
    {
        std::lock_guard lock(m_mutex);
        m_pages.erase(key);
    }
    QImage page(const std::string& key, int index) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_pages.find(key);
        // A key already removed or an index out of range gives a null image, so a late request
        // from QML is harmless.
        if (found == m_pages.end() || index < 0 || index >= static_cast<int>(found->second.size()))
            return {};
        return found->second[static_cast<std::size_t>(index)];
    }

private:
    // Pages are posted from the main thread, while Qt may call an image provider from its own
    // loading thread.
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<QImage>> m_pages;
};

std::string nextKey()
{
    // Keys are "p1", "p2" and so on, never reused while the process runs, so two previews cannot
    // read each other's pages.
    static std::atomic<std::uint64_t> counter{0};
    return "p" + std::to_string(++counter);
}

}  // namespace

PDFPagePreview::PDFPagePreview(pdf::PDFEngine& engine, QObject* parent)
    : QObject(parent), m_engine(engine), m_key(nextKey())
{
}

PDFPagePreview::~PDFPagePreview() { PreviewBoard::shared().remove(boardKey()); }

void PDFPagePreview::setFile(std::filesystem::path file)
{
    if (m_file == file)
        return;
    m_file = std::move(file);
    // The load for the previous file is cancelled first, so it does not go on drawing pages nobody
    // will look at.
    m_loading.cancel();
    m_loading = m_tasks.spawn(load(m_file));
}

concurrency::Task<void> PDFPagePreview::load(std::filesystem::path file)
{
    co_await concurrency::on(m_engine.executor());
    std::vector<std::shared_ptr<const imaging::Image>> pictures;
    auto document = openOrNothing(file);
    if (!document)
        co_return;  // the progress indicator stays
    const int n = std::min(document->pageCount(), kMaxPages);
    for (int i = 0; i < n; ++i) {
        // Checked before each page, so a cancelled load stops after at most the page it is
        // drawing.
        co_await concurrency::checkCancellation();
        const auto page = document->page(i);
        auto picture = page ? pdf::PDFEngine::pageImage(*page, kDPI) : std::nullopt;
        // A page that cannot be drawn is left out, so indexes count pictures and not PDF pages: if
        // the third of five fails, the fourth page has index 2.
        if (picture && !picture->isEmpty())
            pictures.push_back(std::make_shared<const imaging::Image>(std::move(*picture)));
    }
    document.reset();  // closed where it was read
    co_await concurrency::on(concurrency::MainExecutor::shared());
    std::vector<QImage> pages;
    pages.reserve(pictures.size());
    for (auto& picture : pictures)
        pages.push_back(design::toQImage(std::move(picture)));
    setPages(std::move(pages));
}

void PDFPagePreview::setPages(std::vector<QImage> pages)
{
    // Taken before the pages change, to tell afterwards whether the counter really reads
    // differently.
    const QString counter = counterText();
    m_pages = std::move(pages);
    // The old entry is removed before m_version moves on, while boardKey() still gives the key it
    // was posted under.
    PreviewBoard::shared().remove(boardKey());
    ++m_version;
    PreviewBoard::shared().post(boardKey(), m_pages);
    emit pagesChanged();
    if (counterText() != counter)
        emit counterChanged();
}

void PDFPagePreview::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    emit indexChanged();
    emit counterChanged();
}

void PDFPagePreview::setUsesGrid(bool usesGrid)
{
    if (m_usesGrid == usesGrid)
        return;
    m_usesGrid = usesGrid;
    emit usesGridChanged();
}

QString PDFPagePreview::counterText() const
{
    if (m_pages.empty())
        return {};
    // Indexes start at 0 and the counter at 1: index 0 of 12 pages reads "1/12".
    return QString::fromStdString(
        foundation::localizedFormat("%lld/%lld", "%lld/%lld", static_cast<long long>(m_index + 1),
                                    static_cast<long long>(m_pages.size())));
}

QString PDFPagePreview::layoutSymbol() const
{
    // Symbol and label both name the layout a tap would switch to, not the one on screen.
    return m_usesGrid ? QStringLiteral("rectangle.portrait") : QStringLiteral("square.grid.2x2");
}

QString PDFPagePreview::layoutLabel() const
{
    return QString::fromStdString(m_usesGrid ? foundation::localized("Show one page", "Show one page")
                                             : foundation::localized("Show all pages", "Show all pages"));
}

void PDFPagePreview::showPage(int index)
{
    // The index is set first, so the single-page layout opens on the chosen page.
    setIndex(index);
    setUsesGrid(false);
}

PagePreviewProvider::PagePreviewProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

QImage PagePreviewProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Splits at the first slash: "abc/2" asks for index 2 under "abc". Without a slash, with
    // nothing before it or with no number after it, ok stays false and the result is a null image.
    const auto slash = id.indexOf(QLatin1Char('/'));
    bool ok = false;
    const int index = slash > 0 ? id.mid(slash + 1).toInt(&ok) : 0;
    if (!ok)
        return {};
    QImage image = PreviewBoard::shared().page(id.left(slash).toStdString(), index);
    // Reports the full size, before any scaling.
    if (size)
        *size = image.size();
    // Scaling fits the picture inside the request: 600 by 800 asked for at 300 by 300 comes out
    // 225 by 300. A request with a zero side gets the picture unscaled.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty() && requestedSize != image.size())
        return image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QString PagePreviewImages::source(const QString& key, int index) const
{
    if (key.isEmpty() || index < 0)
        return {};
    // Registered here, before the address is returned, so the provider exists by the time QML asks
    // for the image.
    design::addImageProviderOnce(qmlEngine(this), QString::fromLatin1(PagePreviewProvider::kName),
                                 [] { return new PagePreviewProvider; });
    return QStringLiteral("image://%1/%2/%3").arg(QString::fromLatin1(PagePreviewProvider::kName), key).arg(index);
}

}  // namespace quillo::flows
