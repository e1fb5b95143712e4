#pragma once

#include "platform/ink/InkDrawing.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace quillo::signature {

class InkDrawingState;

// A surface to draw on with one finger, a stylus or the mouse, over the
// strokes of an InkDrawingState (its `drawing`), which it paints and adds its
// finished strokes to; the item itself keeps only the stroke in progress.
// Two fingers are not ink: such a touch is left to the items below (a
// scroller, a pinch), and a stroke already begun is dropped. The background
// stays transparent. Point units are the item's own.
class InkCanvasItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(InkCanvas)
    Q_PROPERTY(QObject* drawing READ drawingObject WRITE setDrawing NOTIFY drawingChanged)
    Q_PROPERTY(Tool tool READ tool WRITE setTool NOTIFY toolChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    Q_PROPERTY(bool isDrawing READ isDrawing NOTIFY isDrawingChanged)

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

    // The tool a new stroke starts with.
    ink::InkingTool inkingTool() const;

    void paint(QPainter* painter) override;

signals:
    void drawingChanged();
    void toolChanged();
    void colorChanged();
    void lineWidthChanged();
    void isDrawingChanged();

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

    QPointer<InkDrawingState> m_drawing;
    Tool m_tool = Pen;
    QColor m_color = Qt::black;
    qreal m_lineWidth = 6;
    std::optional<ink::Stroke> m_live;
    std::optional<int> m_strokePoint;  // the finger drawing the live stroke
};

}  // namespace quillo::signature
