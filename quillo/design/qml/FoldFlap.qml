import QtQuick
import QtQuick.Shapes
import Quillo.Design

// The paper folded over a sheet's bottom-right corner, filled with a gradient
// from cyan at the top trailing corner to teal at the bottom leading corner.
Shape {
    id: flap

    property color fromColor: PaperPalette.cyan
    property color toColor: PaperPalette.teal

    ShapePath {
        strokeColor: "transparent"
        fillGradient: LinearGradient {
            x1: flap.width
            y1: 0
            x2: 0
            y2: flap.height
            GradientStop { position: 0; color: flap.fromColor }
            GradientStop { position: 1; color: flap.toColor }
        }
        PathSvg { path: ShapePaths.foldFlap(flap.width, flap.height) }
    }
}
