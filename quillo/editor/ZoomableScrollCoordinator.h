#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::editor {

// What the zoomable page scroller keeps between updates: the zoom (read and
// written both ways, with the thresholds that keep a zoom from bouncing
// between the owner and the view), the page jump asked for (carried out once
// until the request goes back to none) and the page on screen.
class ZoomableScrollCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(int pageCount READ pageCount WRITE setPageCount NOTIFY pageCountChanged)
    Q_PROPERTY(double minimumZoom READ minimumZoom CONSTANT)
    Q_PROPERTY(double maximumZoom READ maximumZoom CONSTANT)

public:
    explicit ZoomableScrollCoordinator(QObject* parent = nullptr) : QObject(parent) { }

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    int pageCount() const { return m_pageCount; }
    void setPageCount(int count);
    double minimumZoom() const;
    double maximumZoom() const;

    // Whether the view should take the owner's zoom now.
    Q_INVOKABLE bool appliesZoom(double viewScale, bool viewIsZooming) const;
    // The view's own zoom (a pinch, Ctrl+wheel), kept within 1–4 and written
    // back beyond the smaller threshold.
    Q_INVOKABLE void viewZoomed(double viewScale);
    // The offset a page request moves the content to, or −1 for none: a
    // request of -1 (none) resets, the same page twice jumps once.
    Q_INVOKABLE double jumpOffset(int requestedPage, double contentHeight, double boundsHeight);
    // Tells visiblePageReported(page) at every scroll event (from two pages up).
    Q_INVOKABLE void scrolled(double offsetY, double contentHeight, double boundsHeight);
    // The zoom a wheel step of `angleDelta` eighths of a degree gives (Ctrl+wheel is the desktop's pinch).
    Q_INVOKABLE double wheelZoom(double angleDelta) const;

signals:
    void zoomChanged();
    void pageCountChanged();
    void visiblePageReported(int page);

private:
    double m_zoom = 1;
    int m_pageCount = 0;
    int m_lastScrolledTo = -1;
};

}  // namespace quillo::editor
