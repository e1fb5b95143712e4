import QtQuick
import Quillo.Design

// A soft shadow under a rounded shape of the same size, drawn as rings of
// falling opacity so that it needs no shader (the software renderer has none):
// `radius` is the blur, `offsetY` the drop.
Item {
    id: shadow

    property real radius: 8
    property real offsetY: 4
    property real cornerRadius: 6
    property color color: Qt.alpha(PaperPalette.ink, 0.12)
    readonly property int rings: 6

    Repeater {
        model: shadow.rings
        Rectangle {
            required property int index
            // Ring i spreads i/rings of the blur; together they sum to the colour's opacity.
            readonly property real spread: shadow.radius * (index + 1) / shadow.rings
            x: -spread / 2
            y: shadow.offsetY - spread / 2
            width: shadow.width + spread
            height: shadow.height + spread
            radius: shadow.cornerRadius + spread / 2
            color: Qt.alpha(shadow.color, shadow.color.a / shadow.rings)
        }
    }
}
