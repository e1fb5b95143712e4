import QtQuick
import QtQuick.Shapes
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen
import Quillo.Signature

// The pages in one zoomable column, the "Add Page" tile after them, and the
// page counter, the placement hint and the zoom reset over them. Only the
// cells near the viewport exist (`screen.cells`); the column has its full
// height from the page aspects before any picture arrives.
Item {
    id: list

    required property DocumentEditorScreen screen
    readonly property EditorModel editor: screen.model
    readonly property EditorPageCells cells: screen.cells
    readonly property alias scroller: scroller

    ZoomableScrollView {
        id: scroller
        objectName: "pageScroller"
        anchors.fill: parent
        zoom: list.screen.zoom
        onZoomChanged: list.screen.zoom = zoom
        scrollToPage: list.screen.scrollToPage
        scrollEnabled: !list.editor.selected.exists
        twoFingerScroll: list.editor.markup.isActive
        pageCount: list.editor.pageCount
        naturalHeight: list.cells.columnHeight
        onVisiblePage: (page) => list.screen.scrolledToPage(page)
        onContentYChanged: list.updateViewport()
        onViewScaleChanged: list.updateViewport()
        onHeightChanged: list.updateViewport()
        onWidthChanged: list.updateViewport()

        Item {
            width: scroller.width
            height: list.cells.columnHeight

            Repeater {
                model: list.cells
                delegate: Item {
                    id: cell
                    required property int page
                    required property real cellX
                    required property real cellY
                    required property real cellWidth
                    required property real cellHeight
                    x: cellX
                    y: cellY
                    width: cellWidth
                    height: cellHeight
                    z: list.editor.draggingPage === page ? 1 : 0
                    // The page's shadow, drawn as a plain layer.
                    Rectangle {
                        x: 0
                        y: 4
                        width: parent.width
                        height: parent.height
                        color: Qt.rgba(0, 0, 0, 0.08)
                        radius: 2
                    }
                    PageCanvas {
                        objectName: "pageCanvas-" + cell.page
                        anchors.fill: parent
                        editor: list.editor
                        pageIndex: cell.page
                        shownScale: list.screen.zoom
                        snapThreshold: 0.018
                        onBackgroundTap: list.screen.toggleImmersive()
                    }
                    Loader {
                        anchors.fill: parent
                        active: list.editor.pageText.isEditing && list.editor.visiblePage === cell.page
                        sourceComponent: TextLineBoxes { editor: list.editor }
                    }
                }
            }

            Controls.AbstractButton {
                objectName: "addPageTile"
                x: 16
                y: list.cells.tileY
                width: list.cells.pageWidth
                height: 150
                onClicked: list.screen.addPages.showsAddPage = true
                background: Shape {
                    ShapePath {
                        id: dash
                        strokeColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.7)
                        strokeWidth: 1.5
                        fillColor: "transparent"
                        strokeStyle: ShapePath.DashLine
                        dashPattern: [4, 3.3]
                        // A rounded rectangle of radius 12, inset by half the line.
                        readonly property real w: list.cells.pageWidth - 0.75
                        readonly property real h: 149.25
                        startX: 12.75; startY: 0.75
                        PathLine { x: dash.w - 12; y: 0.75 }
                        PathArc { x: dash.w; y: 12.75; radiusX: 12; radiusY: 12 }
                        PathLine { x: dash.w; y: dash.h - 12 }
                        PathArc { x: dash.w - 12; y: dash.h; radiusX: 12; radiusY: 12 }
                        PathLine { x: 12.75; y: dash.h }
                        PathArc { x: 0.75; y: dash.h - 12; radiusX: 12; radiusY: 12 }
                        PathLine { x: 0.75; y: 12.75 }
                        PathArc { x: 12.75; y: 0.75; radiusX: 12; radiusY: 12 }
                    }
                }
                contentItem: Column {
                    spacing: 8
                    anchors.centerIn: parent
                    SymbolIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "plus.rectangle.on.rectangle"
                        size: 22
                        color: Theme.inkSecondary
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Theme.localized("Add Page", "Add Page")
                        font.pixelSize: Theme.scaled(15, "body")
                        font.weight: Font.DemiBold
                        color: Theme.inkSecondary
                    }
                }
            }
        }
    }

    function updateViewport() {
        const scale = Math.max(scroller.viewScale, 0.01)
        list.cells.setViewport(scroller.width, scroller.contentY / scale, (scroller.contentY + scroller.height) / scale)
    }
    Component.onCompleted: updateViewport()
    // Pages that change size keep the reader where they were: the cells move the band, the view follows.
    Connections {
        target: list.cells
        function onViewportTopMoved(top) { scroller.contentY = scroller.clampedY(top * Math.max(scroller.viewScale, 0.01)) }
    }

    // Free-hand markup over the whole column: one ink canvas the size of the
    // view, a window onto the canvas's drawing at the scroll position. Ink
    // shows over the pages only; two fingers scroll.
    Loader {
        id: markupLayer
        objectName: "markupLayerLoader"
        anchors.fill: scroller
        active: list.editor.markup.isActive
        onActiveChanged: if (active) list.editor.markup.layOut(list.width)
        sourceComponent: InkCanvas {
            objectName: "markupLayer"
            drawing: list.editor.markup.surface
            viewScale: scroller.viewScale
            viewOrigin: Qt.point(scroller.contentX / Math.max(scroller.viewScale, 0.01),
                                 scroller.contentY / Math.max(scroller.viewScale, 0.01))
        }
    }
    onWidthChanged: if (list.editor.markup.isActive) list.editor.markup.layOut(list.width)
    Connections {
        target: list.editor
        function onAspectsChanged() { if (list.editor.markup.isActive) list.editor.markup.layOut(list.width) }
    }

    PageScrubber {
        objectName: "pageScrubber"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        visible: EditorScreenInfo.showsScrubber(list.editor.markup.isActive, list.editor.pageCount)
        pageCount: list.editor.pageCount
        currentPage: list.editor.visiblePage
        onScrub: (page) => list.screen.scrollToPage = page
        onEnded: list.screen.scrollToPage = -1
    }

    // The placement's hint, with a way out of it.
    HintBanner {
        objectName: "hintBanner"
        visible: list.editor.placing.isActive && list.editor.placing.hint !== ""
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        text: list.editor.placing.hint
        onCancel: list.screen.panels.cancelPlacement()
    }

    // The page counter; touches go through it to the page.
    Rectangle {
        objectName: "pageCounter"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 26
        anchors.bottomMargin: 14
        width: counterText.implicitWidth + 20
        height: 26
        radius: 13
        color: Qt.rgba(0, 0, 0, 0.55)
        Text {
            id: counterText
            anchors.centerIn: parent
            text: list.screen.pageCounterText
            font.pixelSize: 11
            font.weight: Font.Black
            font.letterSpacing: 0.5
            color: Qt.rgba(1, 1, 1, 0.75)
        }
    }

    Controls.AbstractButton {
        objectName: "zoomReset"
        visible: list.screen.showsZoomReset
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitWidth: zoomRow.implicitWidth + 22
        implicitHeight: zoomRow.implicitHeight + 14
        onClicked: list.screen.resetZoom()
        background: Rectangle { radius: height / 2; color: Qt.rgba(0, 0, 0, 0.6) }
        contentItem: Item {
            Row {
                id: zoomRow
                anchors.centerIn: parent
                spacing: 4
                SymbolIcon { name: "arrow.down.right.and.arrow.up.left"; size: 12; color: "white" }
                Text {
                    text: list.screen.zoomResetText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: "white"
                }
            }
        }
    }
}
