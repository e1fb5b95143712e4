#pragma once

#include <QObject>
#include <QQuickAsyncImageProvider>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>
#include <vector>

namespace quillo::viewer {

// The reader's file through the PDF platform layer, off the main thread:
// opened for the pages drawn from it and kept open, opened anew every few
// dozen pages drawn so that what it has read stays bounded (see
// PdfPageProvider). One drawing job runs at a time, in the order asked. The
// page count and sizes are read beside it, from an opening of their own let
// go once read, while the page the reader will show first is drawn at the
// size it will ask for if that page is the widest; the view's request for it
// then takes that picture instead of waiting for the sizes and then the draw.

// Draws the reader's pages, a page as every reader shows it, its annotations
// and form fields with their appearances included. A request names the page
// and the reader's source, whose query differs at every load, so a page of an
// earlier load is never shown for a later one. A file that does not open, or
// opens locked, gives no picture; a request given up before its turn draws
// nothing.
class PdfPageProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* kName = "quillopdfpage";

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // Pages drawn in this process so far, for tests.
    static int pagesDrawn();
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

// The page count and the pages' sizes of the reader's source. Each new
// source is read anew and `loaded` follows, once the count and sizes of that
// source are known: a count of 0 when it is not a PDF that opens without a
// password. A load overtaken by another source reports nothing.
class PdfReaderPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY loaded)
    // The width of the widest page in points, as shown (rotation applied).
    Q_PROPERTY(qreal maxPageWidth READ maxPageWidth NOTIFY loaded)
    // Where the next source's first page will be shown, read when a source
    // is set: the viewport's width (0 draws nothing ahead), the device's
    // pixel ratio and the page shown at the top.
    Q_PROPERTY(qreal viewportWidth MEMBER m_viewportWidth)
    Q_PROPERTY(qreal devicePixelRatio MEMBER m_devicePixelRatio)
    Q_PROPERTY(int firstPage MEMBER m_firstPage)

public:
    explicit PdfReaderPages(QObject* parent = nullptr);
    ~PdfReaderPages() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    int pageCount() const { return static_cast<int>(m_sizes.size()); }
    qreal maxPageWidth() const { return m_maxPageWidth; }
    // The page's size in points as shown (its crop box, turned by its
    // rotation); empty for an index out of range.
    Q_INVOKABLE QSizeF pagePointSize(int index) const;

signals:
    void sourceChanged();
    void loaded();

private:
    void take(const QUrl& source, std::vector<QSizeF> sizes);

    QUrl m_source;
    std::vector<QSizeF> m_sizes;
    qreal m_maxPageWidth = 0;
    qreal m_viewportWidth = 0;
    qreal m_devicePixelRatio = 1;
    int m_firstPage = 0;
    // Cleared when this goes: a load that ends later finds no one to tell.
    std::shared_ptr<PdfReaderPages*> m_self;
};

}  // namespace quillo::viewer
