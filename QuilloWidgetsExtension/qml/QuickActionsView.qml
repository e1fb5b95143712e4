import QtQuick
import QtQuick.Layouts

// Scan, import and sign: in the small family the scan tile above the other
// two, in any other family the three side by side. A tap between tiles opens
// the scanner.
Item {
    id: view

    required property var board
    required property string family

    readonly property var actions: board.quickActions
    readonly property string widgetLink: board.links.scan

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        visible: view.family === "systemSmall"
        QuickActionTile {
            Layout.fillWidth: true
            Layout.fillHeight: true
            board: view.board
            action: view.actions[0]
            prominent: true
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            Repeater {
                model: view.actions.slice(1)
                QuickActionTile {
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    board: view.board
                    action: modelData
                }
            }
        }
    }
    RowLayout {
        anchors.fill: parent
        spacing: 10
        visible: view.family !== "systemSmall"
        Repeater {
            model: view.actions
            QuickActionTile {
                required property var modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                board: view.board
                action: modelData
            }
        }
    }
}
