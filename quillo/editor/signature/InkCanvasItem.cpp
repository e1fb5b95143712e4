#include "quillo/editor/signature/InkCanvasItem.h"

#include "quillo/editor/signature/InkDrawingState.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <QPainter>
#include <QQuickWindow>

#include <cmath>

namespace quillo::signature {

namespace {

// Points closer than this to the last one add nothing a viewer could see.
constexpr double kMinimumStep = 0.5;

}  // namespace

InkCanvasItem::InkCanvasItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setFillColor(Qt::transparent);
    setOpaquePainting(false);
    setAntialiasing(true);
}

QObject* InkCanvasItem::drawingObject() const { return m_drawing; }

void InkCanvasItem::setDrawing(QObject* drawing)
{
    auto* state = qobject_cast<InkDrawingState*>(drawing);
    if (state == m_drawing)
        return;
    if (m_drawing)
        disconnect(m_drawing, nullptr, this, nullptr);
    drop();
    m_drawing = state;
    if (m_drawing)
        connect(m_drawing, &InkDrawingState::drawingChanged, this, [this] { update(); });
    emit drawingChanged();
    update();
}

void InkCanvasItem::setTool(Tool tool)
{
    if (m_tool == tool)
        return;
    m_tool = tool;
    emit toolChanged();
}

void InkCanvasItem::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
}

void InkCanvasItem::setLineWidth(qreal width)
{
    if (m_lineWidth == width || !(width > 0))
        return;
    m_lineWidth = width;
    emit lineWidthChanged();
}

ink::InkingTool InkCanvasItem::inkingTool() const
{
    ink::InkingTool tool;
    tool.type = m_tool == Marker ? ink::InkType::marker : m_tool == Eraser ? ink::InkType::eraser : ink::InkType::pen;
    const QColor c = m_color.toRgb();
    tool.color = graphics::Color{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
    tool.width = m_lineWidth;
    return tool;
}

void InkCanvasItem::paint(QPainter* painter)
{
    if (!m_drawing)
        return;
    // Each frame is drawn whole: the strokes of a signature or a page's
    // markup take cairo well under a millisecond, and an eraser then clears
    // exactly what it should.
    ink::Drawing drawing = m_drawing->drawing();
    if (m_live)
        drawing.append(*m_live);
    if (drawing.empty())
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const int w = static_cast<int>(std::ceil(width() * ratio));
    const int h = static_cast<int>(std::ceil(height() * ratio));
    graphics::BitmapContext bitmap(w, h, /*opaque=*/false);
    if (!bitmap.isValid())
        return;
    bitmap.canvas().scale(ratio, ratio);
    drawing.draw(bitmap.canvas());
    const auto picture = bitmap.image();
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                       static_cast<qsizetype>(picture.width) * 4, QImage::Format_ARGB32_Premultiplied);
    painter->drawImage(QRectF(0, 0, width(), height()), image);
}

void InkCanvasItem::begin(QPointF at)
{
    const bool was = isDrawing();
    m_live = ink::Stroke{inkingTool(), {graphics::Point{at.x(), at.y()}}};
    // Hold on to the input: a scroller around the canvas must not take a
    // stroke over because it runs up or down.
    setKeepMouseGrab(true);
    setKeepTouchGrab(true);
    if (!was)
        emit isDrawingChanged();
    update();
}

void InkCanvasItem::extend(QPointF at)
{
    if (!m_live)
        return;
    const auto& last = m_live->points.back();
    if (std::hypot(at.x() - last.x, at.y() - last.y) < kMinimumStep)
        return;
    m_live->points.push_back({at.x(), at.y()});
    update();
}

void InkCanvasItem::finish()
{
    if (!m_live)
        return;
    auto stroke = std::move(*m_live);
    m_live.reset();
    m_strokePoint.reset();
    setKeepMouseGrab(false);
    setKeepTouchGrab(false);
    emit isDrawingChanged();
    if (m_drawing)
        m_drawing->append(std::move(stroke));  // repaints through drawingChanged
    else
        update();
}

void InkCanvasItem::drop()
{
    if (!m_live)
        return;
    m_live.reset();
    m_strokePoint.reset();
    setKeepMouseGrab(false);
    setKeepTouchGrab(false);
    emit isDrawingChanged();
    update();
}

void InkCanvasItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_drawing) {
        event->ignore();
        return;
    }
    begin(event->position());
    event->accept();
}

void InkCanvasItem::mouseMoveEvent(QMouseEvent* event)
{
    extend(event->position());
    event->accept();
}

void InkCanvasItem::mouseReleaseEvent(QMouseEvent* event)
{
    extend(event->position());
    finish();
    event->accept();
}

void InkCanvasItem::mouseUngrabEvent() { drop(); }

void InkCanvasItem::touchEvent(QTouchEvent* event)
{
    const auto& points = event->points();
    if (points.size() != 1 || !m_drawing) {
        // A second finger: a gesture, not ink.
        drop();
        event->ignore();
        return;
    }
    const auto& point = points.front();
    switch (point.state()) {
    case QEventPoint::Pressed:
        m_strokePoint = point.id();
        begin(point.position());
        break;
    case QEventPoint::Updated:
    case QEventPoint::Stationary:
        if (m_strokePoint == point.id())
            extend(point.position());
        break;
    case QEventPoint::Released:
        if (m_strokePoint == point.id()) {
            extend(point.position());
            finish();
        }
        break;
    default: break;
    }
    event->accept();
}

void InkCanvasItem::touchUngrabEvent() { drop(); }

}  // namespace quillo::signature
