#pragma once

#include "quillo/editor/signature/InkSurface.h"

namespace quillo::signature {

// The drawing of one ink canvas, kept apart from the canvas item so that it
// outlives the item: a sheet that hides its canvas and shows it again finds
// the strokes as they were, and the model renders them without a view.
// Main thread only.
class InkDrawingState final : public InkSurface {
    Q_OBJECT
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY drawingChanged)

public:
    using InkSurface::InkSurface;

    const ink::Drawing& drawing() const override { return m_drawing; }
    int strokeCount() const { return static_cast<int>(m_drawing.size()); }

    void setDrawing(ink::Drawing drawing);
    void append(ink::Stroke stroke) override;
    // Drops the newest stroke; false when there was none.
    Q_INVOKABLE bool undoLastStroke();
    Q_INVOKABLE void clear();

private:
    ink::Drawing m_drawing;
};

}  // namespace quillo::signature
