import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The items sheet: every placed item with its page and scope, to lock or
// unlock, show on its page, or delete with a full swipe.
Column {
    id: sheet

    required property DocumentEditorScreen screen
    readonly property EditorModel editor: screen.model
    signal close()

    spacing: 8

    Text {
        x: 20
        text: Theme.localized("LIVE · EDITABLE", "LIVE · EDITABLE")
        font.pixelSize: 10
        font.weight: Font.Black
        font.letterSpacing: 0.8
        color: Theme.green
    }
    ListView {
        id: rows
        objectName: "itemRows"
        width: sheet.width
        height: Math.min(contentHeight, 360)
        clip: true
        interactive: contentHeight > height
        model: sheet.editor.itemRows
        delegate: Controls.SwipeDelegate {
            id: row
            required property string id
            required property string title
            required property string scope
            required property bool isDestructive
            required property bool locked
            objectName: "itemRow-" + index
            required property int index
            width: rows.width
            height: 60
            background: Rectangle { color: Theme.card }
            swipe.right: Row {
                anchors.right: parent.right
                height: parent.height
                Rectangle {
                    objectName: "swipeDelete"
                    width: 80; height: parent.height
                    color: Theme.red
                    Text { anchors.centerIn: parent; text: Theme.localized("Delete", "Delete"); color: "white" }
                    TapHandler { onTapped: sheet.editor.deleteItem(row.id) }
                }
                Rectangle {
                    width: 80; height: parent.height
                    color: Theme.accent
                    Text {
                        anchors.centerIn: parent
                        text: row.locked ? Theme.localized("Unlock", "Unlock") : Theme.localized("Lock", "Lock")
                        color: Theme.onAccent
                    }
                    TapHandler { onTapped: { sheet.editor.toggleLock(row.id); row.swipe.close() } }
                }
            }
            // A full swipe runs the first action: delete.
            swipe.onCompleted: sheet.editor.deleteItem(row.id)
            contentItem: Item {
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Row {
                        spacing: 6
                        Text {
                            text: row.title
                            font.pixelSize: Theme.scaled(15, "body")
                            color: row.isDestructive ? Theme.red : Theme.ink
                        }
                        SymbolIcon {
                            objectName: "lockMarker"
                            visible: row.locked
                            anchors.verticalCenter: parent.verticalCenter
                            name: "lock.fill"; size: 11; color: Theme.accent
                        }
                    }
                    Text {
                        text: row.scope
                        font.pixelSize: 10
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.6
                        color: Theme.inkTertiary
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    BarSymbolButton {
                        objectName: "lockButton"
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: 30; implicitHeight: 30
                        symbol: row.locked ? "lock.fill" : "lock.open"
                        symbolSize: 15
                        tint: row.locked ? Theme.accent : Theme.inkTertiary
                        accessibleName: row.locked ? Theme.localized("Unlock", "Unlock") : Theme.localized("Lock", "Lock")
                        onClicked: sheet.screen.toggleItemLock(row.id)
                    }
                    Controls.AbstractButton {
                        objectName: "showButton"
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: showText.implicitWidth
                        implicitHeight: 30
                        onClicked: { sheet.editor.reveal(row.id); sheet.close() }
                        contentItem: Text {
                            id: showText
                            text: Theme.localized("Show", "Show")
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.accent
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
        }
    }
    Text {
        x: 20
        width: sheet.width - 40
        wrapMode: Text.Wrap
        text: Theme.localized("The original scan is untouched underneath. Removing everything here returns it.",
                              "The original scan is untouched underneath. Removing everything here returns it.")
        font.pixelSize: Theme.scaled(12, "caption1")
        color: Theme.inkTertiary
    }
}
