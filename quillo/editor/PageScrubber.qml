import QtQuick
import Quillo.Design
import Quillo.EditorScreen

// The thin track along the page list's trailing edge: a finger on it asks
// for the page under it (`scrub`) on every move and says `ended` once it
// lifts. The thumb and the label follow `currentPage`, never the finger.
Item {
    id: scrubber

    property int pageCount: 0
    property int currentPage: 0
    property real inset: EditorScreenInfo.scrubberInset
    readonly property bool dragging: area.pressed
    signal scrub(int page)
    signal ended()

    width: 44
    readonly property real track: EditorScreenInfo.scrubberTrack(height)
    readonly property real lineX: width - 9
    readonly property real thumbY: EditorScreenInfo.scrubberThumbY(height, pageCount, currentPage)

    Rectangle {
        objectName: "scrubberTrack"
        x: scrubber.lineX - 2
        y: scrubber.inset
        width: 4
        height: scrubber.track
        radius: 2
        color: Qt.alpha(Theme.ink, scrubber.dragging ? 0.22 : 0.12)
        Behavior on color { ColorAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        objectName: "scrubberThumb"
        width: scrubber.dragging ? 7 : 5
        height: 42
        radius: width / 2
        x: scrubber.lineX - width / 2
        y: scrubber.thumbY - height / 2
        color: scrubber.dragging ? Theme.accent : Theme.inkTertiary
        Behavior on width { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
    }
    Rectangle {
        objectName: "scrubberLabel"
        opacity: scrubber.dragging ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150; easing.type: Easing.OutQuad } }
        width: label.implicitWidth + 20
        height: 30
        radius: 15
        x: -34 - width / 2
        y: scrubber.thumbY - height / 2
        color: Theme.accent
        Text {
            id: label
            anchors.centerIn: parent
            text: Theme.localized("editor.header.pageCounter", "%lld / %lld")
                    .replace("%lld", scrubber.currentPage + 1).replace("%lld", scrubber.pageCount)
            font.pixelSize: 12
            font.weight: Font.Black
            color: Theme.onAccent
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => scrubber.scrub(EditorScreenInfo.scrubbedPage(mouse.y, scrubber.height, scrubber.pageCount))
        onPositionChanged: (mouse) => scrubber.scrub(EditorScreenInfo.scrubbedPage(mouse.y, scrubber.height, scrubber.pageCount))
        onReleased: scrubber.ended()
        onCanceled: scrubber.ended()
    }
}
