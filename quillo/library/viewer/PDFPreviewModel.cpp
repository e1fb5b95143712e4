/*
 * Derives a title and the share and print actions from a single PDF URL. Sharing and printing work
 * only on local files, while a title is also taken from the path of other URLs.
 */
#include "quillo/library/viewer/PDFPreviewModel.h"

#include "quillo/capture/PrintService.h"

#include <QFileInfo>
#include <QProcess>

namespace quillo::viewer {

PDFPreviewModel::PDFPreviewModel(QObject* parent) : QObject(parent) { }

void PDFPreviewModel::setUrl(const QUrl& url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
}

QString PDFPreviewModel::title() const
{
    const QString name = QFileInfo(m_url.isLocalFile() ? m_url.toLocalFile() : m_url.path()).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last suffix is cut: "a.b.pdf" gives "a.b". A leading dot, as in ".pdf", or no dot
    // at all leaves the name whole.
    return dot > 0 ? name.left(dot) : name;
}

void PDFPreviewModel::share() const
{
    if (!m_url.isLocalFile())
        return;
    // The folder, in the desktop's file manager; never through a shell.
    QProcess::startDetached(QStringLiteral("xdg-open"), {QFileInfo(m_url.toLocalFile()).absolutePath()});
}

bool PDFPreviewModel::print() const
{
    if (!m_url.isLocalFile())
        return false;
    return capture::PrintService::print({m_url.toLocalFile().toStdString()}, "Quillo");
}

}  // namespace quillo::viewer
