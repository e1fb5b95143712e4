import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Long image: the resolutions with the stack's height, the gap, the backing
// and, once made, where the image went.
ToolFlowView {
    id: view

    property QtObject model: null

    flow: model ? model.flow : null
    controls: Component {
        Column {
            spacing: 16
            Column {
                width: parent.width
                spacing: 14
                Repeater {
                    model: view.model.resolutions
                    ResolutionRow {
                        required property var modelData
                        width: parent.width
                        option: modelData
                        onClicked: view.model.resolution = modelData.resolution
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }
            ValueSlider {
                width: parent.width
                label: Theme.localized("flow.longImage.gap", "Gap between pages")
                value: view.model.gap
                from: 0
                to: 48
                format: function () { return view.model.gapText }
                onMoved: v => view.model.gap = v
            }
            Column {
                width: parent.width
                spacing: 8
                Text {
                    text: Theme.localized("Backing", "Backing")
                    color: Theme.inkSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                Row {
                    spacing: 10
                    Repeater {
                        model: view.model.backings
                        Controls.AbstractButton {
                            id: swatch
                            required property var modelData
                            objectName: "backing-" + modelData.backing
                            width: 32
                            height: 32
                            Accessible.name: modelData.title
                            onClicked: view.model.backing = modelData.backing
                            background: Item {
                                Rectangle {
                                    anchors.fill: parent
                                    visible: swatch.modelData.selected
                                    radius: width / 2
                                    color: "transparent"
                                    border.width: 2
                                    border.color: Theme.accent
                                }
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: 26
                                    height: 26
                                    radius: 13
                                    color: swatch.modelData.color
                                    border.width: 1
                                    border.color: Theme.border
                                }
                            }
                        }
                    }
                }
            }
            NoteText {
                width: parent.width
                text: Theme.localized("flow.longImage.resolutionNote",
                                      "Resolution drops automatically on very long documents so the image still fits in memory.")
            }
            Text {
                objectName: "savedText"
                width: parent.width
                visible: text.length > 0
                wrapMode: Text.Wrap
                text: view.model.savedText
                color: Theme.success
                font.pixelSize: 13 * Theme.textScale.footnote
                font.weight: Font.DemiBold
            }
        }
    }
}
