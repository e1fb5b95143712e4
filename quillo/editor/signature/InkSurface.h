#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/ink/InkDrawing.h"

#include <QObject>

#include <optional>
#include <vector>

namespace quillo::signature {

// What an ink canvas item draws on: a drawing that outlives the item, to
// which it adds its finished strokes. A surface may name the tool the next
// stroke takes (else the item's own settings apply) and the rectangles,
// in drawing points, outside which its ink is not shown. Main thread only.
class InkSurface : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual const ink::Drawing& drawing() const = 0;
    virtual void append(ink::Stroke stroke) = 0;
    virtual std::optional<ink::InkingTool> tool() const { return std::nullopt; }
    // Empty: no mask.
    virtual std::vector<graphics::Rect> visibleAreas() const { return {}; }

signals:
    void drawingChanged();
};

}  // namespace quillo::signature
