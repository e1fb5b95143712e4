import QtQuick
import Quillo.Design

// A letter-spaced caps label: monospaced with its tracking left to right;
// proportional, 1.5 larger and unspaced right to left. Callers pass text
// that is already upper-cased.
Text {
    property real size: 9.5
    property int weight: Font.Bold
    property real tracking: 1.6
    readonly property bool rightToLeft: LayoutMirroring.enabled

    font.family: rightToLeft ? Qt.application.font.family : "DejaVu Sans Mono"
    font.pixelSize: Theme.monoCapsSize(size, rightToLeft)
    font.weight: weight
    font.letterSpacing: Theme.monoCapsTracking(tracking, rightToLeft)
}
