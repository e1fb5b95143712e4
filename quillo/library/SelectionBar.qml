import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design

// The floating bar of selection mode: the count and Lock, Move, Combine,
// Delete, over the screen's selection (LibrarySelection).
Rectangle {
    id: bar

    required property QtObject model

    signal moveRequested()

    objectName: "selectionBar"
    implicitHeight: row.implicitHeight + 24
    radius: 28
    color: Theme.panel
    border.width: 1
    border.color: Theme.hairline

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 18

        Text {
            text: bar.model.text
            font.pixelSize: Theme.scaled(13, "footnote")
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Item { Layout.fillWidth: true }
        Repeater {
            model: [
                { key: "lock", title: Theme.localized("library.action.lock", "Lock"), symbol: "lock" },
                { key: "move", title: Theme.localized("library.action.move", "Move"), symbol: "folder" },
                { key: "combine", title: Theme.localized("library.action.combine", "Combine"), symbol: "square.stack" },
                { key: "delete", title: Theme.localized("library.action.delete", "Delete"), symbol: "trash" }
            ]
            delegate: Controls.AbstractButton {
                id: action
                required property var modelData
                readonly property color tint: modelData.key === "delete" ? Theme.danger : Theme.text
                objectName: "action-" + modelData.key
                Accessible.name: modelData.title
                onClicked: {
                    switch (modelData.key) {
                    case "lock": bar.model.lock(); break
                    case "move": bar.moveRequested(); break
                    case "combine": bar.model.combine(); break
                    case "delete": bar.model.remove(); break
                    }
                }
                contentItem: Column {
                    spacing: 3
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: action.modelData.symbol
                        size: 16
                        color: action.tint
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: action.modelData.title
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: action.tint
                    }
                }
            }
        }
    }
}
