import QtQuick

// The scan widget: the accessory background with the scanner symbol; the
// whole widget opens the scanner, whatever the snapshot holds.
Item {
    id: view

    required property var board
    // The whole widget's link (the tile takes every tap no link inside takes).
    readonly property string widgetLink: board.links.scan

    Rectangle {
        objectName: "accessoryBackground"
        anchors.fill: parent
        radius: width / 2
        color: view.board.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.12)
    }
    WidgetSymbol {
        anchors.centerIn: parent
        name: "doc.viewfinder"
        size: 22
        font.weight: Font.DemiBold
        color: view.board.dark ? "white" : "black"
    }
}
