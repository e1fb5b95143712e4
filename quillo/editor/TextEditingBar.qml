import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The bar while a text item is typed into on its page: bold, the size menu
// and Done above the colours. It styles the edited item through the model.
EditorBarSurface {
    id: bar

    required property EditorModel editor
    property var sizes: EditorScreenInfo.textSizes

    topPadding: 10
    bottomPadding: 10

    Column {
        width: bar.width
        spacing: 8

        RowLayout {
            x: 18
            width: parent.width - 36
            spacing: 18
            BarSymbolButton {
                objectName: "boldToggle"
                symbol: "bold"
                accessibleName: Theme.localized("Bold", "Bold")
                tint: bar.editor.selected.isBold ? Theme.accent : Theme.ink
                onClicked: bar.editor.selected.toggleBold()
            }
            Controls.AbstractButton {
                id: sizeButton
                objectName: "sizeMenuButton"
                implicitWidth: sizeRow.implicitWidth
                implicitHeight: 32
                onClicked: sizeMenu.open()
                contentItem: Item {
                    Row {
                        id: sizeRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14; height: 14; radius: 7
                            color: bar.editor.selected.color
                        }
                        Text {
                            objectName: "sizeLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Theme.localized("Aa %lld pt", "Aa %lld pt").replace("%lld", bar.editor.selected.fontPointSize)
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            color: Theme.ink
                        }
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.down"; size: 10; font.bold: true; color: Theme.ink
                        }
                    }
                }
                Controls.Menu {
                    id: sizeMenu
                    objectName: "sizeMenu"
                    y: -height
                    Repeater {
                        model: bar.sizes
                        delegate: Controls.MenuItem {
                            required property var modelData
                            text: Theme.localized("%lld pt", "%lld pt").replace("%lld", modelData)
                            onTriggered: bar.editor.selected.setFontSize(modelData)
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            BarSymbolButton {
                objectName: "textDone"
                symbol: "checkmark"
                accessibleName: Theme.localized("Done", "Done")
                implicitWidth: 36; implicitHeight: 36
                symbolSize: 15; bold: true
                tint: Theme.onAccent
                disc: Theme.accent
                onClicked: bar.editor.selected.endTextEditing()
            }
        }
        ColorChoices {
            x: 18
            width: parent.width - 36
            label: ""
            selection: bar.editor.selected.color
            onChosen: (c) => bar.editor.selected.setColor(c.toString())
        }
    }
}
