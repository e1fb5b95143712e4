import QtQuick
import QtQuick.Shapes
import Quillo.Design

// The corner of a sheet cut away under its folded flap.
Shape {
    id: cut

    property color fillColor: PaperPalette.mist

    ShapePath {
        fillColor: cut.fillColor
        strokeColor: "transparent"
        PathSvg { path: ShapePaths.foldCut(cut.width, cut.height) }
    }
}
