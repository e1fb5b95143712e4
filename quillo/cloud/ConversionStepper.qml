import QtQuick
import Quillo.Design

// The conversion in progress: the document and format, the steps as rows
// with badges and connectors, the bar with its caption and percentage, and
// Cancel (Open Document once finished). Everything shown comes from the flow.
Item {
    id: stepper

    required property QtObject flow
    property string documentName: flow.document.name

    signal cancelTapped()
    signal continueTapped()

    // Changes animate once the first layout is in place.
    property bool animates: false
    Component.onCompleted: Qt.callLater(() => stepper.animates = true)

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20

        Column {
            x: 20
            width: parent.width - 40
            spacing: 6
            Text {
                width: parent.width
                text: stepper.documentName
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.ink
                font.pixelSize: 15 * Theme.textScale.headline
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                text: Theme.localized("conversion.subtitle", "Converting to %@").replace("%@", stepper.flow.formatTitle)
                color: Theme.inkSecondary
                font.pixelSize: 13 * Theme.textScale.footnote
            }
        }
        Item { width: 1; height: 28 }
        Column {
            objectName: "steps"
            x: 28
            width: parent.width - 56
            Repeater {
                model: stepper.flow.stepRows
                delegate: Column {
                    id: rowItem
                    required property var modelData
                    required property int index
                    width: parent.width
                    Row {
                        height: 56
                        spacing: 16
                        StepBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            state_: rowItem.modelData.state
                            symbol: rowItem.modelData.symbol
                            spins: stepper.flow.spins
                            fraction: stepper.flow.arcFraction
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 3
                            Text {
                                text: rowItem.modelData.title
                                color: rowItem.modelData.state === "pending" ? Theme.inkTertiary : Theme.ink
                                font.pixelSize: 15 * Theme.textScale.body
                                font.weight: rowItem.modelData.state === "pending" ? Font.Normal : Font.DemiBold
                            }
                            Text {
                                visible: text !== ""
                                text: rowItem.modelData.detail
                                color: rowItem.modelData.state === "done" ? Theme.accent : Theme.inkSecondary
                                font.pixelSize: 13 * Theme.textScale.footnote
                            }
                        }
                    }
                    // The connector, under every row but the last.
                    Item {
                        visible: rowItem.index < stepper.flow.stepRows.length - 1
                        width: 44
                        height: visible ? 22 : 0
                        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 2; height: 22; radius: 1; color: Theme.rule }
                        Rectangle {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 2
                            radius: 1
                            color: Theme.accent
                            height: rowItem.modelData.connectorDone ? 22 : 0
                            Behavior on height { enabled: stepper.animates; SpringAnimation { spring: 4; damping: 0.82 } }
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 28 }
        Column {
            x: 20
            width: parent.width - 40
            spacing: 8
            Item {
                width: parent.width
                height: 6
                Rectangle { anchors.fill: parent; radius: 3; color: Theme.track }
                Rectangle {
                    objectName: "bar"
                    height: 6
                    radius: 3
                    color: Theme.accent
                    width: Math.max(6, parent.width * stepper.flow.barFraction)
                    Behavior on width { enabled: stepper.animates; SpringAnimation { spring: 4; damping: 0.82 } }
                }
            }
            Item {
                width: parent.width
                height: captionText.implicitHeight
                Text {
                    id: captionText
                    objectName: "caption"
                    width: parent.width - percentText.width - 8
                    text: stepper.flow.caption
                    elide: Text.ElideRight
                    color: Theme.inkSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                Text {
                    id: percentText
                    objectName: "percentage"
                    anchors.right: parent.right
                    text: stepper.flow.percentage
                    color: Theme.ink
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                }
            }
        }
        Item { width: 1; height: 20 }
        Item {
            x: 20
            width: parent.width - 40
            height: 50
            PrimaryButton {
                objectName: "openDocumentButton"
                anchors.fill: parent
                visible: stepper.flow.isFinished
                title: Theme.localized("conversion.openDocument", "Open Document")
                systemImage: "doc.richtext"
                onClicked: stepper.continueTapped()
            }
            SecondaryButton {
                objectName: "cancelButton"
                anchors.fill: parent
                visible: !stepper.flow.isFinished
                title: Theme.localized("conversion.cancel", "Cancel")
                onClicked: stepper.cancelTapped()
            }
        }
    }
}
