import QtQuick
import Quillo.Design
import Quillo.Editor

// The text of a text item typed in place: it grows to further lines rather
// than scrolling, takes the keyboard when shown and writes every change into
// the editor (which ends the editing, not this field).
Rectangle {
    id: field

    required property EditorModel editor
    required property var look

    color: Qt.alpha(Theme.accent, 0.12)

    TextEdit {
        id: edit
        anchors.fill: parent
        anchors.margins: 2
        text: field.editor ? field.editor.selected.editingText : ""
        color: field.look.color
        font.family: "Noto Sans"
        font.pixelSize: field.look.fontSize
        font.bold: field.look.bold
        horizontalAlignment: TextEdit.AlignHCenter
        verticalAlignment: TextEdit.AlignVCenter
        wrapMode: TextEdit.Wrap
        selectionColor: Theme.accent
        cursorDelegate: Rectangle { width: 1.5; color: Theme.accent }
        onTextChanged: if (field.editor && field.editor.selected.editingText !== text)
                           field.editor.selected.editingText = text
        Component.onCompleted: forceActiveFocus()

        Text {
            visible: edit.text.length === 0
            anchors.fill: parent
            text: Theme.localized("Text", "Text")
            color: Qt.alpha(field.look.color, 0.4)
            font: edit.font
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
