import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A spinner over one line of text on a raised card, centred over a preview.
Rectangle {
    id: card

    property string text

    objectName: "progressCard"
    anchors.centerIn: parent
    width: column.implicitWidth + 48
    height: column.implicitHeight + 48
    radius: 20
    color: Theme.floating
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 12
        Controls.BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: card.visible
            palette.dark: Theme.accent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.text
            font.pixelSize: 13 * Theme.textScale.footnote
            color: Theme.textSecondary
        }
    }
}
