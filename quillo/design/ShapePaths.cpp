/*
 * Lets QML ask for the design's shapes by plain numbers and get SVG path data back. The shape
 * methods pack the numbers into a size, call the matching free function and turn its ShapePath
 * into a string through svgOf; the scroll-fade methods return numbers instead. The object keeps no
 * state of its own, so each result depends only on the arguments.
 */
#include "quillo/design/ShapePaths.h"

#include "quillo/design/CardShapes.h"
#include "quillo/design/Onboarding.h"
#include "quillo/design/PaperShapes.h"

namespace quillo::design {

namespace {

QString svgOf(const ShapePath& path) { return QString::fromStdString(path.svg()); }

}  // namespace

// Without `design::` the name would find this member function rather than the free function.
QString ShapePaths::dashedRule(double width, double height) const { return svgOf(design::dashedRule({width, height})); }

QString ShapePaths::foldCut(double width, double height) const { return svgOf(design::foldCut({width, height})); }

QString ShapePaths::foldFlap(double width, double height) const { return svgOf(design::foldFlap({width, height})); }

QString ShapePaths::signatureStroke(double width, double height, double trim) const
{
    // Trimming follows scaling, so the fraction is of the stretched stroke's length. A trim of 0
    // gives an empty path and therefore an empty string.
    return svgOf(design::signatureStroke({width, height}).trimmed(trim));
}

QString ShapePaths::foldedCard(double width, double height, double fold, double radius) const
{
    return svgOf(foldedCardShape({width, height}, fold, radius));
}

QString ShapePaths::roundedRect(double width, double height, double topLeading, double topTrailing,
                                double bottomTrailing, double bottomLeading) const
{
    return svgOf(roundedRectShape({width, height}, {topLeading, topTrailing, bottomTrailing, bottomLeading}));
}

QString ShapePaths::foldFlapCorner(double width, double height, double fold) const
{
    return svgOf(foldFlapShape({width, height}, fold));
}

QString ShapePaths::cornerBrackets(double width, double height, double c) const
{
    return svgOf(onboarding::cornerBrackets({width, height}, c).path);
}

QVariantMap ShapePaths::scrollEdges(double contentX, double leftInset, double rightInset, double contentWidth,
                                    double containerWidth, double fadeWidth) const
{
    const ScrollEdges edges =
        design::scrollEdges({contentX, leftInset, rightInset, contentWidth, containerWidth}, fadeWidth);
    return QVariantMap{{"leading", edges.leading}, {"trailing", edges.trailing}};
}

double ShapePaths::fadeStop(double fadeWidth, double frameWidth) const { return design::fadeStop(fadeWidth, frameWidth); }

}  // namespace quillo::design
