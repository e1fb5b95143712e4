import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Storage

// One library document in a list: its first page, name and detail
// line, and an optional trailing mark.
Controls.AbstractButton {
    id: row

    property var document: ({ name: "", metaLine: "" })
    property string trailingSymbol: ""

    signal tapped()

    implicitHeight: 64
    Accessible.role: Accessible.Button
    Accessible.name: document.name
    onClicked: row.tapped()

    contentItem: Item {
        DocumentThumbnail {
            id: thumb
            objectName: "rowThumbnail"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 44
            relativePath: row.document.relativePath || ""
            size: "list"
            cornerRadius: 6
        }
        Column {
            anchors.left: thumb.right
            anchors.leftMargin: 12
            anchors.right: mark.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: parent.width
                text: row.document.name
                color: Theme.ink
                font.pixelSize: 15 * Theme.textScale.body
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: row.document.metaLine
                color: Theme.inkTertiary
                font.pixelSize: 12 * Theme.textScale.caption1
                elide: Text.ElideRight
            }
        }
        SymbolIcon {
            id: mark
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: row.trailingSymbol.length > 0
            name: row.trailingSymbol.length > 0 ? row.trailingSymbol : "doc"
            size: 11
            color: Theme.inkFaint
        }
    }
    background: Item { }
}
