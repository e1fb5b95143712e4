import QtQuick
import QtQuick.Shapes

// A circle that fills clockwise from twelve o'clock as auto-capture nears.
Item {
    id: ring

    property real progress: 0
    property bool isArmed: false
    property bool dark: false

    readonly property color accent: dark ? Qt.rgba(20 / 255, 184 / 255, 166 / 255, 1) : Qt.rgba(13 / 255, 148 / 255, 136 / 255, 1)
    readonly property color steady: dark ? Qt.rgba(79 / 255, 174 / 255, 124 / 255, 1) : Qt.rgba(47 / 255, 142 / 255, 93 / 255, 1)

    // The arc eases towards the progress; showing it or not follows at once.
    property real shown: progress
    Behavior on shown { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    opacity: progress > 0.02 ? 1 : 0

    Shape {
        anchors.fill: parent
        ShapePath {
            fillColor: "transparent"
            strokeColor: ring.isArmed ? ring.steady : ring.accent
            strokeWidth: 4
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.MiterJoin
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: Math.max(0, Math.min(ring.width, ring.height) / 2 - 2)
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 360 * Math.max(ring.shown, 0.001)
            }
        }
    }
}
