import QtQuick
import Quillo.Design

// A kind whose screen is not built yet: its title and description.
Rectangle {
    id: placeholder

    property QtObject host: null

    color: Theme.canvas
    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "doc"
            size: 28
            color: Theme.textTertiary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.host ? placeholder.host.title : ""
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.text
        }
    }
}
