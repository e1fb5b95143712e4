import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Reduce File Size: the generic flow with the measured sizes of every level,
// the level buttons and a note on what the level does to the pages.
ToolFlowView {
    id: compressView

    property QtObject compress: null

    flow: compress ? compress.flow : null
    controls: Component {
        Column {
            id: panel
            spacing: 20
            Component.onCompleted: compressView.compress.controlsAppeared()
            Component.onDestruction: compressView.compress.controlsDisappeared()

            // Savings card: the source's size, an arrow, the level's measure.
            Rectangle {
                width: panel.width
                height: savings.implicitHeight + 32
                radius: 20
                color: Theme.surface
                border.width: 1
                border.color: Theme.cardBorder
                Column {
                    id: savings
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 14
                    Row {
                        spacing: 10
                        Text {
                            id: sourceText
                            objectName: "sourceSize"
                            anchors.baseline: estimateText.baseline
                            text: compressView.compress.sourceSize
                            color: Theme.textSecondary
                            font.pixelSize: 22
                            font.weight: Font.Medium
                            Rectangle {
                                visible: compressView.compress.hasEstimate
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                height: 1.5
                                color: Theme.textQuaternary
                            }
                        }
                        SymbolIcon {
                            anchors.verticalCenter: sourceText.verticalCenter
                            name: "arrow.right"
                            size: 13
                            color: Theme.textQuaternary
                            mirrorsInRightToLeft: true
                        }
                        Text {
                            id: estimateText
                            objectName: "estimateSize"
                            text: compressView.compress.estimateSize
                            color: compressView.compress.hasEstimate ? Theme.text : Theme.textTertiary
                            font.pixelSize: compressView.compress.hasEstimate ? 30 : 17
                            font.weight: compressView.compress.hasEstimate ? Font.DemiBold : Font.Normal
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 8
                        radius: 4
                        color: Theme.surfaceRaised
                        Rectangle {
                            height: parent.height
                            radius: 4
                            color: Theme.accent
                            width: Math.max(6, parent.width * compressView.compress.barFraction)
                            Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutQuad } }
                        }
                    }
                    Text {
                        objectName: "savingsLine"
                        visible: text.length > 0
                        text: compressView.compress.savingsLine
                        color: compressView.compress.saves ? Theme.success : Theme.textSecondary
                        font.pixelSize: 13 * Theme.textScale.footnote
                        font.weight: Font.DemiBold
                    }
                }
            }

            // How hard to squeeze: the three levels with their measures.
            Column {
                width: panel.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.compress.howHardToSqueeze", "How hard to squeeze") }
                Row {
                    spacing: 8
                    Repeater {
                        model: compressView.compress.levels
                        Controls.AbstractButton {
                            id: levelButton
                            required property var modelData
                            objectName: "level-" + modelData.level
                            width: (panel.width - 16) / 3
                            height: 62
                            Accessible.name: modelData.title
                            onClicked: compressView.compress.level = modelData.level
                            contentItem: Column {
                                spacing: 5
                                topPadding: (levelButton.height - implicitHeight) / 2
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: levelButton.modelData.title
                                    color: levelButton.modelData.selected ? Theme.onAccent : Theme.text
                                    font.pixelSize: 13 * Theme.textScale.footnote
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: levelButton.modelData.estimate
                                    color: levelButton.modelData.selected ? Theme.onAccent : Theme.text
                                    opacity: 0.75
                                    font.pixelSize: 11
                                }
                            }
                            background: Rectangle {
                                radius: 12
                                color: levelButton.modelData.selected ? Theme.accent : Theme.surface
                                border.width: levelButton.modelData.selected ? 0 : 1
                                border.color: Theme.cardBorder
                            }
                        }
                    }
                }
            }

            // What the level does, or that the sizes are being measured.
            Rectangle {
                width: panel.width
                height: note.implicitHeight + 32
                radius: 20
                color: Theme.surface
                Row {
                    id: note
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    Rectangle {
                        width: 26
                        height: 26
                        radius: 8
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: compressView.compress.noteSymbol
                            size: 13
                            color: Theme.accent
                        }
                    }
                    Column {
                        width: parent.width - 36
                        spacing: 2
                        Text {
                            objectName: "noteTitle"
                            width: parent.width
                            text: compressView.compress.noteTitle
                            color: Theme.text
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: compressView.compress.noteDetail
                            color: Theme.textSecondary
                            font.pixelSize: 12 * Theme.textScale.caption1
                        }
                    }
                }
            }
        }
    }
}
