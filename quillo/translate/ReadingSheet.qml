import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The translation as running text, each translation under the page text it
// was made from. Share copies the translations to the clipboard: this
// desktop has no share sheet.
Rectangle {
    id: sheet

    property QtObject translation: null

    signal closed()

    color: Theme.canvas

    Item {
        id: bar
        width: parent.width
        height: 48
        Controls.AbstractButton {
            objectName: "doneButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: doneText.implicitWidth + 8
            implicitHeight: 32
            onClicked: sheet.closed()
            contentItem: Text {
                id: doneText
                text: Theme.localized("Done", "Done")
                color: Theme.accent
                font.pixelSize: 17
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Read", "Read")
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Controls.AbstractButton {
            objectName: "shareButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 32
            implicitHeight: 32
            onClicked: sheet.translation.copyShareText()
            contentItem: SymbolIcon { name: "square.and.arrow.up"; size: 18; color: Theme.accent }
        }
    }
    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: entries.implicitHeight + 40
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AlwaysOn }
        Column {
            id: entries
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 18
            Repeater {
                model: sheet.translation ? sheet.translation.readingPairs : []
                delegate: Column {
                    required property var modelData
                    width: entries.width
                    spacing: 6
                    TextEdit {
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: modelData.source
                        horizontalAlignment: modelData.sourceIsRightToLeft ? TextEdit.AlignRight : TextEdit.AlignLeft
                        color: Theme.textTertiary
                        font.pixelSize: 12 * Theme.textScale.caption1
                    }
                    TextEdit {
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        text: modelData.translation
                        horizontalAlignment: sheet.translation.targetIsRightToLeft ? TextEdit.AlignRight
                                                                                   : TextEdit.AlignLeft
                        color: Theme.text
                        font.pixelSize: 15 * Theme.textScale.body
                    }
                }
            }
        }
    }
}
