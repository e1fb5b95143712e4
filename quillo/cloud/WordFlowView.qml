import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Cloud
import Quillo.Kit
import Quillo.Storage

// The office conversion: the picker, the confirm step with its terms, the
// stepper, and the result with its preview, save and start-over.
Rectangle {
    id: view

    property QtObject flow: null

    signal closed()

    color: Theme.backdrop
    Component.onCompleted: if (flow) flow.document.appear()
    // Leaving the screen stops a running conversion.
    Component.onDestruction: if (flow) flow.cancel()

    Item {
        id: bar
        width: parent.width
        height: 48
        Controls.AbstractButton {
            objectName: "closeButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: view.flow === null || !view.flow.blocksDismissal
            implicitWidth: closeText.implicitWidth + 8
            implicitHeight: 32
            Accessible.name: closeText.text
            onClicked: { view.flow.cancel(); view.closed() }
            contentItem: Text {
                id: closeText
                text: Theme.localized("Close", "Close")
                color: Theme.accent
                font.pixelSize: 17
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            anchors.centerIn: parent
            text: view.flow ? view.flow.title : ""
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }

    Item {
        id: content
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Loader {
            objectName: "pickerStep"
            anchors.fill: parent
            active: view.flow !== null && view.flow.step === WordFlow.Picker
            sourceComponent: DocumentPickerStepView { picker: view.flow.document.picker }
        }
        Loader {
            objectName: "confirmStep"
            anchors.fill: parent
            active: view.flow !== null && view.flow.step === WordFlow.Confirm
            sourceComponent: confirmStep
        }
        Loader {
            objectName: "convertingStep"
            anchors.fill: parent
            active: view.flow !== null && view.flow.step === WordFlow.Converting
            opacity: active ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            sourceComponent: ConversionStepper {
                flow: view.flow
                onCancelTapped: view.flow.cancel()
                onContinueTapped: view.flow.showResult()
            }
        }
        Loader {
            objectName: "resultStep"
            anchors.fill: parent
            active: view.flow !== null && view.flow.step === WordFlow.Result
            sourceComponent: resultStep
        }
    }

    Component {
        id: confirmStep
        Item {
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: convertButton.top
                anchors.bottomMargin: 12
                spacing: 0
                // The document's first page at the proportions of a page.
                DocumentThumbnail {
                    objectName: "confirmThumbnail"
                    anchors.horizontalCenter: parent.horizontalCenter
                    height: Math.min(250, 200 / 0.72)
                    width: height * 0.72
                    relativePath: view.flow.document.relativePath
                    size: "grid"
                    cornerRadius: 8
                }
                Column {
                    x: 20
                    width: parent.width - 40
                    topPadding: 12
                    spacing: 4
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: view.flow.document.name
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        color: Theme.ink
                        font.pixelSize: 15 * Theme.textScale.body
                        font.weight: Font.DemiBold
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: view.flow.pageCountText
                        color: Theme.inkSecondary
                        font.pixelSize: 13 * Theme.textScale.footnote
                    }
                }
                Item { width: 1; height: 16 }
                Flickable {
                    x: 20
                    width: parent.width - 40
                    height: Math.min(250, terms.implicitHeight)
                    contentHeight: terms.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }
                    Rectangle {
                        id: terms
                        width: parent.width
                        implicitHeight: termRows.implicitHeight + 32
                        radius: 20
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.hairline
                        Column {
                            id: termRows
                            x: 16
                            y: 16
                            width: parent.width - 32
                            spacing: 12
                            Repeater {
                                model: view.flow.terms
                                delegate: TermRow {
                                    required property var modelData
                                    width: termRows.width
                                    symbol: modelData.symbol
                                    text: modelData.text
                                }
                            }
                        }
                    }
                }
            }
            PrimaryButton {
                id: convertButton
                objectName: "convertButton"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                height: 50
                title: view.flow.convertTitle
                systemImage: "arrow.up.doc"
                onClicked: view.flow.convertChosen()
            }
        }
    }

    Component {
        id: resultStep
        Item {
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: 12
                spacing: 0
                Column {
                    x: 20
                    width: parent.width - 40
                    spacing: 10
                    Item {
                        objectName: "previewCard"
                        width: parent.width
                        height: Math.max(260, Math.min(380, width * 1.1))
                        OfficePreviewPages {
                            anchors.fill: parent
                            preview: view.flow.preview
                            firstOnly: true
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: "transparent"
                            border.width: 1
                            border.color: Theme.hairline
                        }
                        SymbolIcon {
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.margins: 8
                            name: "checkmark.circle.fill"
                            size: 24
                            color: Theme.accent
                        }
                        MouseArea { anchors.fill: parent; onClicked: view.flow.isPreviewing = true }
                    }
                    Column {
                        width: parent.width
                        spacing: 4
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: view.flow.outputName
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            color: Theme.ink
                            font.pixelSize: 15 * Theme.textScale.body
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: view.flow.outputDetail
                            color: Theme.inkSecondary
                            font.pixelSize: 13 * Theme.textScale.footnote
                        }
                        Repeater {
                            model: view.flow.previewNote
                            delegate: Text {
                                required property string modelData
                                required property int index
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                LayoutMirroring.enabled: index === 1
                                text: modelData
                                color: Theme.inkSecondary
                                opacity: 0.8
                                font.pixelSize: 13 * Theme.textScale.footnote
                            }
                        }
                    }
                }
                Item { width: 1; height: 12 }
                Rectangle {
                    x: 20
                    width: parent.width - 40
                    height: notes.implicitHeight + 32
                    radius: 20
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.hairline
                    Column {
                        id: notes
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 10
                        TermRow {
                            width: parent.width
                            symbol: "trash.slash"
                            textColor: Theme.inkSecondary
                            text: Theme.localized("Converted on the Quillo server — your file was deleted the moment it finished.",
                                                  "Converted on the Quillo server — your file was deleted the moment it finished.")
                        }
                        TermRow { width: parent.width; symbol: "square.and.pencil"; textColor: Theme.inkSecondary; text: view.flow.editingNote }
                    }
                }
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 20
                spacing: 10
                PrimaryButton {
                    objectName: "shareButton"
                    width: parent.width
                    height: 50
                    title: Theme.localized("Share or Save", "Share or Save")
                    systemImage: "square.and.arrow.up"
                    onClicked: saver.open()
                }
                Row {
                    width: parent.width
                    spacing: 10
                    SecondaryButton {
                        objectName: "convertAnotherButton"
                        width: (parent.width - 10) / 2
                        height: 46
                        title: Theme.localized("Convert Another", "Convert Another")
                        onClicked: view.flow.startOver()
                    }
                    SecondaryButton {
                        objectName: "doneButton"
                        width: (parent.width - 10) / 2
                        height: 46
                        title: Theme.localized("Done", "Done")
                        // The flow's own leaving closes the screen; nothing of
                        // the screen is left to run after it.
                        onClicked: view.flow.done()
                    }
                }
            }
            SaveFileSheet {
                id: saver
                acceptLabel: Theme.localized("Save", "Save")
                currentFolder: view.flow.saveFolder
                selectedFile: view.flow.saveSuggestion
                onAccepted: view.flow.saveCopy(selectedFile.toString())
            }
        }
    }

    Loader {
        objectName: "previewSheet"
        anchors.fill: parent
        active: view.flow !== null && view.flow.isPreviewing
        sourceComponent: DocxPreviewSheet {
            preview: view.flow.preview
            note: view.flow.sheetNote
            onClosed: view.flow.isPreviewing = false
        }
    }

    DocumentImporter {
        document: view.flow ? view.flow.document : null
    }

    FlowAlert {
        shown: view.flow !== null && view.flow.hasError
        message: view.flow ? view.flow.errorMessage : ""
        onCleared: if (view.flow) view.flow.clearError()
    }
}
