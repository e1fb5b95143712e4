import QtQuick
import QtQuick.Shapes
import Quillo.Design

// The squiggle that stands for a signature, drawn from its start to `trim`
// of its length.
Shape {
    id: stroke

    property real trim: 1
    property real lineWidth: 2.2
    property color strokeColor: PaperPalette.ink

    implicitWidth: 120
    implicitHeight: 34

    ShapePath {
        strokeColor: stroke.trim > 0 ? stroke.strokeColor : "transparent"
        strokeWidth: stroke.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 10
        PathSvg { path: ShapePaths.signatureStroke(stroke.width, stroke.height, stroke.trim) }
    }
}
