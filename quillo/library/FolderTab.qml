import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Library

// One folder of the folder strip: a card with a tab mark hanging from its
// top edge, the name (a lock before it when locked) and the count, or
// "Password" for a locked folder. While unlocking, a trace draws itself round
// the card; a refusal shakes it. Dropped documents are moved into it.
Controls.AbstractButton {
    id: tab

    required property var folder
    // The folder's unlock phase.
    property int phase: LibraryFolderActions.Idle
    // How far the unlocking trace has drawn itself, 0 to 1.
    property real sweepProgress: 0

    signal dropped(var relativePaths)

    objectName: "folder-" + folder.relativePath
    implicitWidth: Math.min(150, Math.max(96, column.implicitWidth + 20))
    implicitHeight: Math.max(64, column.implicitHeight + 24)
    Accessible.name: folder.displayName + ", " + folder.tabSubtitle
    transform: ShakeEffect {
        shakes: tab.phase === LibraryFolderActions.Refused ? 3 : 0
        Behavior on shakes { NumberAnimation { duration: 450; easing.type: Easing.InOutQuad } }
    }
    onPhaseChanged: {
        sweepAnimation.stop()
        sweepProgress = 0
        if (phase === LibraryFolderActions.Unlocking)
            sweepAnimation.start()
    }

    NumberAnimation on sweepProgress {
        id: sweepAnimation
        running: false
        from: 0
        to: 1
        duration: 900
        easing.type: Easing.InOutQuad
    }

    background: Item {
        Rectangle {
            id: card
            anchors.fill: parent
            radius: 12
            color: Theme.surface
            clip: true
            border.width: 1
            border.color: tab.folder.isLocked ? Qt.alpha(Theme.accent, 0.35) : Theme.hairline
            // The tab mark hangs from the top edge.
            Rectangle {
                x: 16
                y: -3
                width: 28
                height: 10
                radius: 3
                color: tab.folder.isLocked ? Theme.accent : Qt.alpha(Theme.accent, 0.5)
            }
        }
        // The unlocking trace: the outline in the accent, drawn in as the
        // sweep runs.
        Rectangle {
            anchors.fill: parent
            visible: tab.phase === LibraryFolderActions.Unlocking
            radius: 12
            color: "transparent"
            border.width: 2
            border.color: Theme.accent
            opacity: tab.sweepProgress
        }
    }

    contentItem: Item {
        Column {
            id: column
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 10
            anchors.bottomMargin: 9
            spacing: 2
            Row {
                spacing: 4
                SymbolIcon {
                    visible: tab.folder.isLocked
                    anchors.verticalCenter: parent.verticalCenter
                    name: tab.phase === LibraryFolderActions.Unlocking ? "lock.open.fill" : "lock.fill"
                    size: 10
                    font.weight: Font.DemiBold
                    color: Theme.accent
                }
                Text {
                    text: tab.folder.displayName
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.text
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, 150 - 20 - (tab.folder.isLocked ? 14 : 0))
                }
            }
            Text {
                text: tab.folder.tabSubtitle
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.textTertiary
            }
        }
    }

    DropArea {
        anchors.fill: parent
        keys: ["text/plain"]
        onDropped: drop => {
            tab.dropped(drop.text.split("\n").filter(path => path !== ""))
            drop.accept(Qt.MoveAction)
        }
    }
}
