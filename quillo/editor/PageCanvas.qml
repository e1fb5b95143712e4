import QtQuick
import QtQuick.Shapes
import Quillo.Design
import Quillo.Editor

// The interactive surface of one page of the editor: the page's picture (or
// its skeleton), its items with the selection chrome, the live previews of
// the open bar and the snap guides of a drag. Taps and gestures go to the
// page's controller in the page's points ("page space": origin at the top
// left, y down); the controller commits a finished gesture as one step.
// Positions never mirror in right-to-left languages.
Item {
    id: canvas

    required property EditorModel editor
    required property int pageIndex
    property real snapThreshold: 0.018
    // The zoom the page is shown at, for the picture's size.
    property real shownScale: 1
    // A tap on empty page that nothing else took.
    signal backgroundTap()

    readonly property PageCanvasController controller: pageController

    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    // The page an item is dragged from is neither clipped nor below its neighbours.
    clip: !pageController.isUnclipped
    z: pageController.isUnclipped ? 1 : 0

    PageCanvasController {
        id: pageController
        model: canvas.editor
        pageIndex: canvas.pageIndex
        pageSize: Qt.size(canvas.width, canvas.height)
        snapThreshold: canvas.snapThreshold
        onBackgroundTapped: canvas.backgroundTap()
    }

    PageSkeleton {
        anchors.fill: parent
        visible: pageController.pageImageSource === ""
        blocks: pageController.skeletonBlocks
    }
    Image {
        id: picture
        objectName: "pagePicture"
        anchors.fill: parent
        source: pageController.pageImageSource
        visible: source != ""
        fillMode: Image.Stretch
        smooth: true
        // Asked for at the pixels the page shows: the sharp picture has far
        // more, and scaled down by averaging (not sampled on the way to the
        // screen) each fine line (a grid's, a table's rule) keeps its weight
        // instead of some falling between the sampled pixels.
        sourceSize: Qt.size(Math.ceil(canvas.width * canvas.shownScale * Screen.devicePixelRatio),
                            Math.ceil(canvas.height * canvas.shownScale * Screen.devicePixelRatio))
        cache: false
    }
    // The rendering badge while only the quick picture is there.
    Rectangle {
        id: renderingBadge
        objectName: "renderingBadge"
        visible: picture.visible && !pageController.isSharp
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        width: 26
        height: 26
        radius: 13
        color: Qt.rgba(0, 0, 0, 0.45)
        Shape {
            anchors.centerIn: parent
            width: 14
            height: 14
            ShapePath {
                strokeColor: "white"
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 7; centerY: 7; radiusX: 6; radiusY: 6; startAngle: 0; sweepAngle: 270 }
            }
            // Only while it shows: a running animator keeps the window drawing.
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
                running: renderingBadge.visible
            }
        }
    }

    // Taps on empty page; items above take their own.
    TapHandler {
        enabled: pageController.takesTaps
        onTapped: (point) => pageController.backgroundTap(point.position.x, point.position.y)
    }

    Repeater {
        model: pageController.items
        delegate: CanvasItem {
            page: canvas
            canvasController: pageController
        }
    }

    // The guides the dragged item snapped to, through its centre.
    Repeater {
        model: pageController.isDragging ? pageController.snapped : []
        delegate: Rectangle {
            required property var modelData
            color: Theme.success
            x: modelData.vertical ? canvas.width * modelData.value - 0.5 : 0
            y: modelData.vertical ? 0 : canvas.height * modelData.value - 0.5
            width: modelData.vertical ? 1 : canvas.width
            height: modelData.vertical ? canvas.height : 1
        }
    }
}
