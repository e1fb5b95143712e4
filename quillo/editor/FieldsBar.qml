import QtQuick
import Quillo.Design
import Quillo.Editor

// The form builder's bar: the seven kinds of field, always in the same
// order, and Detect, which asks the editor to find the blanks on the page
// in view. It keeps no state and never closes itself.
PickerBar {
    id: bar

    signal pick(string shape)
    signal detect()

    title: Theme.localized("formBuilder.fieldsBar.title", "Form fields")
    accessory: Component {
        Rectangle {
            objectName: "detectButton"
            implicitWidth: detectRow.implicitWidth + 24
            implicitHeight: 30
            radius: 15
            color: "transparent"
            border.width: 1
            border.color: Qt.alpha(Theme.accent, 0.4)
            Accessible.role: Accessible.Button
            Accessible.name: Theme.localized("Find the blanks on this page", "Find the blanks on this page")
            Row {
                id: detectRow
                anchors.centerIn: parent
                spacing: 5
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkles.rectangle.stack"
                    size: 12
                    font.weight: Font.DemiBold
                    color: Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.localized("Detect", "Detect")
                    color: Theme.accent
                    font.pixelSize: Theme.scaled(13, "footnote")
                    font.weight: Font.DemiBold
                }
            }
            TapHandler { onTapped: bar.detect() }
        }
    }

    Repeater {
        model: EditorBarsInfo.fieldShapes
        delegate: PickerChoice {
            required property var modelData
            title: modelData.title
            symbol: modelData.symbol
            onPicked: bar.pick(modelData.shape)
        }
    }
}
