import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A centred alert over a dimmed screen with a cancel and a confirm button.
// A tap beside it cancels.
Item {
    id: alert

    property string title
    property string message
    property string cancelText
    property string confirmText

    signal cancelled()
    signal confirmed()

    objectName: "shareAlert"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.35)
        MouseArea {
            anchors.fill: parent
            onClicked: alert.cancelled()
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 64, 300)
        implicitHeight: texts.implicitHeight + 40 + actions.height
        radius: 14
        color: Theme.raisedSurface
        MouseArea { anchors.fill: parent }  // keeps taps on the alert from cancelling it
        Column {
            id: texts
            x: 16
            y: 20
            width: parent.width - 32
            spacing: 6
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: alert.title
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.ink
            }
            Text {
                objectName: "alertMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: alert.message
                font.pixelSize: 13 * Theme.textScale.footnote
                color: Theme.ink
            }
        }
        Row {
            id: actions
            anchors.bottom: parent.bottom
            width: parent.width
            height: 44
            Repeater {
                model: [{ text: alert.cancelText, confirm: false }, { text: alert.confirmText, confirm: true }]
                Controls.AbstractButton {
                    required property var modelData
                    objectName: modelData.confirm ? "alertConfirm" : "alertCancel"
                    width: actions.width / 2
                    height: actions.height
                    Accessible.name: modelData.text
                    onClicked: modelData.confirm ? alert.confirmed() : alert.cancelled()
                    background: Rectangle {
                        color: "transparent"
                        Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                    }
                    contentItem: Text {
                        text: parent.modelData.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 17
                        font.weight: parent.modelData.confirm ? Font.DemiBold : Font.Normal
                        color: Theme.accent
                    }
                }
            }
        }
    }
}
