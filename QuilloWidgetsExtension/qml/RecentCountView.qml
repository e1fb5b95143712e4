import QtQuick
import QtQuick.Layouts
import Quillo.Design

// How many documents the library holds: one line inline (no link), or the
// brand line, the count and the latest name in the rectangular family, which
// opens the scanner.
Item {
    id: view

    required property var board
    required property string family

    // Only the rectangular family opens anything.
    readonly property string widgetLink: family === "accessoryInline" ? "" : board.links.scan
    readonly property color foreground: board.dark ? "white" : "black"
    readonly property color secondary: board.dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.55)

    Row {
        objectName: "inline"
        visible: view.family === "accessoryInline"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        WidgetSymbol {
            name: "doc.on.doc"
            size: 14
            color: view.foreground
        }
        Text {
            objectName: "inlineTitle"
            text: view.board.inlineTitle
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: view.foreground
        }
    }

    Item {
        visible: view.family !== "accessoryInline"
        anchors.fill: parent
        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Row {
                objectName: "brand"
                anchors.left: parent.left
                spacing: 4
                WidgetSymbol {
                    name: "doc.viewfinder"
                    size: 13
                    color: view.foreground
                }
                Text {
                    text: Theme.localized("Quillo", "Quillo")
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    color: view.foreground
                }
            }
            Text {
                objectName: "countLine"
                width: parent.width
                text: view.board.countLine
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: view.foreground
            }
            Text {
                objectName: "latestName"
                visible: view.board.hasRecents
                width: parent.width
                text: view.board.latestName
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                color: view.secondary
            }
        }
    }
}
