import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// What to do while a tool waits for a tap on a page, with a way out of it.
Item {
    id: banner

    property string text
    signal cancel()

    implicitWidth: background.width + 40
    implicitHeight: background.height

    Rectangle {
        id: background
        anchors.centerIn: parent
        width: row.implicitWidth + 32
        height: row.implicitHeight + 24
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.82)
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 12
            Text {
                objectName: "hintText"
                anchors.verticalCenter: parent.verticalCenter
                text: banner.text
                font.pixelSize: 15
                font.weight: Font.Medium
                color: "white"
            }
            Controls.AbstractButton {
                objectName: "hintCancel"
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: 22; implicitHeight: 22
                Accessible.name: Theme.localized("Cancel", "Cancel")
                onClicked: banner.cancel()
                contentItem: SymbolIcon { name: "xmark.circle.fill"; size: 17; color: Qt.rgba(1, 1, 1, 0.6) }
            }
        }
    }
}
