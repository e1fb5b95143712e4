import QtQuick
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The bar of paper-form marks: tick, cross, box, filled box, rule and text
// box. A pick hands the mark's place over (`pick`); the owner arms it.
PickerBar {
    id: bar

    signal pick(int index)

    title: Theme.localized("editor.formsPicker.title", "Forms")
    Repeater {
        model: EditorScreenInfo.formMarks
        delegate: PickerChoice {
            required property var modelData
            required property int index
            title: modelData.title
            symbol: modelData.symbol
            onPicked: bar.pick(index)
        }
    }
}
