import QtQuick
import QtQuick.Shapes
import Quillo.Design

// Where the document, card or passport page should lie: a rounded frame,
// green once the page is found, with the passport's dashed fold.
Item {
    id: guide

    // The frame in this item's coordinates (the model's guideRect).
    property rect frame: Qt.rect(0, 0, 0, 0)
    property bool showsFold: false
    property bool isReady: false

    readonly property color tint: isReady ? Theme.success : Qt.rgba(1, 1, 1, 0.9)

    Rectangle {
        x: guide.frame.x
        y: guide.frame.y
        width: guide.frame.width
        height: guide.frame.height
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: guide.tint
        Behavior on border.color { ColorAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    Shape {
        visible: guide.showsFold
        anchors.fill: parent
        ShapePath {
            strokeColor: guide.isReady ? Theme.success : Qt.rgba(1, 1, 1, 0.9)
            strokeWidth: 1.5
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            strokeStyle: ShapePath.DashLine
            dashPattern: [7 / 1.5, 6 / 1.5]
            startX: guide.frame.x
            startY: guide.frame.y + guide.frame.height / 2
            PathLine { x: guide.frame.x + guide.frame.width; y: guide.frame.y + guide.frame.height / 2 }
        }
    }
}
