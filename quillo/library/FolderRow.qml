import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Quillo.Design
import Quillo.Library

// One folder in a list: its icon (a ring draws round it while unlocking),
// name, count, lock and chevron.
Controls.AbstractButton {
    id: row

    required property var folder
    // The folder's unlock phase.
    property int phase: LibraryFolderActions.Idle
    property real sweepProgress: 0

    objectName: "folderRow-" + folder.relativePath
    implicitHeight: content.implicitHeight + 24
    Accessible.name: folder.displayName + ", " + folder.rowCount
    transform: ShakeEffect {
        shakes: row.phase === LibraryFolderActions.Refused ? 3 : 0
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
        duration: 700
        loops: Animation.Infinite
        easing.type: Easing.InOutQuad
    }

    contentItem: RowLayout {
        id: content
        spacing: 12

        Item {
            Layout.preferredWidth: 54
            Layout.preferredHeight: 40
            Shape {
                anchors.centerIn: parent
                width: 40
                height: 40
                visible: row.phase === LibraryFolderActions.Unlocking
                ShapePath {
                    strokeColor: Theme.accent
                    strokeWidth: 2
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc {
                        centerX: 20
                        centerY: 20
                        radiusX: 19
                        radiusY: 19
                        startAngle: -90
                        sweepAngle: 360 * row.sweepProgress
                    }
                }
            }
            SymbolIcon {
                anchors.centerIn: parent
                name: row.folder.isLocked ? "folder.fill.badge.gearshape" : "folder.fill"
                size: 24
                color: Theme.accent
                scale: row.phase === LibraryFolderActions.Unlocking ? 0.88 : 1
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                Layout.fillWidth: true
                text: row.folder.displayName
                textFormat: Text.PlainText
                font.pixelSize: Theme.scaled(15, "body")
                color: Theme.text
                elide: Text.ElideRight
            }
            Text {
                text: row.folder.rowCount
                font.pixelSize: Theme.scaled(12, "caption1")
                color: Theme.textTertiary
            }
        }
        SymbolIcon {
            visible: row.folder.isLocked
            name: row.phase === LibraryFolderActions.Unlocking ? "lock.open.fill" : "lock.fill"
            size: 13
            color: row.phase === LibraryFolderActions.Unlocking ? Theme.accent : Theme.textTertiary
        }
        SymbolIcon {
            name: "chevron.right"
            size: 13
            font.weight: Font.DemiBold
            color: Theme.textFaint
            mirrorsInRightToLeft: true
        }
    }
}
