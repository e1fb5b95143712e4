import QtQuick
import QtQuick.Templates as T
import Quillo.Design

// A sheet over its parent that previews one file while `url` is set: a PDF in
// `pdfScreen` (the app's PDF preview, given `url` and closing through its
// `closed` signal), an image here; other files open in the desktop's
// application. Closing the sheet clears `url`.
Item {
    id: preview

    property alias url: controller.url
    property alias controller: controller
    // A component with a `url` property and a `closed` signal: the app's
    // PDF preview unless a caller gives another; without one, PDFs open
    // outside the app too.
    property Component pdfScreen: controller.defaultPdfScreen.toString() !== ""
                                  ? Qt.createComponent(controller.defaultPdfScreen) : null

    anchors.fill: parent
    visible: controller.isPresented
    z: 1000

    FilePreviewController {
        id: controller
        showsPdf: preview.pdfScreen !== null
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.canvas
    }

    Loader {
        id: pdfLoader
        anchors.fill: parent
        active: controller.kind === "pdf" && preview.pdfScreen !== null
        sourceComponent: preview.pdfScreen
        onLoaded: item.url = Qt.binding(() => controller.url)
        Connections {
            target: pdfLoader.item
            ignoreUnknownSignals: true
            function onClosed() { controller.close() }
        }
    }

    // Images fill the sheet edge to edge.
    Image {
        anchors.fill: parent
        visible: controller.kind === "image"
        source: controller.kind === "image" ? controller.url : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        autoTransform: true
    }

    T.AbstractButton {
        visible: controller.kind === "image"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        implicitWidth: 36
        implicitHeight: 36
        Accessible.name: Theme.localized("Close", "Close")
        contentItem: SymbolIcon {
            name: "xmark.circle.fill"
            size: 30
            color: Theme.textSecondary
        }
        onClicked: controller.close()
    }
}
