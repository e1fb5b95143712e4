import QtQuick
import QtQuick.Shapes
import Quillo.Design

// The round badge of one stepper row: filled once done, with its progress
// arc (or the endless spinner) while current, outlined while pending.
Item {
    id: badge

    property string state_: "pending"  // "done", "current" or "pending"
    property string symbol
    property bool spins: false
    property real fraction: 0.02

    width: 44
    height: 44
    scale: state_ === "current" ? 1.06 : 1
    Behavior on scale { SpringAnimation { spring: 4; damping: 0.82 } }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: badge.state_ === "done" ? Theme.accent : Theme.surface
        border.width: badge.state_ === "current" ? 0 : 1.5
        border.color: badge.state_ === "done" ? Theme.accent : Theme.rule
    }
    // The arc starts at the top and grows clockwise.
    Shape {
        id: arc
        visible: badge.state_ === "current"
        anchors.fill: parent
        anchors.margins: 1.5
        rotation: badge.spins ? spinner.angle : 0
        ShapePath {
            strokeColor: Theme.accent
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: arc.width / 2
                centerY: arc.height / 2
                radiusX: arc.width / 2 - 1.5
                radiusY: arc.height / 2 - 1.5
                startAngle: -90
                sweepAngle: 360 * (badge.spins ? 0.28 : Math.max(0.02, badge.fraction))
                Behavior on sweepAngle { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
            }
        }
    }
    QtObject {
        id: spinner
        property real angle: 0
    }
    NumberAnimation {
        target: spinner
        property: "angle"
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: badge.spins && badge.state_ === "current"
    }
    SymbolIcon {
        anchors.centerIn: parent
        name: badge.state_ === "done" ? "checkmark" : badge.symbol
        size: 15
        color: badge.state_ === "done" ? Theme.onAccent : badge.state_ === "current" ? Theme.accent : Theme.inkFaint
    }
}
