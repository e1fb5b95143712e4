import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// The bar of free-hand markup: the three tools, the line widths, undo of the
// last stroke and Done above the colours and Cancel. Everything it changes
// is the editor model's; the next stroke takes the new setting.
EditorBarSurface {
    id: bar

    required property EditorModel editor
    property var colours: EditorScreenInfo.markupColours
    property var widths: EditorScreenInfo.markupWidths
    signal undoStroke()
    signal cancelled()
    signal done()

    Column {
        x: 16
        width: bar.width - 32
        spacing: 12

        RowLayout {
            width: parent.width
            spacing: 6
            Repeater {
                model: EditorScreenInfo.markupTools
                delegate: Controls.AbstractButton {
                    required property var modelData
                    readonly property bool chosen: bar.editor.markup.tool === modelData.tool
                    objectName: "markupTool-" + modelData.name
                    implicitWidth: 34
                    implicitHeight: 32
                    Accessible.name: modelData.title
                    onClicked: bar.editor.markup.tool = modelData.tool
                    background: Rectangle {
                        radius: 9
                        color: parent.chosen ? Qt.alpha(Theme.accent, 0.14) : "transparent"
                    }
                    contentItem: SymbolIcon {
                        name: modelData.symbol
                        size: 17
                        color: parent.chosen ? Theme.accent : Theme.inkSecondary
                    }
                }
            }
            Rectangle { implicitWidth: 1; implicitHeight: 22; color: Theme.hairline }
            Repeater {
                model: bar.widths
                delegate: Controls.AbstractButton {
                    required property var modelData
                    readonly property bool chosen: bar.editor.markup.width === modelData
                    objectName: "markupWidth-" + modelData
                    implicitWidth: 26
                    implicitHeight: 30
                    Accessible.name: EditorScreenInfo.lineWidthAccessibility(modelData)
                    onClicked: bar.editor.markup.width = modelData
                    background: null
                    contentItem: Item {
                        Rectangle {
                            anchors.centerIn: parent
                            width: modelData + 6
                            height: width
                            radius: width / 2
                            color: parent.parent.chosen ? Theme.accent : Theme.inkTertiary
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            BarSymbolButton {
                objectName: "markupUndo"
                symbol: "arrow.uturn.backward"
                accessibleName: Theme.localized("Undo last mark", "Undo last mark")
                tint: Theme.inkSecondary
                onClicked: bar.undoStroke()
            }
            Controls.AbstractButton {
                objectName: "markupDone"
                implicitWidth: doneText.implicitWidth + 28
                implicitHeight: doneText.implicitHeight + 14
                onClicked: bar.done()
                background: Rectangle { radius: height / 2; color: Theme.accent }
                contentItem: Text {
                    id: doneText
                    text: Theme.localized("Done", "Done")
                    font.pixelSize: Theme.scaled(15, "body")
                    font.weight: Font.DemiBold
                    color: Theme.onAccent
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: font.pixelSize * 0.85
                }
            }
        }

        RowLayout {
            width: parent.width
            spacing: 6
            Repeater {
                model: bar.colours
                delegate: Controls.AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: "markupColour-" + index
                    implicitWidth: 26
                    implicitHeight: 26
                    enabled: bar.editor.markup.tool !== MarkupBarState.Eraser
                    opacity: enabled ? 1 : 0.35
                    onClicked: bar.editor.markup.color = modelData
                    background: Rectangle {
                        radius: 13
                        color: modelData
                        border.width: 2
                        border.color: Qt.colorEqual(modelData, bar.editor.markup.color) ? Theme.ink : "transparent"
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Controls.AbstractButton {
                objectName: "markupCancel"
                implicitWidth: cancelText.implicitWidth
                implicitHeight: 30
                onClicked: bar.cancelled()
                contentItem: Text {
                    id: cancelText
                    text: Theme.localized("Cancel", "Cancel")
                    font.pixelSize: Theme.scaled(15, "body")
                    color: Theme.inkSecondary
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
