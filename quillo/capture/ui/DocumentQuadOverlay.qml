import QtQuick
import QtQuick.Shapes

// The detected outline over the preview: a tinted fill, a gradient outline,
// corner marks, a sweep while lining up, and a trace that closes as
// auto-capture nears. Geometry comes from the controller's mapping.
Item {
    id: overlay

    // controller.quadOverlay(width, height): points, brackets, bounds, trace
    property var geometry: ({})
    property bool isSteady: false
    property real progress: 0
    property real scan: 0
    property bool dark: false

    readonly property color accent: dark ? Qt.rgba(20 / 255, 184 / 255, 166 / 255, 1) : Qt.rgba(13 / 255, 148 / 255, 136 / 255, 1)
    readonly property color steady: dark ? Qt.rgba(79 / 255, 174 / 255, 124 / 255, 1) : Qt.rgba(47 / 255, 142 / 255, 93 / 255, 1)
    readonly property color tint: isSteady ? steady : accent
    readonly property var points: geometry.points || []
    readonly property bool hasQuad: points.length === 4

    function pathOf(list) {
        if (list.length === 0)
            return ""
        let d = "M " + list[0].x + " " + list[0].y
        for (let i = 1; i < list.length; ++i)
            d += " L " + list[i].x + " " + list[i].y
        return d + " Z"
    }

    function openPathOf(list) {
        if (list.length < 2)
            return ""
        let d = "M " + list[0].x + " " + list[0].y
        for (let i = 1; i < list.length; ++i)
            d += " L " + list[i].x + " " + list[i].y
        return d
    }

    visible: hasQuad


    Shape {
        id: outline
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            fillColor: Qt.rgba(overlay.tint.r, overlay.tint.g, overlay.tint.b, overlay.isSteady ? 0.18 : 0.1)
            strokeColor: overlay.tint
            strokeWidth: overlay.isSteady ? 3 : 2
            joinStyle: ShapePath.RoundJoin
            capStyle: ShapePath.FlatCap
            PathSvg { path: overlay.pathOf(overlay.points) }
        }
    }

    // Corner marks, a little larger once steady.
    Shape {
        anchors.fill: parent
        scale: overlay.isSteady ? 1.04 : 1
        Behavior on scale { SpringAnimation { spring: 3; damping: 0.35 } }
        Repeater {
            model: overlay.geometry.brackets || []
            delegate: Item {
                required property var modelData
                Shape {
                    ShapePath {
                        fillColor: "transparent"
                        strokeColor: overlay.tint
                        strokeWidth: overlay.isSteady ? 4 : 3
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        startX: modelData[0].x
                        startY: modelData[0].y
                        PathLine { x: modelData[1].x; y: modelData[1].y }
                        PathLine { x: modelData[2].x; y: modelData[2].y }
                    }
                }
            }
        }
    }

    // The sweep, only while lining up; clipped to the document's bounds.
    Item {
        visible: !overlay.isSteady && overlay.hasQuad
        readonly property rect bounds: overlay.geometry.bounds || Qt.rect(0, 0, 0, 0)
        x: bounds.x
        y: bounds.y
        width: bounds.width
        height: bounds.height
        clip: true
        Rectangle {
            width: parent.width
            height: Math.max(parent.height * 0.16, 26)
            y: overlay.scan * parent.height - height / 2
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.42; color: Qt.rgba(overlay.accent.r, overlay.accent.g, overlay.accent.b, 0.35) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.95) }
                GradientStop { position: 0.58; color: Qt.rgba(overlay.accent.r, overlay.accent.g, overlay.accent.b, 0.35) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }

    SequentialAnimation on scan {
        running: overlay.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1700; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: 1700; easing.type: Easing.InOutQuad }
    }

    // The progress trace from the top-left corner, clockwise.
    Shape {
        anchors.fill: parent
        opacity: overlay.progress > 0.02 || overlay.isSteady ? 1 : 0
        ShapePath {
            fillColor: "transparent"
            strokeColor: overlay.steady
            strokeWidth: 3.5
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            // The outline cut at the progress, from the controller's geometry.
            PathSvg { path: overlay.openPathOf(overlay.isSteady ? overlay.points.concat([overlay.points[0]]) : (overlay.geometry.trace || [])) }
        }
    }
}
