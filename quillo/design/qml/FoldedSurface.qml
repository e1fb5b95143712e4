import QtQuick
import QtQuick.Shapes
import Quillo.Design

// A card whose top-trailing corner is folded down; placed behind content.
Shape {
    id: surface

    property real fold: 22
    property real radius: 16
    property color fill: Theme.surface
    property color tint: Theme.accent
    property bool isDark: Theme.dark

    ShapePath {
        fillColor: surface.fill
        strokeColor: "transparent"
        PathSvg { path: ShapePaths.foldedCard(surface.width, surface.height, surface.fold, surface.radius) }
    }
    ShapePath {
        strokeColor: "transparent"
        // From the top-trailing corner to the bottom-leading one, across the frame.
        fillGradient: LinearGradient {
            x1: surface.width
            y1: 0
            x2: 0
            y2: surface.height
            GradientStop { position: 0; color: Qt.alpha(surface.tint, surface.isDark ? 1 : 0.32) }
            GradientStop { position: 1; color: Qt.alpha(surface.tint, surface.isDark ? 0.55 : 0.14) }
        }
        PathSvg { path: ShapePaths.foldFlapCorner(surface.width, surface.height, surface.fold) }
    }
}
