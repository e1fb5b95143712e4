import QtQuick

// One quick action: a rounded plate in the action's tint (solid when
// prominent, at 15 % when plain) with its symbol above its title.
Rectangle {
    id: tile

    required property var board
    required property var action  // action, title, symbol, tint, url
    property bool prominent: false

    objectName: "tile-" + action.action
    radius: 14
    color: prominent ? board.palette[action.tint] : board.palette[action.tint + "Plate"]

    Column {
        anchors.centerIn: parent
        spacing: 6
        WidgetSymbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: tile.action.symbol
            size: tile.prominent ? 24 : 20
            font.weight: Font.DemiBold
            color: tile.prominent ? tile.board.palette.onAccent : tile.board.palette[tile.action.tint]
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tile.action.title
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: tile.prominent ? tile.board.palette.onAccent : tile.board.palette.inkSecondary
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: tile.board.open(tile.action.url)
    }
}
