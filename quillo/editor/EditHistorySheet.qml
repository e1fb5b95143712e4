import QtQuick
import Quillo.Design
import Quillo.EditorScreen

// The history sheet: the undoable steps, newest first, each numbered by its
// place among the steps taken.
Column {
    id: sheet

    property var steps: []
    readonly property var rows: EditorScreenInfo.historyRows(steps)

    spacing: 0

    Repeater {
        model: sheet.rows
        delegate: Rectangle {
            required property var modelData
            required property int index
            objectName: "historyRow-" + index
            width: sheet.width
            height: 44
            color: Theme.card
            Text {
                objectName: "historyLabel"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.label
                font.pixelSize: Theme.scaled(15, "body")
                color: Theme.ink
            }
            Text {
                objectName: "historyNumber"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: String(modelData.number)
                font.pixelSize: 12
                font.family: "monospace"
                color: Theme.inkTertiary
            }
        }
    }
}
