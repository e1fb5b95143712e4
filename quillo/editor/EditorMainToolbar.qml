import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The bar under the pages when no tool is on: undo, redo and Save above the
// strip of the fifteen tools.
Column {
    id: toolbar

    required property DocumentEditorScreen screen
    readonly property EditorModel editor: screen.model

    spacing: 0

    // The keyboard's undo and redo reach the chips' (a text field being
    // typed in takes them for itself first).
    Shortcut {
        sequences: ["Ctrl+Z"]
        enabled: toolbar.visible && toolbar.editor.undoHistory.canUndo
        onActivated: toolbar.editor.undoHistory.undo()
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Z"]
        enabled: toolbar.visible && toolbar.editor.undoHistory.canRedo
        onActivated: toolbar.editor.undoHistory.redo()
    }

    Item {
        width: toolbar.width
        height: 50
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Controls.AbstractButton {
                id: undoChip
                objectName: "undoChip"
                enabled: toolbar.editor.undoHistory.canUndo
                implicitWidth: undoRow.implicitWidth + 24
                implicitHeight: 34
                Accessible.name: toolbar.screen.undoAccessibleName
                onClicked: toolbar.editor.undoHistory.undo()
                background: Rectangle { radius: height / 2; color: Theme.controlFill }
                contentItem: Item {
                    Row {
                        id: undoRow
                        anchors.centerIn: parent
                        spacing: 5
                        opacity: undoChip.enabled ? 1 : 0.45
                        SymbolIcon { name: "arrow.uturn.backward"; size: 13; font.weight: Font.DemiBold; color: Theme.ink }
                        Text {
                            visible: toolbar.editor.undoHistory.canUndo
                            text: toolbar.editor.undoHistory.undoLabel
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Theme.ink
                        }
                    }
                }
            }
            // The history, by a long press that works on the disabled chip too.
            MouseArea {
                parent: undoChip.parent
                x: undoChip.x; y: undoChip.y; width: undoChip.width; height: undoChip.height
                pressAndHoldInterval: 400
                onPressAndHold: toolbar.screen.showHistory()
                onClicked: if (undoChip.enabled) toolbar.editor.undoHistory.undo()
            }
            Controls.AbstractButton {
                objectName: "redoChip"
                visible: toolbar.editor.undoHistory.canRedo
                implicitWidth: 38
                implicitHeight: 34
                Accessible.name: toolbar.screen.redoAccessibleName
                onClicked: toolbar.editor.undoHistory.redo()
                background: Rectangle { radius: height / 2; color: Theme.controlFill }
                contentItem: SymbolIcon { name: "arrow.uturn.forward"; size: 13; color: Theme.ink }
            }
        }
        Controls.AbstractButton {
            id: savePill
            objectName: "savePill"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool unsaved: toolbar.editor.hasUnsavedChanges
            enabled: unsaved && !toolbar.screen.isWorking
            implicitWidth: saveText.implicitWidth + 48
            implicitHeight: saveText.implicitHeight + 18
            onClicked: toolbar.screen.save()
            background: Rectangle { radius: height / 2; color: savePill.unsaved ? Theme.accent : Theme.controlFill }
            contentItem: Text {
                id: saveText
                text: savePill.unsaved ? Theme.localized("Save", "Save") : Theme.localized("Saved", "Saved")
                font.pixelSize: Theme.scaled(15, "body")
                font.weight: Font.DemiBold
                color: savePill.unsaved ? Theme.onAccent : Theme.inkTertiary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    ScrollEdgeFade {
        width: toolbar.width
        height: 58
        flickable: strip
        fadeColor: Theme.barBackground
        Flickable {
            id: strip
            anchors.fill: parent
            contentWidth: tools.implicitWidth + 40
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: tools
                x: 20
                height: parent.height
                spacing: 22
                Repeater {
                    model: toolbar.screen.tools
                    EditorToolButton {
                        required property var modelData
                        objectName: "tool-" + modelData.id
                        symbol: modelData.symbol
                        title: modelData.title
                        onClicked: toolbar.screen.performTool(modelData.id)
                    }
                }
            }
        }
    }
}
