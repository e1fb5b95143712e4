import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// One block's page text and translation, edited on copies: Done hands a
// changed page text (or else a changed translation) to the model, Cancel
// nothing; either closes the sheet.
Rectangle {
    id: editor

    property QtObject translation: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: {
        sourceField.text = translation ? translation.blockEditor.source : ""
        translationField.text = translation ? translation.blockEditor.translation : ""
    }

    Item {
        id: bar
        width: parent.width
        height: 48
        Controls.AbstractButton {
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: cancelText.implicitWidth + 8
            implicitHeight: 32
            onClicked: { editor.translation.blockEditor.close(); editor.closed() }
            contentItem: Text {
                id: cancelText
                text: Theme.localized("Cancel", "Cancel")
                color: Theme.accent
                font.pixelSize: 17
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Block", "Block")
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Controls.AbstractButton {
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: doneText.implicitWidth + 8
            implicitHeight: 32
            onClicked: {
                editor.translation.blockEditor.finish(sourceField.text, translationField.text)
                editor.closed()
            }
            contentItem: Text {
                id: doneText
                text: Theme.localized("Done", "Done")
                color: Theme.accent
                font.pixelSize: 15 * Theme.textScale.body
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Column {
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 8

        SectionLabel { text: Theme.localized("translate.originalSectionTitle", "Original") }
        Controls.TextArea {
            id: sourceField
            objectName: "sourceField"
            width: parent.width
            wrapMode: TextEdit.Wrap
            placeholderText: Theme.localized("What the page says", "What the page says")
            horizontalAlignment: editor.translation && editor.translation.blockEditor.sourceIsRightToLeft
                                 ? TextEdit.AlignRight : TextEdit.AlignLeft
            LayoutMirroring.enabled: editor.translation !== null && editor.translation.blockEditor.sourceIsRightToLeft
            color: Theme.text
            font.pixelSize: 15 * Theme.textScale.body
            background: Rectangle { radius: 10; color: Theme.surface }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: Theme.localized("Fix a misread word here and the translation is done again from the corrected text.",
                                  "Fix a misread word here and the translation is done again from the corrected text.")
            color: Theme.textSecondary
            font.pixelSize: 12 * Theme.textScale.caption1
        }
        SectionLabel { text: editor.translation ? editor.translation.targetName : "" }
        Controls.TextArea {
            id: translationField
            objectName: "translationField"
            width: parent.width
            wrapMode: TextEdit.Wrap
            placeholderText: Theme.localized("Translation", "Translation")
            horizontalAlignment: editor.translation && editor.translation.targetIsRightToLeft
                                 ? TextEdit.AlignRight : TextEdit.AlignLeft
            color: Theme.text
            font.pixelSize: 15 * Theme.textScale.body
            background: Rectangle { radius: 10; color: Theme.surface }
        }
        Controls.AbstractButton {
            objectName: "leaveUntranslated"
            width: parent.width
            implicitHeight: 44
            onClicked: { editor.translation.blockEditor.leaveUntranslated(); editor.closed() }
            contentItem: Row {
                spacing: 8
                SymbolIcon { name: "eye.slash"; size: 15; color: Theme.danger; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: Theme.localized("Leave this one untranslated", "Leave this one untranslated")
                    color: Theme.danger
                    font.pixelSize: 15 * Theme.textScale.body
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Rectangle { radius: 10; color: Theme.surface }
        }
    }
}
