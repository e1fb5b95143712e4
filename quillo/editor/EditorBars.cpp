/*
 * Gives a picked shape its starting style and writes a fraction as a whole percent, rounded to
 * nearest.
 */
#include "quillo/editor/EditorBars.h"

#include <cmath>

namespace quillo::editor {

OverlayItem::ShapeStyle EditorBars::pickedShape(OverlayItem::ShapeStyle::Form form, bool filled)
{
    return {form, 0xFF6B5E, 1.0, 0.006, filled};
}

std::string EditorBars::percentReadout(double fraction) { return std::to_string(std::llround(fraction * 100)) + "%"; }

}  // namespace quillo::editor
