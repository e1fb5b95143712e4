import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// One question in the list: filled or not, its title and answer, the
// required badge while it is empty, and its page.
Controls.AbstractButton {
    id: row

    required property var modelData
    required property int index

    signal chosen(string id)

    objectName: "row" + index
    implicitHeight: 56
    onClicked: row.chosen(modelData.id)

    contentItem: Item {
        SymbolIcon {
            id: mark
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            name: row.modelData.filled ? "checkmark.circle.fill" : "circle.dashed"
            size: 20
            color: row.modelData.filled ? Theme.accent : Theme.tertiaryText
        }
        Column {
            anchors.left: mark.right
            anchors.leftMargin: 10
            anchors.right: trailing.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.modelData.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.primaryText
                font.pixelSize: 13 * Theme.textScale.footnote
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "summary"
                width: parent.width
                text: row.modelData.summary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.secondaryText
                font.pixelSize: 12 * Theme.textScale.caption1
            }
        }
        Row {
            id: trailing
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Text {
                visible: row.modelData.showsRequired
                text: Theme.localized("REQUIRED", "REQUIRED")
                color: Theme.danger
                font.pixelSize: 12 * Theme.textScale.caption1
                font.weight: Font.DemiBold
            }
            Text {
                text: row.modelData.pageLabel
                color: Theme.tertiaryText
                font.pixelSize: 12 * Theme.textScale.caption1
            }
        }
    }
}
