import QtQuick
import Quillo.Design
import Quillo.Editor

// The bar of the shapes panel: a chip per shape form and a "Filled" toggle
// for the next shape. A pick hands over the style to arm (EditorBarsInfo.pickedShape).
PickerBar {
    id: bar

    property bool isFilled: false
    // {form, colorHex, opacity, relativeLineWidth, isFilled}
    signal pick(var style)

    title: Theme.localized("editor.shapePicker.title", "Add a shape")
    accessory: Component {
        Rectangle {
            objectName: "filledToggle"
            implicitWidth: filledText.implicitWidth + 24
            implicitHeight: filledText.implicitHeight + 12
            radius: height / 2
            color: bar.isFilled ? Theme.accent : Theme.controlFill
            Accessible.role: Accessible.Button
            Accessible.name: bar.isFilled ? Theme.localized("Filled, on", "Filled, on")
                                          : Theme.localized("Filled, off", "Filled, off")
            Text {
                id: filledText
                anchors.centerIn: parent
                text: Theme.localized("Filled", "Filled")
                color: bar.isFilled ? Theme.onAccent : Theme.inkSecondary
                font.pixelSize: Theme.scaled(13, "footnote")
                font.weight: Font.DemiBold
            }
            TapHandler { onTapped: bar.isFilled = !bar.isFilled }
        }
    }

    Repeater {
        model: EditorBarsInfo.shapeChips
        delegate: PickerChoice {
            required property var modelData
            title: modelData.title
            symbol: modelData.symbol
            onPicked: bar.pick(EditorBarsInfo.pickedShape(modelData.form, bar.isFilled))
        }
    }
}
