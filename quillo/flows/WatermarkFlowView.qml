import QtQuick
import Quillo.Design

// Watermark: the text, its opacity, size, turn and colour, and which pages.
ToolFlowView {
    id: view

    property QtObject model: null

    flow: model ? model.flow : null
    controls: Component {
        Column {
            spacing: 16
            Column {
                width: parent.width
                spacing: 6
                Text {
                    text: Theme.localized("Text", "Text")
                    color: Theme.inkSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                Rectangle {
                    width: parent.width
                    height: textField.implicitHeight + 24
                    radius: 12
                    color: Theme.card
                    TextInput {
                        id: textField
                        objectName: "watermarkText"
                        anchors.fill: parent
                        anchors.margins: 12
                        text: view.model.text
                        onTextEdited: view.model.text = text
                        color: Theme.ink
                        font.pixelSize: 15 * Theme.textScale.body
                        clip: true
                        Text {
                            visible: !parent.text
                            text: Theme.localized("CONFIDENTIAL", "CONFIDENTIAL")
                            color: Theme.inkTertiary
                            font: parent.font
                        }
                    }
                }
            }
            ValueSlider {
                width: parent.width
                label: Theme.localized("flow.watermark.opacity", "Opacity")
                value: view.model.opacity
                from: 0.05
                to: 1
                format: function () { return view.model.opacityText }
                onMoved: v => view.model.opacity = v
            }
            ValueSlider {
                width: parent.width
                label: Theme.localized("flow.common.size", "Size")
                value: view.model.size
                from: 18
                to: 120
                format: function () { return view.model.sizeText }
                onMoved: v => view.model.size = v
            }
            ValueSlider {
                width: parent.width
                label: Theme.localized("flow.watermark.rotation", "Rotation")
                value: view.model.rotation
                from: -90
                to: 90
                format: function () { return view.model.rotationText }
                onMoved: v => view.model.rotation = v
            }
            ColorChoices {
                width: parent.width
                label: Theme.localized("flow.common.colour", "Colour")
                selection: view.model.color
                onChosen: c => view.model.color = c.toString()
            }
            SegmentedChoice {
                width: parent.width
                label: Theme.localized("Pages", "Pages")
                titles: [Theme.localized("All pages", "All pages"), Theme.localized("First page only", "First page only")]
                selectedIndex: view.model.appliesToAllPages ? 0 : 1
                onChosen: index => view.model.appliesToAllPages = index === 0
            }
        }
    }
}
