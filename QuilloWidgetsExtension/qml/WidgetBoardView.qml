import QtQuick

// The host's board: every widget in each of its families at its fixed size,
// each named under it, and the scan control. Right to left, the board fills
// from the right and each widget and its name keep to the right of their
// column.
Rectangle {
    id: view

    required property var board

    readonly property color caption: board.dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.55)

    color: board.dark ? "#0b0c0e" : "#e6e9ee"
    LayoutMirroring.enabled: board.rightToLeft
    LayoutMirroring.childrenInherit: true
    implicitWidth: 800
    implicitHeight: 1000

    Flow {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24

        Repeater {
            model: view.board.tiles
            Column {
                required property var modelData
                spacing: 6
                WidgetTile {
                    anchors.left: parent.left
                    board: view.board
                    widget: modelData
                }
                Text {
                    objectName: "caption"
                    anchors.left: parent.left
                    text: modelData.title + " \u00b7 " + modelData.family
                    font.pixelSize: 11
                    color: view.caption
                }
            }
        }
        Column {
            spacing: 6
            ScanControlTile {
                anchors.left: parent.left
                board: view.board
            }
            Text {
                objectName: "caption"
                anchors.left: parent.left
                text: view.board.scanControl.displayName
                font.pixelSize: 11
                color: view.caption
            }
        }
    }
}
