import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The promotional banner of the remote configuration: its picture at 2.4 to
// 1, cropped, never stretched, with its title and subtitle over a dark
// gradient when it has them. A tap opens its link; without one it is shown
// but does nothing.
Controls.AbstractButton {
    id: card

    required property QtObject banner

    implicitHeight: width / 2.4
    enabled: banner.canOpen
    Accessible.name: banner.accessibilityLabel
    onClicked: banner.open()

    background: Item { }
    contentItem: Item {
        Rectangle {
            id: mask
            anchors.fill: parent
            radius: 20
            color: Theme.track
            clip: true
            Image {
                anchors.fill: parent
                source: card.banner.image
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
            }
            Rectangle {
                anchors.fill: parent
                visible: card.banner.hasText
                gradient: Gradient {
                    GradientStop { position: 0.5; color: "transparent" }
                    GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.65) }
                }
            }
        }
        Column {
            visible: card.banner.hasText
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 16
            spacing: 3
            Text {
                width: parent.width
                visible: text !== ""
                text: card.banner.title
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                visible: text !== ""
                text: card.banner.subtitle
                wrapMode: Text.Wrap
                color: Qt.rgba(1, 1, 1, 0.85)
                font.pixelSize: 13 * Theme.textScale.footnote
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "transparent"
            border.width: 1
            border.color: Theme.hairline
        }
    }
}
