import QtQuick
import QtQuick.Shapes
import Quillo.Design

// A dashed rule through the middle of its frame, as tall as its line. By
// default the standard paper rule: haze, 4 on and 3 off.
Shape {
    id: rule

    property real lineWidth: 1
    property color strokeColor: PaperPalette.haze
    // In points, as drawn (not in line widths).
    property var dashPattern: [4, 3]

    implicitHeight: lineWidth
    implicitWidth: 100

    ShapePath {
        strokeColor: rule.strokeColor
        strokeWidth: rule.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10
        strokeStyle: ShapePath.DashLine
        // Shapes measure dashes in line widths.
        dashPattern: rule.dashPattern.map(length => length / Math.max(rule.lineWidth, 0.01))
        dashOffset: 0
        PathSvg { path: ShapePaths.dashedRule(rule.width, rule.height) }
    }
}
