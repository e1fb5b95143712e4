import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The text an extraction found, selectable; "No text found" when it found
// none, and the reason when the extraction failed.
Rectangle {
    id: sheet

    property string text
    property string error

    signal done()

    objectName: "extractedTextSheet"
    color: Theme.background

    Item {
        id: bar
        width: parent.width
        height: 48
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Extracted text", "Extracted text")
            color: Theme.ink
            font.pixelSize: Theme.scaled(17, "headline")
            font.weight: Font.DemiBold
        }
        Controls.AbstractButton {
            objectName: "extractedTextDone"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: doneText.implicitWidth
            implicitHeight: 36
            Accessible.name: doneText.text
            onClicked: sheet.done()
            contentItem: Text {
                id: doneText
                text: Theme.localized("Done", "Done")
                color: Theme.accent
                font.pixelSize: Theme.scaled(17, "body")
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: sheet.text !== "" ? body.implicitHeight + 40 : height
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { }

        TextEdit {
            id: body
            objectName: "extractedTextBody"
            visible: sheet.text !== ""
            x: 20
            y: 20
            width: scroller.width - 40
            readOnly: true
            selectByMouse: true
            wrapMode: Text.Wrap
            textFormat: TextEdit.PlainText
            text: sheet.text
            color: Theme.ink
            selectionColor: Theme.accent
            font.pixelSize: Theme.scaled(15, "body")
        }
        UnavailableView {
            objectName: sheet.error !== "" ? "extractionFailed" : "noTextFound"
            visible: sheet.text === ""
            width: scroller.width
            height: scroller.height
            topOffset: 40
            symbol: sheet.error !== "" ? "exclamationmark.triangle" : "text.viewfinder"
            title: sheet.error !== ""
                   ? Theme.localized("viewer.extract.failed", "Couldn't read the text")
                   : Theme.localized("No text found", "No text found")
            description: sheet.error !== ""
                         ? sheet.error
                         : Theme.localized("This document has no text layer, and reading the pages found no words on them either.",
                                           "This document has no text layer, and reading the pages found no words on them either.")
        }
    }
}
