#pragma once

#include "platform/ink/InkDrawing.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace quillo::signature {

class InkSurface;

// A surface to draw on with one finger, a stylus or the mouse, over the
// strokes of an InkSurface (its `drawing`), which it paints and adds its
// finished strokes to; the item itself keeps only the stroke in progress.
// Two fingers are not ink: such a touch is left to the items below (a
// scroller, a pinch), and a stroke already begun is dropped. The background
// stays transparent.
//
// The item is a window onto the drawing: its top-left corner shows the
// drawing point `viewOrigin`, at `viewScale` item points per drawing point
// (by default the two spaces are one). It paints only the strokes that
// reach into the window, into a picture of its own size, so a drawing as
// long as a thousand pages costs what the view shows.
class InkCanvasItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(InkCanvas)
    Q_PROPERTY(QObject* drawing READ drawingObject WRITE setDrawing NOTIFY drawingChanged)
    Q_PROPERTY(Tool tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(bool isDrawing READ isDrawing NOTIFY isDrawingChanged)
    Q_PROPERTY(QPointF viewOrigin READ viewOrigin WRITE setViewOrigin NOTIFY viewChanged)
    Q_PROPERTY(qreal viewScale READ viewScale WRITE setViewScale NOTIFY viewChanged)
    // The pixel size of the last picture painted (for tests of its bound).
    Q_PROPERTY(QSize paintedSize READ paintedSize NOTIFY painted)

public:
    enum Tool { Pen, Marker, Eraser };
    Q_ENUM(Tool)

    explicit InkCanvasItem(QQuickItem* parent = nullptr);

    QObject* drawingObject() const;
    void setDrawing(QObject* drawing);
    Tool tool() const { return m_tool; }
    void setTool(Tool tool);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    bool isDrawing() const { return m_live.has_value(); }
    QPointF viewOrigin() const { return m_viewOrigin; }
    void setViewOrigin(QPointF origin);
    qreal viewScale() const { return m_viewScale; }
    void setViewScale(qreal scale);
    QSize paintedSize() const { return m_paintedSize; }
    // The drawing point under an item point.
    QPointF drawingPoint(QPointF itemPoint) const;

    // The tool a new stroke starts with.
    ink::InkingTool inkingTool() const;

    void paint(QPainter* painter) override;

signals:
    void drawingChanged();
    void toolChanged();
    void colorChanged();
    void lineWidthChanged();
    void isDrawingChanged();
    void viewChanged();
    void painted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    void begin(QPointF at);
    void extend(QPointF at);
    void finish();
    void drop();

    QPointer<InkSurface> m_drawing;
    Tool m_tool = Pen;
    QColor m_color = Qt::black;
    qreal m_lineWidth = 6;
    QPointF m_viewOrigin;
    qreal m_viewScale = 1;
    QSize m_paintedSize;
    std::optional<ink::Stroke> m_live;
    std::optional<int> m_strokePoint;  // the finger drawing the live stroke
};

}  // namespace quillo::signature
