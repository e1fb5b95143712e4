import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Storage

// The list row of one document: thumbnail, name in up to two lines, and the
// meta line (the caller's override, else the document's subtitle), or a
// search hit's snippet and page line instead; the selection mark in
// selection mode. The whole row is tappable.
Controls.AbstractButton {
    id: row

    required property var document
    property bool isSelected: false
    property bool showsSelection: false
    property string metaOverride: ""
    // A hit row of the model, or an empty map.
    property var hit: ({})
    readonly property bool hasHit: hit !== undefined && hit !== null && hit.snippet !== undefined

    signal tapped()

    objectName: "row-" + document.relativePath
    implicitHeight: content.implicitHeight + 24
    Accessible.name: document.name + ", " + (hasHit ? hit.snippet + ", " + hit.pageLine : meta.text)
    Accessible.checkable: true
    Accessible.checked: isSelected
    onClicked: row.tapped()

    contentItem: RowLayout {
        id: content
        spacing: 12

        DocumentThumbnail {
            relativePath: row.document.relativePath || ""
            size: "list"
            cornerRadius: 6
            Layout.preferredWidth: 54
            Layout.preferredHeight: 68
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 4
            spacing: 4
            Text {
                Layout.fillWidth: true
                text: row.document.name
                textFormat: Text.PlainText
                font.pixelSize: Theme.scaled(15, "body")
                color: Theme.text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            SearchHitLines {
                visible: row.hasHit
                Layout.fillWidth: true
                hit: row.hasHit ? row.hit : { snippet: "", highlightStart: 0, highlightLength: 0, pageLine: "" }
            }
            Text {
                id: meta
                visible: !row.hasHit
                Layout.fillWidth: true
                text: row.metaOverride !== "" ? row.metaOverride : row.document.subtitle
                textFormat: Text.PlainText
                font.pixelSize: Theme.scaled(12, "caption1")
                color: Theme.textTertiary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        SymbolIcon {
            visible: row.showsSelection
            name: row.isSelected ? "checkmark.circle.fill" : "circle"
            size: 20
            color: row.isSelected ? Theme.accent : Theme.textFaint
        }
    }
}
