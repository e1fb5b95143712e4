import QtQuick
import Quillo.Design

// The product mark: "Ql" on a white rounded square with a folded corner. It
// draws a square of the smaller offered side at the top leading corner.
Item {
    id: mark

    readonly property real side: Math.min(width, height)

    implicitWidth: 30
    implicitHeight: 30

    Item {
        id: square
        width: mark.side
        height: mark.side
        // The flap lies wholly inside the rounded square, so nothing needs clipping.

        Rectangle {
            anchors.fill: parent
            radius: 0.22 * mark.side
            color: "white"
        }
        Text {
            anchors.centerIn: parent
            textFormat: Text.StyledText
            text: "<font color='" + PaperPalette.ink + "'>Q</font><font color='" + PaperPalette.teal + "'>l</font>"
            font.family: Theme.brandFamily
            font.weight: Theme.brandWeight(Font.ExtraBold)
            font.pixelSize: 0.53 * mark.side
        }
        FoldFlap {
            anchors.fill: parent
        }
    }
    Rectangle {
        width: mark.side
        height: mark.side
        radius: 0.22 * mark.side
        color: "transparent"
        border.width: 0.5
        border.color: Qt.alpha(PaperPalette.haze, 0.7)
    }
}
