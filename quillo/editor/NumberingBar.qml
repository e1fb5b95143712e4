import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The bar of page numbers: the header with Remove and Apply, the style, the
// spot, the colour and the size. The pages preview the settings as they change.
EditorBarSurface {
    id: bar

    required property EditorModel editor
    readonly property var colours: [Qt.color("#111111"), Theme.accent].concat(
        EditorScreenInfo.numberingSwatches.slice(1).map(c => Qt.color(c)))

    bottomPadding: 8

    ColumnLayout {
        x: 20
        width: bar.width - 40
        spacing: 12

        AnnotationBarHeader {
            Layout.fillWidth: true
            canRemove: bar.editor.numbering.isApplied
            onRemove: bar.editor.numbering.remove()
            onCancel: bar.editor.numbering.close()
            onApply: bar.editor.numbering.apply()
        }

        // The segmented style picker, as a row of buttons.
        Row {
            objectName: "stylePicker"
            Layout.fillWidth: true
            Repeater {
                model: EditorScreenInfo.numberStyles
                delegate: Controls.AbstractButton {
                    required property var modelData
                    readonly property bool chosen: bar.editor.numbering.style === modelData.style
                    objectName: "style-" + modelData.style
                    width: bar.width > 40 ? (bar.width - 40) / 3 : 0
                    height: 32
                    Accessible.name: modelData.title
                    onClicked: bar.editor.numbering.style = modelData.style
                    background: Rectangle {
                        radius: 8
                        color: parent.chosen ? Theme.surface : Theme.inputFill
                        border.width: parent.chosen ? 1 : 0
                        border.color: Theme.hairline
                    }
                    contentItem: Text {
                        text: modelData.title
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 13
                        font.weight: parent.chosen ? Font.DemiBold : Font.Normal
                        color: Theme.ink
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: EditorScreenInfo.numberSpots
                delegate: Controls.AbstractButton {
                    required property var modelData
                    readonly property bool chosen: bar.editor.numbering.spot === modelData.spot
                    objectName: "spot-" + modelData.spot
                    Layout.fillWidth: true
                    implicitHeight: 36
                    onClicked: bar.editor.numbering.spot = modelData.spot
                    background: Rectangle {
                        radius: 12
                        color: parent.chosen ? Qt.alpha(Theme.accent, 0.14) : Theme.card
                    }
                    contentItem: SymbolIcon {
                        name: modelData.symbol
                        size: 15
                        color: parent.chosen ? Theme.accent : Theme.inkSecondary
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AnnotationColorDots {
                colours: bar.colours
                selection: bar.editor.numbering.color
                onChosen: (c) => bar.editor.numbering.color = c.toString()
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        }

        CompactSlider {
            objectName: "numberSizeSlider"
            Layout.fillWidth: true
            label: Theme.localized("editor.numbering.sizeLabel", "Size")
            value: bar.editor.numbering.size
            from: 0.02
            to: 0.08
            format: (v) => EditorScreenInfo.numberSizeReadout(v)
            onMoved: (v) => bar.editor.numbering.size = v
        }
    }
}
