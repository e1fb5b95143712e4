/*
 * Routes a file either to the preview sheet or to another program. setUrl classifies the URL: a
 * PDF or image stays in m_url, while an external file is launched as a detached process and leaves
 * m_url empty. The kind and the presented state are worked out from m_url when read, so urlChanged
 * serves all three properties. setUrl uses the opener and showsPdf as they stand at that moment,
 * so set both before the URL.
 */
#include "quillo/design/FilePreviewController.h"

#include <QProcess>

namespace quillo::design {

namespace {

QUrl& defaultPdfScreenUrl()
{
    static QUrl url;
    return url;
}

}  // namespace

FilePreviewController::FilePreviewController(QObject* parent) : QObject(parent) { }

void FilePreviewController::setDefaultPdfScreen(const QUrl& screen) { defaultPdfScreenUrl() = screen; }
QUrl FilePreviewController::defaultPdfScreen() { return defaultPdfScreenUrl(); }

void FilePreviewController::setUrl(const QUrl& url)
{
    if (url == m_url)
        return;
    if (url.isLocalFile() && kindOf(url) == PreviewKind::external) {
        // The desktop's application shows it in a window of its own; nothing
        // is presented here, so the binding goes back to none.
        const QString path = url.toLocalFile();
        // The first element is the program and the rest lead its arguments, so {"xdg-open"} gives
        // the path alone. An empty opener never reaches first() and ends in openFailed.
        QStringList arguments = m_opener.mid(1);
        arguments << path;
        if (m_opener.isEmpty() || !QProcess::startDetached(m_opener.first(), arguments))
            emit openFailed(path);
        if (!m_url.isEmpty()) {
            m_url.clear();
            emit urlChanged();
        }
        return;
    }
    // Only local files are previewed; anything else reads as none.
    const QUrl next = url.isLocalFile() ? url : QUrl();
    // A remote URL has turned empty by now, so with nothing presented it matches m_url and no
    // signal goes out.
    if (next == m_url)
        return;
    m_url = next;
    emit urlChanged();
}

QString FilePreviewController::kind() const
{
    if (m_url.isEmpty())
        return QStringLiteral("none");
    switch (kindOf(m_url)) {
    case PreviewKind::pdf:
        return QStringLiteral("pdf");
    case PreviewKind::image:
        return QStringLiteral("image");
    case PreviewKind::external:
        break;
    }
    return QStringLiteral("external");
}

PreviewKind FilePreviewController::kindOf(const QUrl& url) const
{
    const PreviewKind kind = previewKind(url.toLocalFile().toStdString());
    return kind == PreviewKind::pdf && !m_showsPdf ? PreviewKind::external : kind;
}

void FilePreviewController::setShowsPdf(bool shows)
{
    if (shows == m_showsPdf)
        return;
    m_showsPdf = shows;
    emit showsPdfChanged();
}

void FilePreviewController::setOpener(const QStringList& opener)
{
    if (opener == m_opener)
        return;
    m_opener = opener;
    emit openerChanged();
}

}  // namespace quillo::design
