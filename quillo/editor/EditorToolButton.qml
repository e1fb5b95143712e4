import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// One tool of the main toolbar: its symbol over its title, at least 52 wide.
Controls.AbstractButton {
    id: button

    required property string symbol
    required property string title

    implicitWidth: Math.max(52, label.implicitWidth)
    implicitHeight: 58
    Accessible.name: title

    contentItem: Column {
        spacing: 5
        anchors.verticalCenter: parent.verticalCenter
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: button.symbol
            size: 19
            color: Theme.ink
        }
        Text {
            id: label
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.title
            font.pixelSize: 10
            color: Theme.ink
        }
    }
}
