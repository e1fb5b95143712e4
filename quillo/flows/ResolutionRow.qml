import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// One resolution of the image tools: its mark, title and detail, and at the
// trailing end what it yields (a pixel size or a height) over its dpi.
Controls.AbstractButton {
    id: row

    required property var option  // resolution, title, detail, measure, dpiLabel, selected

    objectName: "resolution-" + option.resolution
    implicitHeight: content.implicitHeight + 8
    Accessible.name: option.title

    contentItem: Item {
        id: content
        implicitHeight: Math.max(texts.implicitHeight, measures.implicitHeight)
        SymbolIcon {
            id: mark
            anchors.verticalCenter: parent.verticalCenter
            name: row.option.selected ? "largecircle.fill.circle" : "circle"
            size: 18
            color: row.option.selected ? Theme.accent : Theme.inkFaint
        }
        Column {
            id: texts
            anchors.left: mark.right
            anchors.leftMargin: 12
            anchors.right: measures.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                width: parent.width
                text: row.option.title
                color: Theme.ink
                font.pixelSize: 15 * Theme.textScale.body
                elide: Text.ElideRight
            }
            Text {
                width: parent.width
                text: row.option.detail
                color: Theme.inkTertiary
                font.pixelSize: 12 * Theme.textScale.caption1
                elide: Text.ElideRight
            }
        }
        Column {
            id: measures
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "measure"
                anchors.right: parent.right
                visible: text.length > 0
                text: row.option.measure
                color: row.option.selected ? Theme.accent : Theme.inkSecondary
                font.pixelSize: 13 * Theme.textScale.footnote
                font.weight: Font.DemiBold
            }
            Text {
                anchors.right: parent.right
                text: row.option.dpiLabel
                color: Theme.inkFaint
                font.pixelSize: 12 * Theme.textScale.caption1
            }
        }
    }
}
