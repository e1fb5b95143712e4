import QtQuick
import QtQuick.Shapes
import Quillo.Design

// Four corner brackets where a code should be held, breathing by 2 %.
Item {
    id: reticle

    property rect square: Qt.rect(0, 0, 0, 0)
    property bool isPulsing: false

    Component.onCompleted: isPulsing = true

    Item {
        x: reticle.square.x
        y: reticle.square.y
        width: reticle.square.width
        height: reticle.square.height
        // Only while it shows: a running animation keeps the window drawing.
        SequentialAnimation on scale {
            running: reticle.isPulsing && reticle.visible
            loops: Animation.Infinite
            NumberAnimation { from: 1.0; to: 1.02; duration: 1100; easing.type: Easing.InOutQuad }
            NumberAnimation { from: 1.02; to: 1.0; duration: 1100; easing.type: Easing.InOutQuad }
        }

        Repeater {
            // Turn, then the offset of the bracket from the square's centre.
            model: [[0, -1, -1], [90, 1, -1], [180, 1, 1], [270, -1, 1]]
            Shape {
                id: bracket
                required property var modelData
                readonly property real side: 0.22 * reticle.square.width
                width: side
                height: side
                x: reticle.square.width / 2 + 0.39 * reticle.square.width * modelData[1] - side / 2
                y: reticle.square.height / 2 + 0.39 * reticle.square.width * modelData[2] - side / 2
                rotation: modelData[0]
                ShapePath {
                    strokeColor: Theme.accent
                    strokeWidth: 4
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    startX: 0
                    startY: bracket.height
                    PathLine { x: 0; y: 0 }
                    PathLine { x: bracket.width; y: 0 }
                }
            }
        }
    }
}
