import QtQuick
import QtQuick.Shapes

// The rule-of-thirds grid over the whole area, in thin white.
Shape {
    id: grid

    ShapePath {
        strokeColor: Qt.rgba(1, 1, 1, 0.28)
        strokeWidth: 0.7
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        PathMove { x: grid.width / 3; y: 0 }
        PathLine { x: grid.width / 3; y: grid.height }
        PathMove { x: 2 * grid.width / 3; y: 0 }
        PathLine { x: 2 * grid.width / 3; y: grid.height }
        PathMove { x: 0; y: grid.height / 3 }
        PathLine { x: grid.width; y: grid.height / 3 }
        PathMove { x: 0; y: 2 * grid.height / 3 }
        PathLine { x: grid.width; y: 2 * grid.height / 3 }
    }
}
