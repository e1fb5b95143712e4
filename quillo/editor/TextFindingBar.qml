import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The bar of page-text editing: a spinner while the page is read, then how
// many lines were found, and Done, which leaves the mode.
EditorBarSurface {
    id: bar

    required property EditorModel editor

    RowLayout {
        x: 20
        width: bar.width - 40
        spacing: 12
        Controls.BusyIndicator {
            visible: bar.editor.pageText.isFinding
            running: visible
            implicitWidth: 26; implicitHeight: 26
            palette.dark: Theme.accent
        }
        Text {
            objectName: "findingText"
            text: EditorScreenInfo.textFindingText(bar.editor.pageText.isFinding, bar.editor.pageText.lineCount)
            font.pixelSize: Theme.scaled(13, "footnote")
            color: Theme.inkSecondary
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Controls.AbstractButton {
            objectName: "findingDone"
            implicitWidth: doneText.implicitWidth + 40
            implicitHeight: doneText.implicitHeight + 16
            onClicked: bar.editor.pageText.end()
            background: Rectangle { radius: height / 2; color: Theme.accent }
            contentItem: Text {
                id: doneText
                text: Theme.localized("Done", "Done")
                font.pixelSize: Theme.scaled(15, "body")
                font.weight: Font.DemiBold
                color: Theme.onAccent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
