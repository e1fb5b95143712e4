import QtQuick
import Quillo.Design

// A screen that is not built yet, named after itself, with a way out.
Rectangle {
    id: placeholder

    property string screenName
    signal closed()

    color: Theme.canvas
    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "doc"
            size: 28
            color: Theme.textTertiary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: placeholder.screenName
            font.pixelSize: 20
            font.weight: Font.Bold
            color: Theme.text
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Theme.localized("Done", "Done")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.textSecondary
            MouseArea {
                anchors.fill: parent
                anchors.margins: -10
                onClicked: placeholder.closed()
            }
        }
    }
}
