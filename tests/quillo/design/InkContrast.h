#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace quillo::design::test {

// WCAG's relative luminance of an sRGB colour.
double relativeLuminance(QRgb colour);

// WCAG's contrast ratio of two colours, 1 to 21.
double contrast(QRgb a, QRgb b);

// The contrast of a text or glyph on a picture: its box's commonest colour
// is its background, and its most distinct pixel the ink of its strokes.
double inkContrast(const QImage& picture, const QRect& box);

}  // namespace quillo::design::test
