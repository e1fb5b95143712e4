import QtQuick

// A text the user can select and copy but not change.
TextEdit {
    readOnly: true
    selectByMouse: true
    selectByKeyboard: true
    persistentSelection: false
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
