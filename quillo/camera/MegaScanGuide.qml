import QtQuick
import Quillo.Design
import Quillo.Camera

// A faint slice of the last strip at the leading edge with a seam and a
// "Line this up" badge, so that the next strip overlaps the last one. Draws
// nothing before the first strip or for a strip that does not decode, and
// never takes a touch.
Item {
    id: guide

    property string lastStrip: ""
    // The top bar over the picture: the badge stands below it, never on its buttons.
    property real topInset: 0
    readonly property bool shows: lastStrip !== "" && ghost.status === Image.Ready

    enabled: false

    Item {
        id: window
        visible: guide.shows
        width: guide.width * 0.22
        height: guide.height
        clip: true
        Image {
            id: ghost
            // The strip at the guide's size, its leading 22 % in the window.
            width: guide.width
            height: guide.height
            source: guide.lastStrip !== "" ? CaptureImages.source(guide.lastStrip) : ""
            fillMode: Image.PreserveAspectCrop
            opacity: 0.35
            asynchronous: true
        }
        Rectangle { anchors.right: parent.right; width: 1.5; height: parent.height; color: Theme.accent }
    }
    Rectangle {
        visible: guide.shows
        x: 10
        y: guide.topInset + 12
        width: badge.implicitWidth + 16
        height: 22
        radius: 11
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.9)
        Text {
            id: badge
            anchors.centerIn: parent
            text: Theme.localized("Line this up", "Line this up")
            font.pixelSize: 10
            font.weight: Font.Black
            font.letterSpacing: 0.6
            color: "white"
        }
    }
}
