import QtQuick
import Quillo.Design

// Fades a horizontal row at the edges where more content lies: the row goes
// inside, and `flickable` names it so that its scrolling drives the fade.
// The fade is drawn as the backdrop colour coming in over the row (`fadeColor`)
// rather than as an alpha mask, so that it needs no shader.
Item {
    id: fade

    required property Flickable flickable
    property real fadeWidth: 28
    property color fadeColor: Theme.canvas
    default property alias content: holder.data

    readonly property var edges: ShapePaths.scrollEdges(flickable.contentX - flickable.originX - flickable.leftMargin,
                                                        flickable.leftMargin, flickable.rightMargin,
                                                        flickable.contentWidth, flickable.width, fadeWidth)
    readonly property real stop: ShapePaths.fadeStop(fadeWidth, width)
    property real leading: edges.leading
    property real trailing: edges.trailing

    Behavior on leading { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    Behavior on trailing { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
    }

    // Opacity 1 − leading at the very edge becomes the backdrop at `leading`,
    // reaching nothing at the stop; the same at the trailing edge.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.alpha(fade.fadeColor, fade.leading) }
            GradientStop { position: fade.stop; color: Qt.alpha(fade.fadeColor, 0) }
            GradientStop { position: 1 - fade.stop; color: Qt.alpha(fade.fadeColor, 0) }
            GradientStop { position: 1; color: Qt.alpha(fade.fadeColor, fade.trailing) }
        }
    }
}
