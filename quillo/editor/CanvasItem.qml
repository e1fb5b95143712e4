import QtQuick
import Quillo.Design
import Quillo.Editor

// One item on a page's canvas: its view in its frame (at least 28 × 22
// points), turned and, while selected, scaled and moved by the gesture in
// progress; the chrome or the thin border of the selection; the angle badge
// while it turns; and the touch shape with the item's drag, pinch and tap.
// Annotations and live previews are passive: they take no touch.
Item {
    id: cell

    required property Item page
    required property PageCanvasController canvasController
    required property string key
    required property string kind
    required property real frameX
    required property real frameY
    required property real frameWidth
    required property real frameHeight
    required property real itemRotation
    required property bool passive
    required property bool selected
    required property bool editing
    required property bool movable
    required property string chrome
    required property bool usesSideHandles
    required property bool allowsRotation
    required property bool clips
    required property string accessibleName
    required property var look

    readonly property real angle: itemRotation + (selected ? canvasController.spinAngle : 0)
    readonly property size scale2: selected ? canvasController.liveScale : Qt.size(1, 1)

    objectName: "item-" + key
    x: frameX + (selected ? canvasController.dragOffset.x + canvasController.resizeShift.x : 0)
    y: frameY + (selected ? canvasController.dragOffset.y + canvasController.resizeShift.y : 0)
    width: frameWidth
    height: frameHeight
    Accessible.role: passive ? Accessible.Graphic : Accessible.Button
    Accessible.name: accessibleName
    Accessible.selected: selected

    OverlayItemView {
        id: content
        visible: !(cell.editing && cell.kind === "text")
        anchors.fill: parent
        kind: cell.kind
        look: cell.look
        clip: cell.clips
        blurSource: cell.canvasController.blurImageSource
        pageSize: Qt.size(cell.page.width, cell.page.height)
        frameOrigin: Qt.point(cell.frameX, cell.frameY)
        contentAngle: cell.angle
        transform: [
            Scale {
                origin.x: cell.width / 2
                origin.y: cell.height / 2
                xScale: cell.scale2.width
                yScale: cell.scale2.height
            },
            Rotation { origin.x: cell.width / 2; origin.y: cell.height / 2; angle: cell.angle }
        ]
    }

    // Typing in place: the same size, weight, colour and centring as the drawn text.
    Loader {
        active: cell.editing && cell.kind === "text"
        anchors.fill: parent
        sourceComponent: InlineTextField {
            editor: cell.page.editor
            look: cell.look
            transform: Rotation { origin.x: cell.width / 2; origin.y: cell.height / 2; angle: cell.angle }
        }
    }

    // Touches: the item frame, or, while selected and movable, the frame grown
    // for the handles and the knob; it stays upright whatever the angle.
    Item {
        id: touch
        objectName: "touch-" + cell.key
        enabled: !cell.passive
        readonly property bool grown: cell.selected && cell.movable
        x: grown ? -20 : 0
        y: grown ? -52 : 0
        width: cell.width + (grown ? 40 : 0)
        height: cell.height + (grown ? 72 : 0)

        DragHandler {
            id: drag
            property bool cancelled: false
            property point moved
            target: null
            enabled: cell.movable
            dragThreshold: 10
            function translation() {
                const now = cell.page.mapFromItem(null, centroid.scenePosition)
                const start = cell.page.mapFromItem(null, centroid.scenePressPosition)
                return Qt.point(now.x - start.x, now.y - start.y)
            }
            onActiveChanged: {
                if (active) {
                    // A touch that began on a handle of the chrome is the handle's.
                    cancelled = chromeLoader.item !== null && chromeLoader.item.touchedHandles > 0
                } else if (cancelled) {
                    cell.canvasController.dragCancelled()
                } else {
                    cell.canvasController.dragEnded(cell.key, moved.x, moved.y)
                }
            }
            onCentroidChanged: {
                if (!active)
                    return
                if (chromeLoader.item && chromeLoader.item.touchedHandles > 0)
                    cancelled = true
                if (cancelled)
                    return
                moved = translation()
                cell.canvasController.dragChanged(cell.key, moved.x, moved.y)
            }
            onCanceled: cancelled = true
            // A handle of the chrome that takes the touch over cancels the item's drag.
            onGrabChanged: (transition, point) => {
                if (transition === PointerDevice.CancelGrabExclusive)
                    cancelled = true
            }
        }
        PinchHandler {
            target: null
            enabled: cell.movable
            onActiveScaleChanged: if (active) cell.canvasController.pinchChanged(cell.key, activeScale)
            onActiveChanged: if (!active) cell.canvasController.pinchEnded(cell.key, activeScale)
        }
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: (point) => {
                const at = cell.page.mapFromItem(null, point.scenePosition)
                cell.canvasController.itemTap(cell.key, at.x, at.y)
            }
        }
    }

    Rectangle {
        visible: cell.chrome === "border"
        anchors.fill: parent
        color: "transparent"
        border.width: 1.5
        border.color: Qt.alpha(Theme.accent, 0.7)
    }

    Loader {
        id: chromeLoader
        active: cell.chrome === "handles"
        x: (cell.width - width) / 2
        y: (cell.height - height) / 2
        width: cell.width * cell.scale2.width
        height: cell.height * cell.scale2.height
        transform: Rotation { origin.x: width / 2; origin.y: height / 2; angle: cell.angle }
        sourceComponent: SelectionChrome {
            page: cell.page
            usesSideHandles: cell.usesSideHandles
            allowsRotation: cell.allowsRotation
            onResized: (handle, x, y, ended) => cell.canvasController.resize(cell.key, handle, x, y, ended)
            onRotated: (x, y, ended) => cell.canvasController.rotate(cell.key, x, y, ended)
            onGestureEnded: cell.canvasController.resetHandleGesture()
        }
    }

    // The angle while the knob turns, 60 points above the frame's top.
    Rectangle {
        objectName: "angleBadge"
        visible: cell.selected && cell.canvasController.isRotating
        anchors.horizontalCenter: parent.horizontalCenter
        y: -60 - height / 2
        width: badgeText.implicitWidth + 16
        height: badgeText.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(15 / 255, 23 / 255, 42 / 255, 1)
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: cell.canvasController.angleText
            color: Qt.rgba(94 / 255, 234 / 255, 212 / 255, 1)
            font.family: "Noto Sans Mono"
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
    }
}
