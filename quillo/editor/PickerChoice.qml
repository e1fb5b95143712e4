import QtQuick
import Quillo.Design

// One choice of a PickerBar: a symbol over a short title; its whole
// rectangle takes the tap.
Item {
    id: choice

    property string title
    property string symbol
    signal picked()

    objectName: "choice-" + title
    implicitWidth: Math.max(52, label.implicitWidth)
    implicitHeight: 58
    Accessible.role: Accessible.Button
    Accessible.name: title

    Column {
        id: label
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: choice.symbol
            size: 19
            font.weight: Font.Medium
            color: Theme.ink
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: choice.title
            color: Theme.ink
            font.pixelSize: 10
        }
    }
    TapHandler { onTapped: choice.picked() }
}
