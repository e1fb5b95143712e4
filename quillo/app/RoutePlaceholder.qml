import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A full-screen cover whose screen is not built yet: a Close button at the
// leading edge, the destination's name and what it was opened with.
Rectangle {
    id: cover

    property string title
    property string detail

    signal closed()

    color: Theme.canvas

    Controls.AbstractButton {
        objectName: "closeButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.topMargin: 14
        implicitWidth: closeText.implicitWidth + 8
        implicitHeight: 32
        Accessible.name: closeText.text
        onClicked: cover.closed()
        contentItem: Text {
            id: closeText
            text: Theme.localized("Close", "Close")
            color: Theme.accent
            font.pixelSize: 17
            verticalAlignment: Text.AlignVCenter
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: cover.title
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.text
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: cover.detail.length > 0
            text: cover.detail
            font.pixelSize: 13
            color: Theme.textSecondary
        }
    }
}
