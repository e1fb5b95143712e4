import QtQuick
import Quillo.Design

// The placeholder of a page whose picture has not arrived: paper, grey text
// blocks and a light band sweeping across every 1.1 seconds.
Item {
    id: skeleton

    // [{x, y, width, height, radius}] in the page's points (ItemLook::skeleton).
    required property var blocks
    property color paper: Theme.dark ? Qt.rgba(22 / 255, 23 / 255, 25 / 255, 1) : Qt.rgba(231 / 255, 233 / 255, 236 / 255, 1)
    property color block: Theme.dark ? Qt.rgba(33 / 255, 34 / 255, 37 / 255, 1) : Qt.rgba(218 / 255, 221 / 255, 225 / 255, 1)

    clip: true
    Accessible.name: Theme.localized("Rendering the page", "Rendering the page")

    Rectangle {
        anchors.fill: parent
        color: skeleton.paper
    }
    Repeater {
        model: skeleton.blocks
        delegate: Rectangle {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            radius: modelData.radius
            color: skeleton.block
        }
    }
    Rectangle {
        id: band
        width: skeleton.width * 0.5
        height: skeleton.height
        x: (skeleton.width - width) / 2 - skeleton.width
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.35) }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    SequentialAnimation {
        running: skeleton.visible
        loops: Animation.Infinite
        NumberAnimation {
            target: band
            property: "x"
            from: (skeleton.width - band.width) / 2 - skeleton.width
            to: (skeleton.width - band.width) / 2 + skeleton.width
            duration: 1100
            easing.type: Easing.Linear
        }
    }
}
