import QtQuick
import QtQuick.Shapes

// The folded top-trailing corner of a page that still has live items: a
// right triangle with its right angle at the top right.
Shape {
    id: fold

    property color fillColor: "teal"

    implicitWidth: 20
    implicitHeight: 20
    ShapePath {
        fillColor: fold.fillColor
        strokeColor: "transparent"
        startX: 0
        startY: 0
        PathLine { x: fold.width; y: 0 }
        PathLine { x: fold.width; y: fold.height }
        PathLine { x: 0; y: 0 }
    }
}
