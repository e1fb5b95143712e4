import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Shapes
import Quillo.Design

// One tool: its icon on a folded card tinted with the tool's hue, and its
// title below in at most two lines.
Controls.AbstractButton {
    id: tile

    required property var tool
    readonly property color tint: tool.isUnavailable ? Theme.textFaint : Theme.hues[tool.hue]
    readonly property real cardWidth: Theme.scaled(56, "caption1")
    readonly property real cardHeight: Theme.scaled(54, "caption1")
    readonly property real labelHeight: Theme.scaled(30, "caption1")

    signal tapped()

    objectName: "tile-" + tool.key
    implicitHeight: cardHeight + 8 + labelHeight
    Accessible.name: tool.title
    Accessible.description: tool.isUnavailable ? Theme.localized("Not available yet", "Not available yet") : ""
    onClicked: tile.tapped()

    scale: pressed ? 0.92 : 1
    Behavior on scale {
        SpringAnimation { spring: 5; damping: 0.6 }
    }

    contentItem: Column {
        spacing: 8

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: tile.cardWidth
            height: tile.cardHeight

            FoldedSurface {
                anchors.fill: parent
                fold: 10
                radius: 12
                fill: Theme.surface
                tint: tile.tint
                isDark: false
            }
            Shape {
                anchors.fill: parent
                ShapePath {
                    fillColor: "transparent"
                    strokeColor: Theme.hairline
                    strokeWidth: 1
                    PathSvg { path: ShapePaths.foldedCard(tile.cardWidth, tile.cardHeight, 10, 12) }
                }
            }
            SymbolIcon {
                anchors.centerIn: parent
                name: tile.tool.symbol
                size: 20
                color: tile.tint
                font.weight: Font.DemiBold
            }
        }

        // The title box keeps its height; the text sits at its top.
        Item {
            width: parent.width
            height: tile.labelHeight
            Text {
                width: parent.width
                text: tile.tool.title
                font.pixelSize: Theme.scaled(12, "caption1")
                color: tile.tool.isUnavailable ? Theme.textFaint : Theme.text
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeight: 0.95
            }
        }
    }
}
