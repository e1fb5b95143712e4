import QtQuick
import QtQuick.Shapes

// The moving dashes between the pages and the machine: 8 points a second,
// the phase taken from the clock so nothing stored drives it.
Item {
    id: conveyor

    property real phase: 0

    implicitWidth: 40
    implicitHeight: 12
    Accessible.ignored: true

    Timer {
        interval: 50
        repeat: true
        running: conveyor.visible
        onTriggered: conveyor.phase = -((Date.now() / 1000 * 8) % 9)
    }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(148 / 255, 163 / 255, 184 / 255, 1)
            strokeWidth: 1.5
            strokeStyle: ShapePath.DashLine
            // Dashes are counted in line widths: 4 on, 5 off.
            dashPattern: [4 / 1.5, 5 / 1.5]
            dashOffset: conveyor.phase / 1.5
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            fillColor: "transparent"
            startX: 0
            startY: conveyor.height / 2
            PathLine { x: conveyor.width; y: conveyor.height / 2 }
        }
    }
}
