import QtQuick
import Quillo.Design

// Properties: what the document says about itself, on one card.
ToolFlowView {
    id: view

    property QtObject model: null

    flow: model ? model.flow : null
    controls: Component {
        Rectangle {
            height: rows.implicitHeight
            radius: 20
            color: Theme.card
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: view.model.rows
                    Column {
                        id: row
                        required property var modelData
                        required property int index
                        width: rows.width
                        Item {
                            width: parent.width
                            height: Math.max(label.implicitHeight, value.implicitHeight) + 22
                            Text {
                                id: label
                                x: 16
                                y: 11
                                text: row.modelData.label
                                color: Theme.inkTertiary
                                font.pixelSize: 13 * Theme.textScale.footnote
                            }
                            TextEdit {
                                id: value
                                objectName: "value" + row.index
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                y: 11
                                width: Math.min(implicitWidth, parent.width - label.implicitWidth - 48)
                                text: row.modelData.value
                                readOnly: true
                                selectByMouse: true
                                wrapMode: TextEdit.Wrap
                                horizontalAlignment: TextEdit.AlignRight
                                color: Theme.ink
                                font.pixelSize: 13 * Theme.textScale.footnote
                            }
                        }
                        Rectangle {
                            visible: row.index < 11
                            width: parent.width
                            height: 1
                            color: Theme.hairline
                        }
                    }
                }
            }
        }
    }
}
