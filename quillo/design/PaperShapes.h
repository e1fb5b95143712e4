#pragma once

#include "quillo/design/ShapePath.h"

namespace quillo::design {

// Paper details drawn in a rectangle of the given size at the origin.

// One open segment across the full width at the vertical middle, meant to be
// stroked with a dash.
ShapePath dashedRule(Size rect);

// The dog-ear of a square sheet in a 512-unit box scaled by width / 512 on
// both axes (the height is not used): `foldCut` covers the corner, `foldFlap`
// is the paper folded over it.
ShapePath foldCut(Size rect);
ShapePath foldFlap(Size rect);

// A handwriting squiggle in a 120 × 34 box, stretched on each axis.
ShapePath signatureStroke(Size rect);

// The standard dashed rule: its dash pattern in line widths' worth of points.
inline constexpr double kDashedRuleOn = 4;
inline constexpr double kDashedRuleOff = 3;

}  // namespace quillo::design
