/*
 * Builds small paper details as ShapePaths by scaling fixed design coordinates to the given
 * rectangle.
 */
#include "quillo/design/PaperShapes.h"

namespace quillo::design {

ShapePath dashedRule(Size rect)
{
    ShapePath path;
    path.moveTo({0, rect.height / 2});
    path.lineTo({rect.width, rect.height / 2});
    return path;
}

ShapePath foldCut(Size rect)
{
    // Only the width sets the scale: at width 256, s is 0.5 and the cut starts at (180, 256).
    const double s = rect.width / 512;
    ShapePath path;
    path.moveTo({360 * s, 512 * s});
    path.lineTo({512 * s, 512 * s});
    path.lineTo({512 * s, 360 * s});
    path.close();
    return path;
}

ShapePath foldFlap(Size rect)
{
    const double s = rect.width / 512;
    auto p = [s](double x, double y) { return Point{x * s, y * s}; };
    ShapePath path;
    path.moveTo(p(360, 512));
    path.lineTo(p(512, 360));
    // cubicTo takes the end point first, then the two controls, unlike the order in SVG data.
    path.cubicTo(p(388, 384), p(456, 350), p(412, 360));
    path.cubicTo(p(360, 512), p(364, 408), p(352, 456));
    path.close();
    return path;
}

ShapePath signatureStroke(Size rect)
{
    // Separate factors keep the stroke filling the box: 240 × 34 doubles x and leaves y alone.
    const double sx = rect.width / 120;
    const double sy = rect.height / 34;
    auto p = [sx, sy](double x, double y) { return Point{x * sx, y * sy}; };
    ShapePath path;
    path.moveTo(p(6, 26));
    path.cubicTo(p(34, 14), p(16, 6), p(24, 30));
    path.cubicTo(p(56, 18), p(40, 5), p(46, 24));
    path.cubicTo(p(84, 16), p(68, 11), p(70, 26));
    path.cubicTo(p(114, 12), p(94, 9), p(102, 22));
    return path;
}

}  // namespace quillo::design
