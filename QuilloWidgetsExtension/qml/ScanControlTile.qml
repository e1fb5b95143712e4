import QtQuick

// The scan control as the launcher shows it: a round button with the
// scanner symbol, and its label, "Opening…" while the open runs.
Item {
    id: tile

    required property var board
    readonly property var control: board.scanControl

    implicitWidth: 120
    implicitHeight: 110

    Rectangle {
        id: button
        objectName: "scanControlButton"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 64
        height: 64
        radius: 32
        color: tile.control.opening ? tile.board.palette.teal
                                    : (tile.board.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.08))
        WidgetSymbol {
            anchors.centerIn: parent
            name: tile.control.symbol
            size: 26
            color: tile.control.opening ? tile.board.palette.onAccent : (tile.board.dark ? "white" : "black")
        }
        MouseArea {
            objectName: "scanControl"
            anchors.fill: parent
            onClicked: tile.control.trigger()
        }
    }
    Text {
        objectName: "scanControlLabel"
        anchors.top: button.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        text: tile.control.actionLabel
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: tile.board.dark ? "white" : "black"
    }
}
