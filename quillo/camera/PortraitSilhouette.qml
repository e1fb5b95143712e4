import QtQuick
import QtQuick.Shapes

// The head and shoulders of an ID photo at the size the format asks for;
// the geometry comes from the screen's model. Takes no touches.
Shape {
    id: guide

    required property QtObject model
    readonly property var g: model.viewfinder.silhouette(width, height)
    readonly property rect head: g.head
    readonly property var leftCurve: g.leftShoulder
    readonly property var rightCurve: g.rightShoulder

    enabled: false

    ShapePath {
        strokeColor: Qt.rgba(1, 1, 1, 0.9)
        strokeWidth: 3
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        // Stroked inside its bounds: the oval is inset by half the line.
        PathAngleArc {
            centerX: guide.head.x + guide.head.width / 2
            centerY: guide.head.y + guide.head.height / 2
            radiusX: guide.head.width / 2 - 1.5
            radiusY: guide.head.height / 2 - 1.5
            startAngle: 0
            sweepAngle: 360
        }
    }
    ShapePath {
        strokeColor: Qt.rgba(1, 1, 1, 0.9)
        strokeWidth: 3
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        startX: guide.leftCurve[0].x; startY: guide.leftCurve[0].y
        PathCubic {
            control1X: guide.leftCurve[1].x; control1Y: guide.leftCurve[1].y
            control2X: guide.leftCurve[2].x; control2Y: guide.leftCurve[2].y
            x: guide.leftCurve[3].x; y: guide.leftCurve[3].y
        }
        PathMove { x: guide.rightCurve[0].x; y: guide.rightCurve[0].y }
        PathCubic {
            control1X: guide.rightCurve[1].x; control1Y: guide.rightCurve[1].y
            control2X: guide.rightCurve[2].x; control2Y: guide.rightCurve[2].y
            x: guide.rightCurve[3].x; y: guide.rightCurve[3].y
        }
    }
}
