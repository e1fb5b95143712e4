import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Storage

// A recent document on the Home tab: thumbnail, name, pages and size, chevron.
Controls.AbstractButton {
    id: row

    required property var document

    signal tapped()

    objectName: "recent-" + document.relativePath
    implicitHeight: content.implicitHeight + 20
    Accessible.name: document.name + ", " + document.continueMeta
    onClicked: row.tapped()

    contentItem: Item {
        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12

            DocumentThumbnail {
                relativePath: row.document.relativePath || ""
                size: "list"
                cornerRadius: 6
                Layout.preferredWidth: 40
                Layout.preferredHeight: 52
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: row.document.name
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.scaled(15, "body")
                    font.weight: Font.DemiBold
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    Layout.fillWidth: true
                    text: row.document.continueMeta
                    font.pixelSize: Theme.scaled(12, "caption1")
                    color: Theme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            SymbolIcon {
                Layout.leftMargin: 8
                name: "chevron.right"
                size: 12
                font.weight: Font.DemiBold
                color: Theme.textFaint
                mirrorsInRightToLeft: true
            }
        }
    }
}
