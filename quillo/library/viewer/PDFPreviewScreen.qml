import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Reader
import Quillo.Viewer

// The modal preview of one PDF file: its pages in the reader, or "Can't
// preview this document" when the file does not open as a PDF, under a bar
// with close, share and print. FilePreview shows it for every .pdf file.
Rectangle {
    id: screen

    property url url

    signal closed()

    objectName: "pdfPreviewScreen"
    color: Theme.background

    PDFPreviewModel {
        id: preview
        url: screen.url
    }

    Item {
        id: bar
        width: parent.width
        height: 48

        Controls.AbstractButton {
            objectName: "previewClose"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 40
            implicitHeight: 40
            Accessible.name: Theme.localized("Close", "Close")
            onClicked: screen.closed()
            contentItem: SymbolIcon { name: "xmark"; size: 17; font.weight: Font.DemiBold; color: Theme.ink }
        }
        Text {
            objectName: "previewTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 100
            horizontalAlignment: Text.AlignHCenter
            text: preview.title
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: Theme.ink
            font.pixelSize: Theme.scaled(17, "headline")
            font.weight: Font.DemiBold
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            Controls.AbstractButton {
                objectName: "previewShare"
                implicitWidth: 40
                implicitHeight: 40
                Accessible.name: Theme.localized("Share", "Share")
                onClicked: preview.share()
                contentItem: SymbolIcon { name: "square.and.arrow.up"; size: 17; color: Theme.ink }
            }
            Controls.AbstractButton {
                objectName: "previewPrint"
                implicitWidth: 40
                implicitHeight: 40
                Accessible.name: Theme.localized("Print", "Print")
                onClicked: preview.print()
                contentItem: SymbolIcon { name: "printer"; size: 17; color: Theme.ink }
            }
        }
    }

    PdfReaderView {
        id: reader
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        url: screen.url
    }

    UnavailableView {
        objectName: "previewUnavailable"
        anchors.fill: reader
        visible: !reader.hasDocument
        title: Theme.localized("Can't preview this document", "Can't preview this document")
        description: reader.isMissing
                     ? Theme.localized("It is no longer on this device.", "It is no longer on this device.")
                     : Theme.localized("It may be password-protected or damaged.", "It may be password-protected or damaged.")
        Rectangle {
            z: -1
            anchors.fill: parent
            color: Theme.background
        }
    }
}
