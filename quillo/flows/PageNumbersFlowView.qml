import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Page numbers: the format chips, the position cells, size, colour, weight
// and a plate behind the number.
ToolFlowView {
    id: view

    property QtObject model: null

    flow: model ? model.flow : null
    controls: Component {
        Column {
            id: panel
            spacing: 16
            Column {
                width: parent.width
                spacing: 8
                Text {
                    text: Theme.localized("Format", "Format")
                    color: Theme.inkSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: view.model.formats
                        Controls.AbstractButton {
                            id: chip
                            required property var modelData
                            required property int index
                            objectName: "format" + index
                            implicitWidth: chipText.implicitWidth + 24
                            implicitHeight: chipText.implicitHeight + 14
                            Accessible.name: modelData.label
                            onClicked: view.model.format = modelData.format
                            background: Rectangle {
                                radius: height / 2
                                color: chip.modelData.selected ? Theme.accent : Theme.card
                            }
                            contentItem: Text {
                                id: chipText
                                text: chip.modelData.label
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: chip.modelData.selected ? Theme.onAccent : Theme.inkSecondary
                                font.pixelSize: 13 * Theme.textScale.footnote
                            }
                        }
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 8
                Text {
                    text: Theme.localized("Position", "Position")
                    color: Theme.inkSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                Grid {
                    columns: 3
                    spacing: 6
                    Repeater {
                        model: view.model.positions
                        Controls.AbstractButton {
                            id: cell
                            required property var modelData
                            objectName: "position-" + modelData.position
                            width: (panel.width - 12) / 3
                            height: 34
                            Accessible.name: modelData.position
                            onClicked: view.model.position = modelData.position
                            background: Rectangle {
                                radius: 6
                                color: cell.modelData.selected
                                       ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.25) : Theme.card
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 6
                                    height: 6
                                    radius: 3
                                    color: cell.modelData.selected ? Theme.accent : Theme.inkFaint
                                }
                            }
                        }
                    }
                }
            }
            ValueSlider {
                width: parent.width
                label: Theme.localized("flow.common.size", "Size")
                value: view.model.size
                from: 8
                to: 28
                format: function () { return view.model.sizeText }
                onMoved: v => view.model.size = v
            }
            ColorChoices {
                width: parent.width
                label: Theme.localized("flow.common.colour", "Colour")
                selection: view.model.color
                onChosen: c => view.model.color = c.toString()
            }
            AccentSwitch {
                width: parent.width
                objectName: "boldSwitch"
                text: Theme.localized("Bold", "Bold")
                checked: view.model.isBold
                onToggled: view.model.isBold = checked
                font.pixelSize: 15 * Theme.textScale.body
                palette.windowText: Theme.ink
                palette.dark: Theme.accent
            }
            AccentSwitch {
                width: parent.width
                text: Theme.localized("Background behind the number", "Background behind the number")
                checked: view.model.hasBackground
                onToggled: view.model.hasBackground = checked
                font.pixelSize: 15 * Theme.textScale.body
                palette.windowText: Theme.ink
                palette.dark: Theme.accent
            }
        }
    }
}
