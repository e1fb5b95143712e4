/*
 * Turns mouse and one-finger input into strokes and paints them over the finished strokes of the
 * attached surface. The event handlers convert positions with drawingPoint, then begin, extend and
 * finish build the live stroke, or drop discards it. finish hands the stroke to the surface, whose
 * drawingChanged signal schedules the repaint. Input and painting share the view origin and scale
 * and must map them the same way, or ink would not appear under the pointer.
 */
#include "quillo/editor/signature/InkCanvasItem.h"

#include "quillo/editor/signature/InkSurface.h"

#include "platform/graphics/Canvas.h"
#include "platform/imaging/Image.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRegion>

#include <cmath>

namespace quillo::signature {

namespace {

// Points closer than this to the last one add nothing a viewer could see.
constexpr double kMinimumStep = 0.5;

}  // namespace

InkCanvasItem::InkCanvasItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // A Qt Quick item gets neither mouse presses nor touches until it asks for them.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setFillColor(Qt::transparent);
    setOpaquePainting(false);
    setAntialiasing(true);
}

QObject* InkCanvasItem::drawingObject() const { return m_drawing; }

void InkCanvasItem::setDrawing(QObject* drawing)
{
    // An object that is not an InkSurface casts to null, which detaches the canvas.
    auto* state = qobject_cast<InkSurface*>(drawing);
    if (state == m_drawing)
        return;
    if (m_drawing)
        disconnect(m_drawing, nullptr, this, nullptr);
    // The live stroke was begun on the old surface, so it is discarded before the pointer changes
    // and is added to neither.
    drop();
    m_drawing = state;
    if (m_drawing)
        connect(m_drawing, &InkSurface::drawingChanged, this, [this] { update(); });
    emit drawingChanged();
    update();
}

void InkCanvasItem::setTool(Tool tool)
{
    if (m_tool == tool)
        return;
    // begin copies tool, color and width into the stroke, so a change made mid-stroke applies from
    // the next one and needs no repaint.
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

void InkCanvasItem::setViewOrigin(QPointF origin)
{
    if (m_viewOrigin == origin)
        return;
    m_viewOrigin = origin;
    emit viewChanged();
    update();
}

void InkCanvasItem::setViewScale(qreal scale)
{
    // The negated comparison refuses NaN as well as zero and negatives; drawingPoint and paint
    // divide by the scale.
    if (m_viewScale == scale || !(scale > 0))
        return;
    m_viewScale = scale;
    emit viewChanged();
    update();
}

// With origin (0, 100) and scale 2, item point (40, 60) is drawing point (20, 130).
QPointF InkCanvasItem::drawingPoint(QPointF itemPoint) const { return m_viewOrigin + itemPoint / m_viewScale; }

ink::InkingTool InkCanvasItem::inkingTool() const
{
    if (m_drawing)
        if (auto own = m_drawing->tool())
            return *own;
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
    // Each frame draws, whole, the strokes that reach into the window: a
    // page's markup takes cairo well under a millisecond, and an eraser
    // then clears exactly what it should.
    const graphics::Rect window{m_viewOrigin.x(), m_viewOrigin.y(), width() / m_viewScale, height() / m_viewScale};
    const auto& strokes = m_drawing->drawing().strokes();
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < strokes.size(); ++i)
        if (strokes[i]->renderBounds().intersects(window))
            shown.push_back(i);
    // The live stroke joins this local drawing last, over the finished ones; the surface's own
    // drawing is not touched.
    ink::Drawing drawing = m_drawing->drawing().subset(shown);
    if (m_live)
        drawing.append(*m_live);
    if (drawing.empty())
        return;
    const qreal ratio = this->window() ? this->window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so that a partly covered device pixel is still included: width 301 at ratio 1.5
    // gives 451.5, so 452 pixels.
    const int w = static_cast<int>(std::ceil(width() * ratio));
    const int h = static_cast<int>(std::ceil(height() * ratio));
    graphics::BitmapContext bitmap(w, h, /*opaque=*/false);
    if (!bitmap.isValid())
        return;
    auto& canvas = bitmap.canvas();
    // A drawing point p lands on pixel (p - viewOrigin) * viewScale * ratio, which is drawingPoint
    // reversed and taken to device pixels.
    canvas.scale(ratio * m_viewScale, ratio * m_viewScale);
    canvas.translate(-m_viewOrigin.x(), -m_viewOrigin.y());
    drawing.draw(canvas);
    const auto picture = bitmap.image();
    // This QImage wraps the pixels without copying them, so picture has to outlive image.
    const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                       static_cast<qsizetype>(picture.width) * 4, QImage::Format_ARGB32_Premultiplied);
    // Ink shows only inside the surface's areas (the pages, not the gaps).
    const auto areas = m_drawing->visibleAreas();
    if (!areas.empty()) {
        QRegion region;
        // The clip is in item points, rounded outwards: with origin (0, 900) and scale 0.5, an
        // area at (0, 1000) of 600 by 800 becomes (0, 50) of 300 by 400.
        for (const auto& area : areas)
            if (area.intersects(window))
                region += QRectF((area.x - m_viewOrigin.x()) * m_viewScale, (area.y - m_viewOrigin.y()) * m_viewScale,
                                 area.width * m_viewScale, area.height * m_viewScale)
                              .toAlignedRect();
        painter->setClipRegion(region);
    }
    painter->drawImage(QRectF(0, 0, width(), height()), image);
    if (m_paintedSize != image.size()) {
        m_paintedSize = image.size();
        emit painted();
    }
}

void InkCanvasItem::begin(QPointF at)
{
    // Beginning over a live stroke replaces it; isDrawing then stays true, so no change is
    // signalled.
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
    // The stroke is moved out and the live state cleared before any signal goes out, so handlers
    // of isDrawingChanged and drawingChanged already read isDrawing as false.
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
    begin(drawingPoint(event->position()));
    event->accept();
}

void InkCanvasItem::mouseMoveEvent(QMouseEvent* event)
{
    extend(drawingPoint(event->position()));
    event->accept();
}

void InkCanvasItem::mouseReleaseEvent(QMouseEvent* event)
{
    extend(drawingPoint(event->position()));
    finish();
    event->accept();
}

// Losing the grab mid-stroke discards the stroke; after finish there is no live stroke left and
// drop does nothing.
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
        begin(drawingPoint(point.position()));
        break;
    case QEventPoint::Updated:
    case QEventPoint::Stationary:
        // drop clears m_strokePoint, so after a second finger has touched, the remaining one
        // cannot resume the stroke: ink needs a new press.
        if (m_strokePoint == point.id())
            extend(drawingPoint(point.position()));
        break;
    case QEventPoint::Released:
        if (m_strokePoint == point.id()) {
            extend(drawingPoint(point.position()));
            finish();
        }
        break;
    default: break;
    }
    event->accept();
}

void InkCanvasItem::touchUngrabEvent() { drop(); }

}  // namespace quillo::signature
