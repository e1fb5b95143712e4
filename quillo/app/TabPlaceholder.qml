import QtQuick
import Quillo.Design

// A root tab whose screen is not built yet: its symbol and its name.
Rectangle {
    id: placeholder

    property string title
    property string symbol

    color: Theme.canvas

    Column {
        anchors.centerIn: parent
        spacing: 10
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: placeholder.symbol
            size: 40
            color: Theme.textFaint
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.title
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.textSecondary
        }
    }
}
