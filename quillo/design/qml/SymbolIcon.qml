import QtQuick
import Quillo.Design

// One symbol of the design's table, drawn from the icon font at a fixed size.
Text {
    id: icon

    required property string name
    property real size: 14
    // Arrows that point along the reading direction turn round right to left.
    property bool mirrorsInRightToLeft: false

    text: Theme.symbol(name)
    font.family: Theme.symbolFamily
    font.pixelSize: size
    color: Theme.text
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.mirrorsInRightToLeft && icon.LayoutMirroring.enabled ? -1 : 1
    }
}
