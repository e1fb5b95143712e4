import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Record
import Quillo.Reader

// The usage record: pages kept off paper, the time saved (its sheet says how
// it is counted), every stamp of the catalogue, and Save, which writes the
// one-page record sheet and previews it.
Rectangle {
    id: screen

    required property QtObject model
    readonly property QtObject record: model.record
    property bool showsMethod: false

    signal back()

    objectName: "recordScreen"
    color: "#E8EDF2"

    Item {
        id: bar
        width: parent.width
        height: 48
        Controls.AbstractButton {
            objectName: "recordBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            Accessible.name: Theme.localized("Back", "Back")
            onClicked: screen.back()
            contentItem: SymbolIcon { name: "chevron.left"; size: 20; color: "#0F172A"; mirrorsInRightToLeft: true }
        }
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Your record", "Your record")
            color: "#0F172A"
            font.pixelSize: Theme.scaled(17, "headline")
            font.weight: Font.DemiBold
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: blocks.implicitHeight + 30
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar { }

        Column {
            id: blocks
            width: parent.width

            Column {
                x: 22
                width: parent.width - 44
                topPadding: 10
                bottomPadding: 18
                spacing: 4
                Row {
                    spacing: 7
                    Text {
                        id: bigNumber
                        text: screen.record.pagesOffPaper
                        color: "#0F172A"
                        font.pixelSize: 40
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.baseline: bigNumber.baseline
                        text: screen.model.pagesLabel
                        color: "#334155"
                        font.pixelSize: 14
                    }
                }
                Controls.AbstractButton {
                    objectName: "timeSaved"
                    implicitWidth: saved.implicitWidth
                    implicitHeight: saved.implicitHeight
                    onClicked: screen.showsMethod = true
                    contentItem: Row {
                        id: saved
                        spacing: 5
                        Text {
                            text: screen.record.timeSaved
                            color: "#64748B"
                            font.pixelSize: 13
                        }
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "info.circle"; size: 11; color: "#94A3B8" }
                    }
                }
            }

            Column {
                width: parent.width
                topPadding: 18
                spacing: 14
                DashedRule { width: parent.width; height: 1 }
                Text {
                    x: 22
                    text: screen.model.stampCountText
                    color: "#94A3B8"
                    font.pixelSize: 10
                    font.weight: Font.Black
                    font.letterSpacing: 1.2
                }
                Grid {
                    id: grid
                    x: 14
                    width: parent.width - 28
                    columns: 3
                    columnSpacing: 4
                    rowSpacing: 20
                    readonly property real cell: (width - 2 * columnSpacing) / 3
                    Repeater {
                        // Re-read whenever the record changes.
                        model: { screen.record.stampCount; screen.record.pagesOffPaper; return screen.record.stamps() }
                        delegate: Item {
                            required property var modelData
                            width: grid.cell
                            height: 92
                            StampView { anchors.centerIn: parent; achievement: parent.modelData }
                        }
                    }
                }
            }

            Column {
                width: parent.width
                topPadding: 24
                spacing: 12
                DashedRule { width: parent.width; height: 1 }
                Controls.AbstractButton {
                    objectName: "saveRecord"
                    x: 22
                    width: parent.width - 44
                    implicitHeight: 48
                    enabled: screen.model.canSave
                    opacity: screen.model.hasStamps ? 1 : 0.4
                    onClicked: screen.model.exportRecord()
                    background: Rectangle { radius: 12; color: "#0F172A" }
                    contentItem: Row {
                        spacing: 8
                        anchors.centerIn: parent
                        Controls.BusyIndicator {
                            visible: screen.model.isExporting
                            running: visible
                            width: 18
                            height: 18
                        }
                        SymbolIcon {
                            visible: !screen.model.isExporting
                            anchors.verticalCenter: parent.verticalCenter
                            name: "square.and.arrow.up"
                            size: 13
                            color: "white"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: screen.model.isExporting ? Theme.localized("Making it…", "Making it…")
                                                           : Theme.localized("Save my record as a PDF", "Save my record as a PDF")
                            color: "white"
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                    }
                }
                Text {
                    x: 22
                    width: parent.width - 44
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Theme.localized("Kept on this computer only. Nothing is uploaded, and a new computer starts a new page.",
                                          "Kept on this computer only. Nothing is uploaded, and a new computer starts a new page.")
                    color: "#94A3B8"
                    font.pixelSize: 11
                }
            }
        }
    }

    // How this is counted.
    Loader {
        anchors.fill: parent
        active: screen.showsMethod
        sourceComponent: SheetFrame {
            objectName: "methodSheet"
            title: Theme.localized("How this is counted", "How this is counted")
            onButtonClicked: screen.showsMethod = false
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: Theme.localized("These are estimates, and here is what they assume.", "These are estimates, and here is what they assume.")
                color: Theme.text
                font.pixelSize: Theme.scaled(15, "body")
            }
            Column {
                width: parent.width
                spacing: 10
                Repeater {
                    model: [
                        ["pages", "Pages kept off paper", "Every page of every document you make or scan. On paper each of those is a sheet printed or copied."],
                        ["making", "Making a document", "2 minutes, plus a minute for every 4 pages — finding a machine, using it, and filing what comes out."],
                        ["signing", "Signing", "5 minutes. Printing a page, signing it and scanning it back."],
                        ["filling", "Filling a form", "8 minutes, for the same round trip."],
                        ["building", "Building a form", "12 minutes, against laying one out on a computer."],
                        ["converting", "Converting to Word", "10 minutes, against retyping a page by hand."],
                        ["translating", "Translating a document", "6 minutes, against typing it into a translator."]
                    ]
                    delegate: Column {
                        required property var modelData
                        width: parent.width
                        spacing: 2
                        Text {
                            text: Theme.localized("record.method." + modelData[0] + ".title", modelData[1])
                            color: Theme.text
                            font.pixelSize: Theme.scaled(13, "footnote")
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: Theme.localized("record.method." + modelData[0] + ".detail", modelData[2])
                            color: Theme.textSecondary
                            font.pixelSize: Theme.scaled(12, "caption1")
                        }
                    }
                }
            }
        }
    }

    // The sheet just made, previewed, with Share.
    Loader {
        anchors.fill: parent
        active: screen.model.exported.toString() !== ""
        sourceComponent: Rectangle {
            objectName: "recordPreview"
            color: Theme.background
            Item {
                id: previewBar
                width: parent.width
                height: 48
                Controls.AbstractButton {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: doneText.implicitWidth
                    implicitHeight: 36
                    onClicked: screen.model.closePreview()
                    contentItem: Text {
                        id: doneText
                        text: Theme.localized("Done", "Done")
                        color: Theme.accent
                        font.pixelSize: Theme.scaled(17, "body")
                        font.weight: Font.DemiBold
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Text {
                    anchors.centerIn: parent
                    text: Theme.localized("Your record", "Your record")
                    color: Theme.text
                    font.pixelSize: Theme.scaled(17, "headline")
                    font.weight: Font.DemiBold
                }
            }
            Rectangle {
                anchors.top: previewBar.bottom
                anchors.bottom: shareButton.top
                anchors.bottomMargin: 18
                width: parent.width
                color: Theme.well
                PdfReaderView {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    url: screen.model.exported
                }
            }
            Controls.AbstractButton {
                id: shareButton
                objectName: "shareRecord"
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 16
                x: 20
                width: parent.width - 40
                implicitHeight: 50
                onClicked: screen.model.share()
                background: Rectangle { radius: 12; color: Theme.accent }
                contentItem: Row {
                    anchors.centerIn: parent
                    spacing: 8
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "square.and.arrow.up"; size: 15; color: Theme.onAccent }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Theme.localized("Share", "Share")
                        color: Theme.onAccent
                        font.pixelSize: Theme.scaled(15, "body")
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    Controls.Dialog {
        objectName: "recordError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: screen.model.errorMessage !== ""
        title: Theme.localized("That didn't work", "That didn't work")
        Controls.Label {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: screen.model.errorMessage
        }
        standardButtons: Controls.Dialog.Ok
        onClosed: screen.model.clearError()
    }
}
