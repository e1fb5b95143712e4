import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The bar of the selected item: its name and the actions that fit its kind,
// a form field's summary, the blur's warning, and colour and opacity for the
// kinds that have them. Everything acts on the model's selection.
EditorBarSurface {
    id: bar

    required property EditorModel editor
    signal openFieldSettings()

    Column {
        x: 20
        width: bar.width - 40
        spacing: 10

        Rectangle {
            objectName: "blurWarning"
            visible: bar.editor.selected.isBlur
            x: -4
            width: parent.width + 8
            height: visible ? warningRow.implicitHeight + 18 : 0
            radius: 12
            color: Qt.alpha(Theme.red, 0.1)
            border.width: 1
            border.color: Qt.alpha(Theme.red, 0.35)
            Row {
                id: warningRow
                x: 11
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 22
                spacing: 9
                SymbolIcon { name: "exclamationmark.triangle.fill"; size: 12; font.weight: Font.DemiBold; color: Theme.red }
                Text {
                    width: parent.width - 21
                    text: Theme.localized("Movable here, permanent in the export. The exported file has no pixels underneath this.",
                                          "Movable here, permanent in the export. The exported file has no pixels underneath this.")
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.scaled(12, "caption1")
                    color: Theme.inkSecondary
                }
            }
        }

        RowLayout {
            width: parent.width
            spacing: 16
            Text {
                objectName: "inspectorTitle"
                text: bar.editor.selected.title
                font.pixelSize: Theme.scaled(13, "footnote")
                font.weight: Font.DemiBold
                color: Theme.inkSecondary
                Layout.fillWidth: true
                elide: Text.ElideRight
            }
            BarSymbolButton {
                visible: bar.editor.selected.isText
                symbol: "character.cursor.ibeam"
                accessibleName: Theme.localized("Edit the text", "Edit the text")
                onClicked: bar.editor.selected.beginTextEditing(bar.editor.selected.id, bar.editor.selected.page)
            }
            BarSymbolButton {
                visible: bar.editor.selected.isField
                symbol: "slider.horizontal.3"
                accessibleName: Theme.localized("Field settings", "Field settings")
                onClicked: bar.openFieldSettings()
            }
            BarSymbolButton {
                symbol: "plus.square.on.square"
                accessibleName: Theme.localized("Duplicate", "Duplicate")
                onClicked: bar.editor.selected.duplicate()
            }
            BarSymbolButton {
                symbol: "trash"
                accessibleName: Theme.localized("Delete", "Delete")
                tint: Theme.red
                onClicked: bar.editor.selected.remove()
            }
            BarSymbolButton {
                objectName: "inspectorDone"
                symbol: "checkmark"
                accessibleName: Theme.localized("Done", "Done")
                implicitWidth: 32; implicitHeight: 32
                symbolSize: 14; bold: true
                tint: Theme.onAccent
                disc: Theme.accent
                onClicked: bar.editor.selected.deselect()
            }
        }

        Controls.AbstractButton {
            objectName: "fieldSummary"
            visible: bar.editor.selected.field.name !== undefined
            width: parent.width
            height: visible ? summaryRow.implicitHeight + 20 : 0
            onClicked: bar.openFieldSettings()
            background: Rectangle { radius: 12; color: Theme.controlFill }
            contentItem: Item {
                RowLayout {
                    id: summaryRow
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    readonly property string label: bar.editor.selected.field.label || ""
                    Text {
                        text: summaryRow.label !== "" ? summaryRow.label : Theme.localized("No label yet", "No label yet")
                        color: summaryRow.label !== "" ? Theme.ink : Theme.inkTertiary
                        font.pixelSize: Theme.scaled(13, "footnote")
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    Text {
                        visible: bar.editor.selected.field.required === true
                        text: Theme.localized("REQUIRED", "REQUIRED")
                        font.pixelSize: Theme.scaled(12, "caption1")
                        font.weight: Font.DemiBold
                        color: Theme.accent
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: bar.editor.selected.field.name || ""
                        font.pixelSize: Theme.scaled(12, "caption1")
                        color: Theme.inkTertiary
                        maximumLineCount: 1
                    }
                    SymbolIcon { name: "chevron.right"; size: 11; color: Theme.inkTertiary; mirrorsInRightToLeft: true }
                }
            }
        }

        ColorChoices {
            objectName: "inspectorColours"
            visible: bar.editor.selected.hasColor
            width: parent.width
            label: ""
            selection: bar.editor.selected.color
            onChosen: (c) => bar.editor.selected.setColor(c.toString())
        }
        ValueSlider {
            objectName: "opacitySlider"
            visible: bar.editor.selected.hasColor
            width: parent.width
            label: Theme.localized("editor.inspector.opacity", "Opacity")
            value: bar.editor.selected.opacity
            from: 0.1
            to: 1
            format: (v) => EditorBarsInfo.percentReadout(v)
            onMoved: (v) => bar.editor.selected.setOpacity(v)
        }
    }
}
