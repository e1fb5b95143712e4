import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The locked folders of the library root, the vault among them, each opening
// its documents once the app lock is open; long-press unlocks a folder.
Controls.StackView {
    id: stack

    required property QtObject environment
    readonly property QtObject model: environment.makeLockedFolders()

    objectName: "lockedFoldersScreen"
    Component.onCompleted: model.appear()

    Connections {
        target: stack.model
        function onOpenedChanged() {
            if (stack.model.opened.relativePath === undefined)
                return
            const folder = stack.model.opened
            stack.model.closeFolder()
            stack.push(contentsComponent, { model: stack.environment.makeLockedFolderContents(folder),
                                            environment: stack.environment })
        }
    }

    initialItem: Rectangle {
        color: Theme.canvas
        Flickable {
            anchors.fill: parent
            contentHeight: card.height + 16
            clip: true
            Rectangle {
                id: card
                x: 20
                y: 8
                width: parent.width - 40
                height: list.implicitHeight
                radius: 20
                color: Theme.surface
                Column {
                    id: list
                    width: parent.width
                    Column {
                        objectName: "emptyState"
                        visible: stack.model.folders.length === 0
                        width: parent.width
                        spacing: 10
                        topPadding: 48
                        bottomPadding: 48
                        SymbolIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "lock.shield"
                            size: 36
                            color: Theme.textFaint
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: Theme.localized("No locked folders", "No locked folders")
                            font.pixelSize: Theme.scaled(15, "headline")
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            text: Theme.localized("Long-press a folder in Files and choose Lock Folder.",
                                                  "Long-press a folder in Files and choose Lock Folder.")
                            font.pixelSize: Theme.scaled(13, "footnote")
                            color: Theme.textTertiary
                        }
                    }
                    Repeater {
                        model: stack.model.folders
                        delegate: Column {
                            id: entry
                            required property var modelData
                            required property int index
                            width: list.width
                            FolderRow {
                                x: 16
                                width: entry.width - 32
                                folder: entry.modelData
                                onClicked: stack.model.openFolder(entry.modelData.relativePath)
                                onPressAndHold: stack.model.unlockFolder(entry.modelData.relativePath)
                            }
                            Rectangle {
                                visible: entry.index < stack.model.folders.length - 1
                                x: 64
                                width: entry.width - 64
                                height: 1
                                color: Theme.rule
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: contentsComponent
        LockedFolderContents {
            onBack: stack.pop()
        }
    }
}
