import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The converted file in a sheet: a note on the preview's fidelity in English
// and Arabic, a close button, and the pages below.
Rectangle {
    id: sheet

    property QtObject preview: null
    // The fidelity note in English and in Arabic.
    property var note: ["", ""]

    signal closed()

    color: Theme.canvas

    Rectangle {
        id: note
        width: parent.width
        height: noteRow.implicitHeight + 24
        color: Theme.surface
        Row {
            id: noteRow
            x: 20
            y: 12
            width: parent.width - 40
            spacing: 10
            SymbolIcon { y: 2; name: "info.circle.fill"; size: 15; color: Theme.hues["navy"] }
            Column {
                width: noteRow.width - 15 - 10 - closeButton.width - 10
                spacing: 3
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: sheet.note[0]
                    color: Theme.inkSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignRight
                    LayoutMirroring.enabled: true
                    text: sheet.note[1]
                    color: Theme.inkSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
            }
            Controls.AbstractButton {
                id: closeButton
                objectName: "closeButton"
                implicitWidth: 28
                implicitHeight: 28
                Accessible.name: Theme.localized("Close", "Close")
                onClicked: sheet.closed()
                contentItem: SymbolIcon { name: "xmark.circle.fill"; size: 22; color: Theme.inkSecondary; opacity: 0.6 }
            }
        }
    }
    Rectangle { id: divider; anchors.top: note.bottom; width: parent.width; height: 1; color: Theme.divider }
    OfficePreviewPages {
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        preview: sheet.preview
    }
}
