import QtQuick
import Quillo.Design

// One symbol of the design's table at a point size, in a widget's colour.
Text {
    required property string name
    property real size: 14

    text: Theme.symbol(name)
    font.family: Theme.symbolFamily
    font.pixelSize: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
