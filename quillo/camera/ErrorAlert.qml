import QtQuick
import QtQuick.Layouts
import Quillo.Design

// "That didn't work" with the error's text and one OK, while a message is set.
Rectangle {
    id: alert

    property string message
    signal dismissed()

    anchors.fill: parent
    visible: message !== ""
    color: Qt.rgba(0, 0, 0, 0.35)
    MouseArea { anchors.fill: parent }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        height: column.implicitHeight + 36
        radius: 14
        color: Theme.raised
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 18
            spacing: 10
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: Theme.localized("That didn't work", "That didn't work")
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: alert.message
                font.pixelSize: 13
                color: Theme.textSecondary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: Theme.localized("OK", "OK")
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.accent
                TapHandler { onTapped: alert.dismissed() }
            }
        }
    }
}
