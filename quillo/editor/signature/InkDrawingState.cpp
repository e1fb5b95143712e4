/*
 * Holds a drawing and emits drawingChanged only when a call has altered it, so connected canvases
 * do not repaint for nothing.
 */
#include "quillo/editor/signature/InkDrawingState.h"

namespace quillo::signature {

void InkDrawingState::setDrawing(ink::Drawing drawing)
{
    if (drawing == m_drawing)
        return;
    m_drawing = std::move(drawing);
    emit drawingChanged();
}

void InkDrawingState::append(ink::Stroke stroke)
{
    // A stroke without points would count as one yet show nothing.
    if (stroke.points.empty())
        return;
    m_drawing.append(std::move(stroke));
    emit drawingChanged();
}

bool InkDrawingState::undoLastStroke()
{
    if (!m_drawing.removeLastStroke())
        return false;
    emit drawingChanged();
    return true;
}

void InkDrawingState::clear()
{
    if (m_drawing.empty())
        return;
    m_drawing = ink::Drawing();
    emit drawingChanged();
}

}  // namespace quillo::signature
