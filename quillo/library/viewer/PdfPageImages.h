#pragma once

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::viewer {

// Draws the reader's pages through the PDF platform layer, off the main
// thread: a page as every reader shows it, its annotations and form fields
// with their appearances included (Qt's PDF module leaves widgets out). A
// request names the page and the reader's source, whose query differs at
// every load, so a page of an earlier load is never shown for a later one.
// A file that does not open, or opens locked, gives no picture.
class PdfPageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kName = "quillopdfpage";

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
};

// `PdfPageImages.source(source, page)` in QML: the URL of a page of the
// reader's source. An engine without the provider is given one on first use.
class PdfPageImages final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString source(const QUrl& source, int page) const;
};

}  // namespace quillo::viewer
