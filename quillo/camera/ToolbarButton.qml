import QtQuick
import QtQuick.Layouts
import Quillo.Design

// A symbol over a short title, the whole cell tappable.
Item {
    id: button

    property string symbol
    property string title
    property color tint: Theme.text
    signal clicked()

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 8
    Accessible.role: Accessible.Button
    Accessible.name: title
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: button.symbol
            size: 17
            color: button.tint
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: button.title
            font.pixelSize: 11
            color: button.tint
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: button.clicked()
    }
}
