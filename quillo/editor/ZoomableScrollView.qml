import QtQuick
import Quillo.Design
import Quillo.Editor

// The editor's column of pages, pinch-zoomed between 1× and 4× and scrolled,
// under the owner's control through plain values: the zoom (two-way), a page
// to jump to (-1 for none), whether it scrolls at all, whether scrolling
// takes two fingers (one finger then reaches the pages), and the page on
// screen. On the desktop the wheel scrolls and Ctrl+wheel zooms; items
// pinch by touch only. The content's height at 1× is `naturalHeight`.
Flickable {
    id: view

    property alias zoom: coordinator.zoom
    property int scrollToPage: -1
    property bool scrollEnabled: true
    property bool twoFingerScroll: false
    property alias pageCount: coordinator.pageCount
    property real naturalHeight: holder.childrenRect.height
    default property alias content: holder.data
    signal visiblePage(int page)

    // The scale shown; it follows `zoom` except while the view zooms itself.
    property real viewScale: 1
    readonly property bool isZooming: pinch.active || zoomAnimation.running

    ZoomableScrollCoordinator {
        id: coordinator
        onVisiblePageReported: (page) => view.visiblePage(page)
        onZoomChanged: if (appliesZoom(view.viewScale, view.isZooming)) zoomAnimation.restart()
    }

    clip: true
    contentWidth: width * viewScale
    contentHeight: naturalHeight * viewScale
    interactive: scrollEnabled && !twoFingerScroll
    boundsBehavior: Flickable.DragAndOvershootBounds
    flickableDirection: Flickable.HorizontalAndVerticalFlick
    pressDelay: 0

    Rectangle {
        parent: view
        z: -1
        anchors.fill: parent
        color: Theme.backdrop
    }

    Item {
        id: holder
        width: view.width
        height: view.naturalHeight
        transform: Scale { xScale: view.viewScale; yScale: view.viewScale }
    }

    NumberAnimation {
        id: zoomAnimation
        target: view
        property: "viewScale"
        to: coordinator.zoom
        duration: 200
        easing.type: Easing.OutCubic
    }

    // Keeps the content point under (x, y) of the view where it is while the scale changes.
    function zoomAbout(scale, x, y) {
        const s = Math.min(coordinator.maximumZoom, Math.max(coordinator.minimumZoom, scale))
        const k = s / viewScale
        const cx = (contentX + x) * k - x
        const cy = (contentY + y) * k - y
        viewScale = s
        contentX = Math.max(0, Math.min(cx, contentWidth - width))
        contentY = Math.max(0, Math.min(cy, Math.max(0, contentHeight - height)))
        coordinator.viewZoomed(s)
    }

    PinchHandler {
        id: pinch
        target: null
        enabled: view.scrollEnabled || view.twoFingerScroll
        property real startScale: 1
        onActiveChanged: if (active) startScale = view.viewScale
        onActiveScaleChanged: if (active) {
            const p = view.mapFromItem(null, centroid.scenePosition)
            view.zoomAbout(startScale * activeScale, p.x, p.y)
        }
    }

    // Ctrl+wheel stands in for the pinch; the plain wheel scrolls as two fingers would.
    WheelHandler {
        acceptedModifiers: Qt.ControlModifier
        target: null
        onWheel: (event) => view.zoomAbout(coordinator.wheelZoom(event.angleDelta.y) , event.x, event.y)
    }
    WheelHandler {
        acceptedModifiers: Qt.NoModifier
        enabled: view.scrollEnabled
        target: null
        onWheel: (event) => {
            const dy = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2
            const dx = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 2
            view.contentY = Math.max(0, Math.min(view.contentY - dy, Math.max(0, view.contentHeight - view.height)))
            view.contentX = Math.max(0, Math.min(view.contentX - dx, Math.max(0, view.contentWidth - view.width)))
        }
    }

    // Two fingers scroll while one finger belongs to the pages.
    DragHandler {
        id: twoFingers
        target: null
        enabled: view.twoFingerScroll && view.scrollEnabled
        minimumPointCount: 2
        maximumPointCount: 2
        property point start
        onActiveChanged: if (active) start = Qt.point(view.contentX, view.contentY)
        onTranslationChanged: if (active) {
            view.contentY = Math.max(0, Math.min(start.y - translation.y, Math.max(0, view.contentHeight - view.height)))
            view.contentX = Math.max(0, Math.min(start.x - translation.x, Math.max(0, view.contentWidth - view.width)))
        }
    }

    onContentYChanged: coordinator.scrolled(contentY, contentHeight, height)
    onScrollToPageChanged: jump()
    function jump() {
        const offset = coordinator.jumpOffset(scrollToPage, contentHeight, height)
        if (offset >= 0)
            contentY = offset
    }
}
