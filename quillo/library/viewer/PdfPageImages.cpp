/*
 * Turns a page of a local PDF into a picture for QML. PdfPageImages::source() registers the
 * provider and builds the image URL; requestImageResponse() later decodes that URL's id and posts
 * the drawing to the global thread pool. Each job opens the file for itself, so jobs share no
 * document and may finish in any order.
 */
#include "quillo/library/viewer/PdfPageImages.h"

#include "quillo/design/AsyncImageResponse.h"
#include "quillo/design/QtImages.h"

#include "platform/imaging/Image.h"
#include "platform/pdf/Document.h"
#include "platform/pdf/PageGeometry.h"

#include <QQmlEngine>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace quillo::viewer {

namespace {

// Sides beyond this are drawn at this size and stretched by the view.
constexpr int kMaxSide = 8192;

QImage pageImage(const QString& file, int index, QSize wanted)
{
    const auto document = pdfdoc::Document::open(file.toStdString());
    if (!document || document->isLocked())
        return {};
    const auto page = document->page(index);
    if (!page)
        return {};
    // A request with just one side set counts as empty too and gets the page's own size, one pixel
    // per point.
    if (!wanted.isValid() || wanted.isEmpty()) {
        const auto box = page->bounds(pdfdoc::Box::crop);
        // A quarter turn swaps the sides: a 612 by 792 box rotated by 90 is drawn 792 by 612.
        const bool turned = pdfdoc::normalizedRotation(page->rotation()) % 180 != 0;
        wanted = QSize(static_cast<int>(std::lround(turned ? box.height : box.width)),
                       static_cast<int>(std::lround(turned ? box.width : box.height)));
    }
    const int width = std::clamp(wanted.width(), 1, kMaxSide);
    const int height = std::clamp(wanted.height(), 1, kMaxSide);
    auto drawn = page->thumbnail(pdfdoc::Box::crop, width, height);
    if (!drawn)
        return {};
    return design::toQImage(std::move(*drawn));
}

}  // namespace

QQuickImageResponse* PdfPageProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    // The first slash ends the page number, as source() percent-encodes those of the file's URL.
    const auto slash = id.indexOf(QLatin1Char('/'));
    bool ok = false;
    const int index = slash > 0 ? id.left(slash).toInt(&ok) : -1;
    const QUrl source(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()));
    const QString file = ok && source.isLocalFile() ? source.toLocalFile() : QString();
    auto* response = new design::AsyncImageResponse;
    // The drawing, on a pool thread; the picture is dropped when the view
    // gave the response up meanwhile.
    QThreadPool::globalInstance()->start([link = response->link(), file, index = ok ? index : -1, requestedSize] {
        design::AsyncImageResponse::deliver(link, pageImage(file, index, requestedSize));
    });
    return response;
}

QString PdfPageImages::source(const QUrl& source, int page) const
{
    if (source.isEmpty() || page < 0)
        return {};
    design::addImageProviderOnce(qmlEngine(this), QString::fromLatin1(PdfPageProvider::kName),
                                 [] { return new PdfPageProvider; });
    // The encoded source goes in last, since a later arg() would take its "%2F" for a placeholder.
    return QStringLiteral("image://%1/%2/%3")
        .arg(QString::fromLatin1(PdfPageProvider::kName))
        .arg(page)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(source.toString())));
}

}  // namespace quillo::viewer
