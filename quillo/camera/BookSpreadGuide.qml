import QtQuick
import QtQuick.Shapes

// An open book split into two pages: corner brackets, the dashed split and
// the letters that say which half comes first. When the split or the order
// changes, the letters move over 0.35 s and make one full turn each change.
Item {
    id: guide

    required property QtObject model
    property bool horizontal: false
    property bool reversed: false
    property real spin: 0
    readonly property var g: { horizontal; reversed; return model.viewfinder.bookGuide(width, height) }

    enabled: false
    onHorizontalChanged: spin += 360
    onReversedChanged: spin += 360
    Behavior on spin { SpringAnimation { spring: 2.5; damping: 0.3 } }

    Repeater {
        model: guide.g.brackets
        Shape {
            required property var modelData
            anchors.fill: parent
            ShapePath {
                strokeColor: Qt.rgba(1, 1, 1, 0.9)
                strokeWidth: 3
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                startX: modelData[0].x; startY: modelData[0].y
                PathLine { x: modelData[1].x; y: modelData[1].y }
                PathLine { x: modelData[2].x; y: modelData[2].y }
            }
        }
    }
    Shape {
        objectName: "bookSplitLine"
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.85)
            strokeWidth: 1.5
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            strokeStyle: ShapePath.DashLine
            dashPattern: [8 / 1.5, 7 / 1.5]
            startX: guide.g.splitFrom.x; startY: guide.g.splitFrom.y
            PathLine { x: guide.g.splitTo.x; y: guide.g.splitTo.y }
        }
    }
    Repeater {
        model: [{ at: guide.g.firstAt, text: guide.g.first }, { at: guide.g.secondAt, text: guide.g.second }]
        Text {
            required property var modelData
            objectName: "bookLetter" + modelData.text
            x: modelData.at.x - width / 2
            y: modelData.at.y - height / 2
            text: modelData.text
            font.pixelSize: 88
            font.weight: Font.Black
            color: Qt.rgba(1, 1, 1, 0.22)
            Behavior on x { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
            Behavior on y { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
            transform: Rotation {
                axis { x: 0; y: 1; z: 0 }
                origin.x: guide.width / 2 - parent.x
                origin.y: guide.height / 2 - parent.y
                angle: guide.spin
            }
        }
    }
}
