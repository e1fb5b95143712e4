import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.EditorScreen

// The paper size sheet: a sheet size and how each page sits on it; Resize
// hands both over (`apply`), Cancel hands over nothing. Both start at A4 and
// Fit every time the sheet is made.
Rectangle {
    id: sheet

    property string paper: "a4"
    property string fit: "fit"
    signal apply(string paper, string fit)
    signal cancel()

    color: Theme.screenBackground

    Item {
        id: navigation
        width: parent.width
        height: 50
        Controls.AbstractButton {
            objectName: "paperCancel"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: cancelText.implicitWidth
            implicitHeight: 32
            onClicked: sheet.cancel()
            contentItem: Text {
                id: cancelText
                text: Theme.localized("Cancel", "Cancel")
                font.pixelSize: 17
                color: Theme.accent
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Paper size", "Paper size")
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.ink
        }
    }

    Flickable {
        anchors.top: navigation.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.height + 40
        clip: true

        Column {
            id: body
            x: 20
            y: 20
            width: sheet.width - 40
            spacing: 16

            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Theme.localized("Every page is redrawn onto the sheet you choose. Text stays text — nothing is rasterised — and a landscape page keeps a landscape sheet.",
                                      "Every page is redrawn onto the sheet you choose. Text stays text — nothing is rasterised — and a landscape page keeps a landscape sheet.")
                font.pixelSize: Theme.scaled(13, "footnote")
                color: Theme.inkTertiary
            }
            SectionLabel { label: Theme.localized("editor.paperSize.sizeLabel", "Size") }
            Grid {
                id: grid
                width: parent.width
                columns: Math.max(1, Math.floor((width + 10) / (104 + 10)))
                columnSpacing: 10
                rowSpacing: 10
                readonly property real tileWidth: (width - (columns - 1) * 10) / columns
                Repeater {
                    model: EditorScreenInfo.paperSizes
                    delegate: Controls.AbstractButton {
                        required property var modelData
                        readonly property bool chosen: sheet.paper === modelData.paper
                        objectName: "paper-" + modelData.paper
                        width: grid.tileWidth
                        height: tile.implicitHeight + 24
                        onClicked: sheet.paper = modelData.paper
                        background: Rectangle {
                            radius: 12
                            color: parent.chosen ? Qt.alpha(Theme.accent, 0.14) : Theme.card
                        }
                        contentItem: Item {
                            Column {
                                id: tile
                                anchors.centerIn: parent
                                spacing: 3
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.title
                                    font.pixelSize: Theme.scaled(15, "body")
                                    font.weight: Font.DemiBold
                                    color: chosen ? Theme.accent : Theme.ink
                                }
                                Text {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.dimensions
                                    font.pixelSize: Theme.scaled(12, "caption1")
                                    color: Theme.inkTertiary
                                }
                            }
                        }
                    }
                }
            }
            SectionLabel { label: Theme.localized("editor.paperSize.fitLabel", "How the content sits") }
            Row {
                objectName: "fitPicker"
                width: parent.width
                Repeater {
                    model: EditorScreenInfo.paperFits
                    delegate: Controls.AbstractButton {
                        required property var modelData
                        readonly property bool chosen: sheet.fit === modelData.fit
                        objectName: "fit-" + modelData.fit
                        width: parent.width / 3
                        height: 32
                        onClicked: sheet.fit = modelData.fit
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
            Text {
                objectName: "fitDetail"
                width: parent.width
                wrapMode: Text.Wrap
                text: EditorScreenInfo.fitDetail(sheet.fit)
                font.pixelSize: Theme.scaled(13, "footnote")
                color: Theme.inkTertiary
            }
            PrimaryButton {
                objectName: "resizeButton"
                width: parent.width
                title: EditorScreenInfo.resizeToText(EditorScreenInfo.paperTitle(sheet.paper))
                systemImage: "doc.badge.gearshape"
                onClicked: sheet.apply(sheet.paper, sheet.fit)
            }
        }
    }
}
