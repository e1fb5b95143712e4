import QtQuick
import Quillo.Design

// The rings of a stamp's disc: filled and double-ringed in ink once earned,
// one dashed grey ring before.
Item {
    id: disc

    property bool earned: true
    property bool isMajor: false
    property real ringInset: 6
    readonly property color ink: !earned ? "#94A3B8" : (isMajor ? "#0F172A" : "#0D9488")

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        visible: disc.earned
        color: disc.isMajor ? "white" : Qt.rgba(240 / 255, 253 / 255, 250 / 255, 0.7)
        border.width: 2
        border.color: disc.ink
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: disc.ringInset
        radius: width / 2
        visible: disc.earned
        color: "transparent"
        border.width: 1
        border.color: disc.ink
    }
    // 3 points drawn, 3 left out, round the whole circle.
    Repeater {
        model: disc.earned ? 0 : Math.floor(Math.PI * disc.width / 6)
        delegate: Rectangle {
            required property int index
            readonly property real angle: index * 2 * Math.PI / Math.floor(Math.PI * disc.width / 6)
            width: 3
            height: 1
            color: disc.ink
            x: disc.width / 2 + (disc.width / 2 - 0.5) * Math.cos(angle) - width / 2
            y: disc.height / 2 + (disc.height / 2 - 0.5) * Math.sin(angle) - height / 2
            rotation: angle * 180 / Math.PI + 90
        }
    }
}
