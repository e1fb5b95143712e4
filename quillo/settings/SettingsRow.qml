import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design

// One settings row: its icon, its title (with an optional second line), and
// what trails it: a control, a chevron or an outward arrow.
Controls.AbstractButton {
    id: row

    property string symbol
    property string title
    property string subtitle
    property color subtitleColor: Theme.textSecondary
    // "chevron", "link" or "" (a control in `trailing`).
    property string mark: ""
    property real verticalInset: 12
    property real minimumHeight: 0
    default property alias trailing: trailer.data
    property bool divider: false

    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(minimumHeight, layout.implicitHeight + 2 * verticalInset)
    hoverEnabled: false
    Accessible.name: title
    background: Item { }

    contentItem: Item {
        RowLayout {
            id: layout
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            SymbolIcon {
                Layout.preferredWidth: 22
                name: row.symbol
                size: 15
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
            Column {
                Layout.fillWidth: true
                spacing: 1
                Text {
                    width: parent.width
                    text: row.title
                    color: Theme.text
                    font.pixelSize: Theme.scaled(15, "body")
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: row.subtitle
                    color: row.subtitleColor
                    font.pixelSize: Theme.scaled(12, "caption1")
                    wrapMode: Text.Wrap
                }
            }
            Item {
                id: trailer
                Layout.preferredWidth: childrenRect.width
                Layout.preferredHeight: childrenRect.height
                visible: children.length > 0
            }
            SymbolIcon {
                visible: row.mark !== ""
                name: row.mark === "link" ? "arrow.up.right" : "chevron.right"
                size: 12
                font.weight: Font.DemiBold
                color: Theme.textQuaternary
                mirrorsInRightToLeft: true
            }
        }
    }
    // The dashed divider above every row but the first of its card.
    DashedRule {
        visible: row.divider
        x: 50
        width: parent.width - 50
        height: 1
        strokeColor: Theme.separator
        dashPattern: [3, 3]
    }
}
