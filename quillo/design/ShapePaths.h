#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace quillo::design {

// The design's shapes as SVG path data for QtQuick.Shapes' PathSvg, each for a
// rectangle of the given size at the origin.
class ShapePaths : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QString dashedRule(double width, double height) const;
    Q_INVOKABLE QString foldCut(double width, double height) const;
    Q_INVOKABLE QString foldFlap(double width, double height) const;
    // The squiggle trimmed to `trim` (0 to 1) of its length from its start.
    Q_INVOKABLE QString signatureStroke(double width, double height, double trim = 1) const;
    Q_INVOKABLE QString foldedCard(double width, double height, double fold, double radius) const;
    Q_INVOKABLE QString roundedRect(double width, double height, double topLeading, double topTrailing,
                                    double bottomTrailing, double bottomLeading) const;
    Q_INVOKABLE QString foldFlapCorner(double width, double height, double fold) const;
    // The four brackets over a sheet of the given size at scale c; the path is
    // in a box 6c larger on every side, which starts at (−6c, −6c).
    Q_INVOKABLE QString cornerBrackets(double width, double height, double c) const;

    // The fade of a horizontal row: {leading, trailing} fractions and the stop.
    Q_INVOKABLE QVariantMap scrollEdges(double contentX, double leftInset, double rightInset, double contentWidth,
                                        double containerWidth, double fadeWidth) const;
    Q_INVOKABLE double fadeStop(double fadeWidth, double frameWidth) const;
};

}  // namespace quillo::design
