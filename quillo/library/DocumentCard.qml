import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Storage

// The grid card of one document: the thumbnail with the selection mark over
// its corner in selection mode, the name on one line and the page count.
Controls.AbstractButton {
    id: card

    required property var document
    property bool isSelecting: false
    property bool isSelected: false

    signal tapped()

    objectName: "card-" + document.relativePath
    implicitHeight: column.implicitHeight + 20
    Accessible.name: document.pageCountText ? document.name + ", " + document.pageCountText : document.name
    onClicked: card.tapped()

    background: Rectangle {
        radius: 20
        color: Theme.surface
    }

    contentItem: Item {
        implicitHeight: column.implicitHeight
        Column {
            id: column
            x: 10
            y: 10
            width: card.width - 20
            spacing: 8

            DocumentThumbnail {
                width: column.width
                height: column.width / 0.74
                relativePath: card.document.relativePath || ""
                size: "grid"
                cornerRadius: 8

                SymbolIcon {
                    visible: card.isSelecting
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 7
                    name: card.isSelected ? "checkmark.circle.fill" : "circle"
                    size: 18
                    color: card.isSelected ? Theme.accent : Qt.rgba(1, 1, 1, 0.85)
                }
            }
            Text {
                width: column.width
                text: card.document.name
                textFormat: Text.PlainText
                font.pixelSize: Theme.scaled(13, "footnote")
                font.weight: Font.DemiBold
                color: Theme.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: column.width
                text: card.document.pageCountText
                font.pixelSize: Theme.scaled(12, "caption1")
                color: Theme.textTertiary
            }
        }
    }
}
