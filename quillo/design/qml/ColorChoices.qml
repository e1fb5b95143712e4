import QtQuick
import QtQuick.Dialogs
import Quillo.Design

// A row of round swatches and a free colour at its end. Every swatch equal
// to the selection wears the wide accent ring; a tap writes its colour even
// when it is already chosen.
Column {
    id: control

    property string label
    property color selection: "black"
    // Black, white, the accent, red, blue, green and grey by default.
    property var options: [Qt.color("black"), Qt.color("white"), Theme.accent, Qt.color("#FF3B30"),
                           Qt.color("#007AFF"), Qt.color("#34C759"), Qt.color("#8E8E93")]

    signal chosen(color value)

    spacing: 8

    Text {
        text: control.label
        color: Theme.inkSecondary
        font.pixelSize: 13 * Theme.textScale.footnote
    }
    Row {
        spacing: 10
        Repeater {
            model: control.options
            Rectangle {
                required property var modelData
                required property int index
                objectName: "swatch" + index
                readonly property bool isSelected: Qt.colorEqual(modelData, control.selection)
                width: 28
                height: 28
                radius: 14
                color: modelData
                border.width: isSelected ? 3 : 1
                border.color: isSelected ? Theme.accent : Theme.border
                TapHandler { onTapped: control.chosen(parent.modelData) }
            }
        }
        Rectangle {
            width: 28
            height: 28
            radius: 14
            color: control.selection
            border.width: 1
            border.color: Theme.border
            TapHandler { onTapped: DialogPresenter.open(picker) }
        }
    }
    ColorDialog {
        id: picker
        selectedColor: control.selection
        options: ColorDialog.ShowAlphaChannel
        onAccepted: control.chosen(selectedColor)
    }
}
