import QtQuick
import Quillo.Design

// A row of colour swatches; the one equal to `selection` is ringed.
Row {
    id: dots

    property var colours: []
    property color selection
    signal chosen(color colour)

    spacing: 12

    Repeater {
        model: dots.colours
        delegate: Rectangle {
            required property var modelData
            readonly property bool isSelected: Qt.colorEqual(modelData, dots.selection)
            objectName: "swatch-" + String(modelData)
            width: 26
            height: 26
            radius: 13
            color: modelData
            Accessible.role: Accessible.Button
            Accessible.selected: isSelected
            Rectangle {
                anchors.fill: parent
                radius: 13
                color: "transparent"
                border.width: 2
                border.color: parent.isSelected ? Theme.primaryText : "transparent"
            }
            TapHandler { onTapped: dots.chosen(modelData) }
        }
    }
}
