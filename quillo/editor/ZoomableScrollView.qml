import QtQuick
import Quillo.Design
import Quillo.Editor

// The editor's column of pages, pinch-zoomed between 1× and 4× and scrolled,
// under the owner's control through plain values: the zoom (two-way), a page
// to jump to (-1 for none), whether it scrolls at all, whether scrolling
// takes two fingers (one finger then reaches the pages), and the page on
// screen. On the desktop the wheel scrolls and Ctrl+wheel zooms; items
// pinch by touch only. The content's height at 1× is `naturalHeight`.
Item {
    id: scroller

    property alias zoom: coordinator.zoom
    property int scrollToPage: -1
    property bool scrollEnabled: true
    property bool twoFingerScroll: false
    property alias pageCount: coordinator.pageCount
    property real naturalHeight: holder.childrenRect.height
    default property alias content: holder.data
    signal visiblePage(int page)

    property alias contentX: view.contentX
    property alias contentY: view.contentY
    readonly property alias contentWidth: view.contentWidth
    readonly property alias contentHeight: view.contentHeight
    // The scale shown; it follows `zoom` except while the view zooms itself.
    property real viewScale: 1
    readonly property bool isZooming: pinch.active || zoomAnimation.running

    ZoomableScrollCoordinator {
        id: coordinator
        onVisiblePageReported: (page) => scroller.visiblePage(page)
        onZoomChanged: if (appliesZoom(scroller.viewScale, scroller.isZooming)) zoomAnimation.restart()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.backdrop
    }

    Flickable {
        id: view
        anchors.fill: parent
        clip: true
        contentWidth: width * scroller.viewScale
        contentHeight: scroller.naturalHeight * scroller.viewScale
        interactive: scroller.scrollEnabled && !scroller.twoFingerScroll
        boundsBehavior: Flickable.DragAndOvershootBounds
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        pressDelay: 0
        onContentYChanged: coordinator.scrolled(contentY, contentHeight, height)

        Item {
            id: holder
            width: view.width
            height: scroller.naturalHeight
            transform: Scale { xScale: scroller.viewScale; yScale: scroller.viewScale }
        }
    }

    NumberAnimation {
        id: zoomAnimation
        target: scroller
        property: "viewScale"
        to: coordinator.zoom
        duration: 200
        easing.type: Easing.OutCubic
    }

    function clampedX(x) { return Math.max(0, Math.min(x, Math.max(0, view.contentWidth - view.width))) }
    function clampedY(y) { return Math.max(0, Math.min(y, Math.max(0, view.contentHeight - view.height))) }

    // Keeps the content point under (x, y) of the view where it is while the scale changes.
    function zoomAbout(scale, x, y) {
        const s = Math.min(coordinator.maximumZoom, Math.max(coordinator.minimumZoom, scale))
        const k = s / viewScale
        const cx = (view.contentX + x) * k - x
        const cy = (view.contentY + y) * k - y
        viewScale = s
        view.contentX = clampedX(cx)
        view.contentY = clampedY(cy)
        coordinator.viewZoomed(s)
    }

    // Two fingers zoom about their centre and pan with it; while scrolling
    // takes two fingers this is the only way the pages scroll.
    PinchHandler {
        id: pinch
        target: null
        enabled: scroller.scrollEnabled
        property real startScale: 1
        property point last
        onActiveChanged: if (active) {
            startScale = scroller.viewScale
            last = scroller.mapFromItem(null, centroid.scenePosition)
        }
        onCentroidChanged: if (active) {
            const p = scroller.mapFromItem(null, centroid.scenePosition)
            scroller.zoomAbout(startScale * activeScale, p.x, p.y)
            view.contentX = scroller.clampedX(view.contentX - (p.x - last.x))
            view.contentY = scroller.clampedY(view.contentY - (p.y - last.y))
            last = p
        }
    }

    // Ctrl+wheel stands in for the pinch; the plain wheel scrolls as two fingers would.
    WheelHandler {
        acceptedModifiers: Qt.ControlModifier
        target: null
        onWheel: (event) => scroller.zoomAbout(coordinator.wheelZoom(event.angleDelta.y), event.x, event.y)
    }
    WheelHandler {
        acceptedModifiers: Qt.NoModifier
        enabled: scroller.scrollEnabled
        target: null
        onWheel: (event) => {
            const dy = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2
            const dx = event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 2
            view.contentY = scroller.clampedY(view.contentY - dy)
            view.contentX = scroller.clampedX(view.contentX - dx)
        }
    }

    onScrollToPageChanged: jump()
    function jump() {
        const offset = coordinator.jumpOffset(scrollToPage, view.contentHeight, view.height)
        if (offset >= 0)
            view.contentY = offset
    }
}
