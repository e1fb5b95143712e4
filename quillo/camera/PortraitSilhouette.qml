import QtQuick
import QtQuick.Shapes

// The head and shoulders of an ID photo at the size the format asks for;
// the geometry comes from the screen's model. Takes no touches.
Shape {
    id: guide

    required property QtObject model
    readonly property var g: model.silhouette(width, height)
    readonly property rect head: g.head
    readonly property var left: g.leftShoulder
    readonly property var right: g.rightShoulder

    enabled: false
    preferredRendererType: Shape.CurveRenderer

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
        startX: guide.left[0].x; startY: guide.left[0].y
        PathCubic {
            control1X: guide.left[1].x; control1Y: guide.left[1].y
            control2X: guide.left[2].x; control2Y: guide.left[2].y
            x: guide.left[3].x; y: guide.left[3].y
        }
        PathMove { x: guide.right[0].x; y: guide.right[0].y }
        PathCubic {
            control1X: guide.right[1].x; control1Y: guide.right[1].y
            control2X: guide.right[2].x; control2Y: guide.right[2].y
            x: guide.right[3].x; y: guide.right[3].y
        }
    }
}
