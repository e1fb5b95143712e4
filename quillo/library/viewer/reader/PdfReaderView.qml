import QtQuick
import Quillo.Design
import Quillo.Reader

// One PDF file as a continuous vertical column of pages on the backdrop,
// fitted to the width after every (re)load; the user zooms in up to five
// times the page's size and never below the fit. Only the pages near the
// viewport are drawn, off the main thread, by the PDF platform layer (with
// their form fields and annotations), which also gives the page count and
// sizes. The reload rule lives in `readerState`.
Item {
    id: reader

    property url url
    property int revision: 0
    // Zero-based; undefined starts at the first page.
    property var openingPage: undefined
    // The reload rule and the zoom.
    readonly property alias readerState: rule
    readonly property bool hasDocument: rule.hasDocument
    readonly property bool isMissing: rule.isMissing
    // The page count and sizes behind the pages, for tests and benchmarks.
    readonly property alias document: pdf
    readonly property alias pageList: pages

    // The gap above the first page, between pages and below the last.
    readonly property real pageMargin: 7
    // Device pixels to a pixel of the layout, for the pages' pictures.
    readonly property real pixelRatio: Screen.devicePixelRatio

    objectName: "pdfReader"
    clip: true

    Rectangle {
        anchors.fill: parent
        color: Theme.backdrop
    }

    // Set once the other properties are: the first load then sees the
    // opening page and the revision.
    property bool completed: false
    Component.onCompleted: completed = true

    PdfReaderState {
        id: rule
        url: reader.completed ? reader.url : ""
        revision: reader.revision
        openingPage: reader.openingPage
        viewportWidth: reader.width
        // Each load has a source of its own, so the document opens anew.
        onReloadRequested: {
            pdf.firstPage = rule.startPage
            pdf.source = rule.source
        }
        onJumpRequested: page => pages.jumpTo(page)
        onScaleChanged: if (!pinch.active) pages.drawnScale = rule.scale
    }

    PdfReaderPages {
        id: pdf
        // Its first page is drawn while the sizes are read, at this fit.
        viewportWidth: reader.width
        devicePixelRatio: reader.pixelRatio
        // Only ever for the latest source.
        onLoaded: rule.documentLoaded(pdf.pageCount, pdf.maxPageWidth)
    }

    // Back into sight (the editor closed over it, the window came back):
    // the file may have changed.
    onVisibleChanged: if (visible) rule.update()
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                rule.update()
        }
    }

    ListView {
        id: pages

        // The scale the pages were last drawn at; a pinch draws at the new
        // one only when it ends.
        property real drawnScale: 1

        function jumpTo(page) {
            // After the new layout of the pages.
            Qt.callLater(() => {
                positionViewAtIndex(page, ListView.Beginning)
                contentY -= reader.pageMargin
            })
        }

        objectName: "readerPages"
        anchors.fill: parent
        visible: rule.hasDocument
        // Pages are laid out once the width is fitted, never at a passing
        // size, and none is drawn from a document being replaced.
        model: rule.hasDocument && rule.fitted && !rule.isLoading ? pdf.pageCount : 0
        spacing: 2 * reader.pageMargin
        header: Item { height: reader.pageMargin }
        footer: Item { height: reader.pageMargin }
        cacheBuffer: Math.max(height, 400)
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.HorizontalAndVerticalFlick
        contentWidth: Math.max(width, pdf.maxPageWidth * rule.scale)
        reuseItems: true
        onContentYChanged: rule.setCurrentPage(indexAt(width / 2, contentY + reader.pageMargin + 1))

        delegate: Item {
            id: slot
            required property int index
            readonly property size points: pdf.pagePointSize(index)
            width: pages.contentWidth
            height: Math.round(points.height * rule.scale)

            Rectangle {
                x: Math.round((slot.width - width) / 2)
                width: Math.round(slot.points.width * rule.scale)
                height: slot.height
                color: "white"

                // Drawn by the platform layer, which shows form fields and
                // annotations as other readers do.
                Image {
                    objectName: "readerPage"
                    anchors.fill: parent
                    source: PdfPageImages.source(rule.source, slot.index)
                    asynchronous: true
                    // The document can change under the same name.
                    cache: false
                    fillMode: Image.Stretch
                    sourceSize.width: Math.round(slot.points.width * pages.drawnScale * reader.pixelRatio)
                    sourceSize.height: Math.round(slot.points.height * pages.drawnScale * reader.pixelRatio)
                }
            }
        }

        PinchHandler {
            id: pinch
            target: null
            property real startScale: 1
            onActiveChanged: {
                if (active)
                    startScale = rule.scale
                else
                    pages.drawnScale = rule.scale
            }
            onActiveScaleChanged: if (active) pages.zoomAround(startScale * activeScale, centroid.position)
        }
        WheelHandler {
            acceptedModifiers: Qt.ControlModifier
            onWheel: event => {
                pages.zoomAround(rule.scale * Math.pow(1.0015, event.angleDelta.y), Qt.point(event.x, event.y))
            }
        }

        // Keeps the point under `at` (in view coordinates) in place.
        function zoomAround(scale, at) {
            const before = rule.scale
            rule.scale = scale
            const ratio = rule.scale / before
            if (ratio === 1)
                return
            contentX = Math.max(0, (contentX + at.x) * ratio - at.x)
            contentY = (contentY + at.y) * ratio - at.y
        }
    }
}
