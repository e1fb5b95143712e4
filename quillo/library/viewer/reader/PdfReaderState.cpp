#include "quillo/library/viewer/reader/PdfReaderState.h"

#include <QFileSystemWatcher>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace quillo::viewer {

PdfReaderStamp currentStamp(const std::filesystem::path& file, std::int64_t revision)
{
    PdfReaderStamp stamp{file, 0, PdfReaderStamp::distantPast, revision};
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return stamp;
    stamp.size = static_cast<std::int64_t>(status.st_size);
    stamp.modifiedNanoseconds =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return stamp;
}

PdfReaderState::PdfReaderState(QObject* parent) : QObject(parent) { }

PdfReaderState::~PdfReaderState() = default;

void PdfReaderState::setUrl(const QUrl& url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    update();
}

void PdfReaderState::setRevision(qint64 revision)
{
    if (m_revision == revision)
        return;
    m_revision = revision;
    emit revisionChanged();
    update();
}

void PdfReaderState::setOpeningPage(std::optional<std::int64_t> page)
{
    if (m_openingPage == page)
        return;
    m_openingPage = page;
    emit openingPageChanged();
    update();
}

QVariant PdfReaderState::openingPageValue() const
{
    return m_openingPage ? QVariant::fromValue<qint64>(*m_openingPage) : QVariant();
}

void PdfReaderState::setOpeningPageValue(const QVariant& page)
{
    bool isNumber = false;
    const qint64 index = page.toLongLong(&isNumber);
    setOpeningPage(page.isValid() && !page.isNull() && isNumber ? std::optional<std::int64_t>(index) : std::nullopt);
}

void PdfReaderState::update()
{
    if (m_url.isEmpty() || !m_url.isLocalFile())
        return;
    const std::filesystem::path file = m_url.toLocalFile().toStdString();
    PdfReaderStamp stamp = currentStamp(file, m_revision);
    watch(file);
    // A load on its way decides whether a document shows; until it reports,
    // the same stamp asks for nothing more.
    if (m_loaded == stamp && (hasDocument() || m_awaitingLoad))
        return;
    m_loaded = std::move(stamp);

    // Back to the page the user is on, unless the opening page still has to
    // be shown once (it wins over the current page).
    m_target.reset();
    if (hasDocument() && m_currentPage)
        m_target = *m_currentPage;
    if (m_openingPage && !m_hasJumped) {
        setHasJumped();
        m_target = *m_openingPage;
    }
    m_awaitingLoad = true;
    emit isLoadingChanged();
    ++m_loadCount;
    // The same file under a source of its own: a view's document opens it
    // anew instead of keeping the old one.
    m_source = m_url;
    m_source.setQuery(QStringLiteral("load=%1").arg(m_loadCount));
    emit reloadRequested();
}

void PdfReaderState::documentLoaded(int pageCount, qreal widestPageWidth)
{
    if (!m_awaitingLoad)
        return;
    m_awaitingLoad = false;
    emit isLoadingChanged();
    const int count = std::max(pageCount, 0);
    struct stat st;
    const bool missing = count == 0 && m_url.isLocalFile()
        && ::stat(m_url.toLocalFile().toLocal8Bit().constData(), &st) != 0 && errno == ENOENT;
    if (m_pageCount != count || m_missing != missing) {
        m_pageCount = count;
        m_missing = missing;
        emit hasDocumentChanged();
    }
    m_widestPageWidth = count > 0 && widestPageWidth > 0 ? widestPageWidth : 0;
    // Every newly loaded document fills the width once.
    m_fitted = false;
    refit();
    const auto target = std::exchange(m_target, std::nullopt);
    m_currentPage.reset();
    if (!target || *target < 0 || count == 0)
        return;
    const int page = static_cast<int>(std::min<std::int64_t>(*target, count - 1));
    m_currentPage = page;
    emit jumpRequested(page);
}

int PdfReaderState::startPage() const
{
    return m_target ? static_cast<int>(std::clamp<std::int64_t>(*m_target, 0, std::numeric_limits<int>::max())) : 0;
}

void PdfReaderState::setCurrentPage(int page)
{
    m_currentPage = page >= 0 ? std::optional<int>(page) : std::nullopt;
}

void PdfReaderState::setScale(qreal scale)
{
    if (!m_fitted)
        return;
    const qreal clamped = std::clamp(scale, m_minimumScale, maximumScale());
    if (clamped == m_scale)
        return;
    m_scale = clamped;
    emit scaleChanged();
}

void PdfReaderState::setViewportWidth(qreal width)
{
    if (width == m_viewportWidth)
        return;
    m_viewportWidth = width;
    emit viewportWidthChanged();
    // A new width moves the fit with it, so the pages never stand wider
    // than the view at the smallest zoom; a zoom above the fit stays.
    const bool atFit = m_fitted && m_scale == m_minimumScale;
    if (!m_fitted || atFit)
        refit();
    else if (m_viewportWidth > 0 && m_widestPageWidth > 0) {
        m_minimumScale = fittedScale(m_viewportWidth, m_widestPageWidth);
        setScale(m_scale);
        emit scaleChanged();
    }
}

void PdfReaderState::refit()
{
    const bool wasFitted = std::exchange(m_fitted, false);
    if (m_viewportWidth <= 0 || m_widestPageWidth <= 0) {
        if (wasFitted)
            emit scaleChanged();
        return;
    }
    const qreal fit = fittedScale(m_viewportWidth, m_widestPageWidth);
    m_fitted = true;
    m_minimumScale = fit;
    m_scale = fit;
    emit scaleChanged();
}

void PdfReaderState::setHasJumped()
{
    if (m_hasJumped)
        return;
    m_hasJumped = true;
    emit hasJumpedChanged();
}

void PdfReaderState::watch(const std::filesystem::path& file)
{
    // A rewrite, a move into place or a removal of the file updates the
    // reader as a change of the caller's description would.
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, [this] { update(); });
    }
    const QString path = QString::fromStdString(file.string());
    const QStringList watched = m_watcher->files();
    if (watched.size() == 1 && watched.front() == path)
        return;
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (std::filesystem::exists(file))
        m_watcher->addPath(path);
}

}  // namespace quillo::viewer
