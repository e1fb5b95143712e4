import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quillo.Design
import Quillo.Editor

// The watermark tool's bar: it edits the editor's watermark settings, which
// the pages preview at once, and applies, removes or closes.
Rectangle {
    id: bar

    required property EditorModel editor
    property bool editingText: false
    property string draftText: ""
    readonly property var colours: [Theme.accent].concat(EditorBarsInfo.watermarkSwatches)

    color: Theme.bar
    implicitWidth: 393
    implicitHeight: column.implicitHeight + 20

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 12
        anchors.bottomMargin: 8
        spacing: 12

        AnnotationBarHeader {
            Layout.fillWidth: true
            canRemove: bar.editor.watermark.isApplied
            onRemove: bar.editor.watermark.remove()
            onCancel: bar.editor.watermark.close()
            onApply: bar.editor.watermark.apply()
        }

        // Single or tiled.
        Row {
            objectName: "tilingPicker"
            Layout.fillWidth: true
            Repeater {
                model: [{ "title": Theme.localized("Single", "Single"), "tiled": false },
                        { "title": Theme.localized("Tiled", "Tiled"), "tiled": true }]
                delegate: Rectangle {
                    required property var modelData
                    readonly property bool chosen: bar.editor.watermark.tiled === modelData.tiled
                    objectName: "segment-" + modelData.title
                    width: column.width / 2
                    height: 32
                    radius: 8
                    color: chosen ? Theme.surface : Theme.inputFill
                    border.width: chosen ? 1 : 0
                    border.color: Theme.hairline
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    Accessible.selected: chosen
                    Text {
                        anchors.centerIn: parent
                        text: modelData.title
                        color: Theme.primaryText
                        font.pixelSize: Theme.scaled(13, "footnote")
                        font.weight: parent.chosen ? Font.DemiBold : Font.Normal
                    }
                    TapHandler { onTapped: bar.editor.watermark.tiled = modelData.tiled }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                objectName: "textButton"
                Layout.fillWidth: true
                implicitHeight: textRow.implicitHeight + 20
                radius: 12
                color: Theme.surface
                RowLayout {
                    id: textRow
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        text: bar.editor.watermark.text !== "" ? bar.editor.watermark.text
                                                              : Theme.localized("watermark.addTextPlaceholder", "Add text")
                        color: bar.editor.watermark.text !== "" ? Theme.primaryText : Theme.tertiaryText
                        font.pixelSize: Theme.scaled(15, "body")
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    SymbolIcon {
                        name: "pencil"
                        size: 13
                        font.weight: Font.DemiBold
                        color: Theme.accent
                    }
                }
                TapHandler {
                    onTapped: {
                        bar.draftText = bar.editor.watermark.text
                        bar.editingText = true
                    }
                }
            }
            SymbolIcon {
                objectName: "clearButton"
                name: "xmark.circle.fill"
                size: 20
                color: Theme.tertiaryText
                Accessible.role: Accessible.Button
                Accessible.name: Theme.localized("Clear", "Clear")
                TapHandler { onTapped: bar.editor.watermark.text = "" }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            AnnotationColorDots {
                colours: bar.colours
                selection: bar.editor.watermark.color
                onChosen: (colour) => bar.editor.watermark.color = colour.toString()
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        }

        CompactSlider {
            objectName: "sizeSlider"
            Layout.fillWidth: true
            label: Theme.localized("watermark.sizeLabel", "Size")
            value: bar.editor.watermark.size
            from: 0.03
            to: 0.2
            format: (v) => EditorBarsInfo.percentReadout(v)
            onMoved: (v) => bar.editor.watermark.size = v
        }
        CompactSlider {
            objectName: "opacitySlider"
            Layout.fillWidth: true
            label: Theme.localized("watermark.opacityLabel", "Opacity")
            value: bar.editor.watermark.opacity
            from: 0.05
            to: 1
            format: (v) => EditorBarsInfo.percentReadout(v)
            onMoved: (v) => bar.editor.watermark.opacity = v
        }
    }

    // The text alert.
    Dialog {
        id: alert
        objectName: "watermarkTextDialog"
        parent: bar
        anchors.centerIn: parent
        width: 300
        modal: true
        visible: bar.editingText
        title: Theme.localized("Watermark text", "Watermark text")
        onClosed: bar.editingText = false
        contentItem: TextField {
            objectName: "draftField"
            text: bar.draftText
            placeholderText: Theme.localized("Text", "Text")
            onTextEdited: bar.draftText = text
        }
        footer: Item {
            implicitHeight: 48
            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
                Button {
                    objectName: "alertClear"
                    Layout.fillWidth: true
                    text: Theme.localized("Clear", "Clear")
                    onClicked: { bar.editor.watermark.text = ""; bar.editingText = false }
                }
                Button {
                    objectName: "alertCancel"
                    Layout.fillWidth: true
                    text: Theme.localized("Cancel", "Cancel")
                    onClicked: bar.editingText = false
                }
                Button {
                    objectName: "alertOK"
                    Layout.fillWidth: true
                    text: Theme.localized("OK", "OK")
                    onClicked: { bar.editor.watermark.text = bar.draftText; bar.editingText = false }
                }
            }
        }
    }
}
