import QtQuick
import Quillo.Design

// A picker section's heading: the brand face, heavy, at a fixed 13 points.
Text {
    property string label

    text: label
    color: Theme.ink
    font.family: Theme.brandFamily
    font.weight: Theme.brandWeight(Font.Black)
    font.pixelSize: 13
    font.letterSpacing: -0.2
    Accessible.role: Accessible.Heading
}
