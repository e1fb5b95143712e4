import QtQuick
import Quillo.Design

// The frame, the resize handles and the rotation handle around the selected
// item. It changes nothing itself: each handle drag, recognised after 10
// points, reports the touch's location in page space at every change, once
// more with `ended` when the finger lifts, then `ended()`; a drag the system
// cancels reports no end.
Item {
    id: chrome

    // The page whose coordinates the locations are in.
    required property Item page
    property bool usesSideHandles: false
    property bool allowsRotation: true

    signal resized(string handle, real x, real y, bool ended)
    signal rotated(real x, real y, bool ended)
    signal gestureEnded()
    // How many handles a finger is on: the item's own drag stands down meanwhile.
    property int touchedHandles: 0

    readonly property color ink: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 1)
    readonly property color teal: Qt.rgba(20 / 255, 184 / 255, 166 / 255, 1)

    // A drag on a handle, in page space; the handle keeps the touch to itself.
    component HandleDrag: DragHandler {
        id: drag
        property bool cancelled: false
        property point last
        signal moved(real x, real y, bool ended)
        target: null
        dragThreshold: 10
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        function location() { return chrome.page.mapFromItem(null, centroid.scenePosition) }
        onActiveChanged: {
            if (active) {
                cancelled = false
            } else if (!cancelled) {
                drag.moved(last.x, last.y, true)
                chrome.gestureEnded()
            }
        }
        onCentroidChanged: if (active) { last = location(); drag.moved(last.x, last.y, false) }
        onCanceled: cancelled = true
        onGrabChanged: (transition, point) => {
            if (transition === PointerDevice.CancelGrabExclusive)
                cancelled = true
        }
    }

    component ResizeHandle: Item {
        id: handle
        required property string name
        required property real hx
        required property real hy
        readonly property bool corner: hx !== 0 && hy !== 0
        objectName: "handle-" + name
        width: 40
        height: 40
        x: chrome.width * (hx + 1) / 2 - 20
        y: chrome.height * (hy + 1) / 2 - 20
        Accessible.role: Accessible.Button
        Accessible.name: Theme.localized("Resize", "Resize")

        Rectangle {
            anchors.centerIn: parent
            width: 13
            height: 13
            radius: handle.corner ? 3 : 6.5
            color: chrome.teal
            border.color: "white"
            border.width: 1.5
        }
        HandleDrag { onMoved: (x, y, ended) => chrome.resized(handle.name, x, y, ended) }
        PointHandler { onActiveChanged: chrome.touchedHandles += active ? 1 : -1 }
    }

    // The frame lies just outside the item, so an outline at the item's edge
    // (a rectangle's, in the colour just chosen) stays in sight.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -4
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.85)
        border.width: 2
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        color: "transparent"
        border.color: chrome.ink
        border.width: 2
    }

    // The rotation knob, 26 points above the middle of the top edge on its stem.
    Item {
        id: rotation
        objectName: "rotationHandle"
        visible: chrome.allowsRotation
        enabled: visible
        width: 44
        height: 34
        x: chrome.width / 2 - 22
        y: -34
        Accessible.role: Accessible.Button
        Accessible.name: Theme.localized("Rotate", "Rotate")

        Rectangle {
            objectName: "rotationKnob"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            width: 16
            height: 16
            radius: 8
            color: chrome.teal
            border.color: "white"
            border.width: 1.5
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 16
            width: 2
            height: 18
            color: chrome.ink
        }
        HandleDrag { onMoved: (x, y, ended) => chrome.rotated(x, y, ended) }
        PointHandler { onActiveChanged: chrome.touchedHandles += active ? 1 : -1 }
    }

    // Later handles lie on top: where a handle's box overlaps the knob's, the handle takes the touch.
    Repeater {
        model: chrome.usesSideHandles
            ? [["leading", -1, 0], ["trailing", 1, 0]]
            : [["topLeading", -1, -1], ["topTrailing", 1, -1], ["bottomLeading", -1, 1], ["bottomTrailing", 1, 1],
               ["top", 0, -1], ["bottom", 0, 1], ["leading", -1, 0], ["trailing", 1, 0]]
        delegate: ResizeHandle {
            required property var modelData
            name: modelData[0]
            hx: modelData[1]
            hy: modelData[2]
        }
    }
}
