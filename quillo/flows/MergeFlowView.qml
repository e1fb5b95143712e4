import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Arrival
import Quillo.Flows
import Quillo.Kit

// Merge: choose the documents (or bring them in), put them in order, look
// at the merged file, name it and save it.
Rectangle {
    id: view

    property QtObject model: null

    signal closed()

    color: Theme.background
    Component.onCompleted: if (model) model.appear()

    FlowBar {
        id: bar
        width: parent.width
        title: view.model ? view.model.title : ""
        closeTitle: view.model ? view.model.leadingTitle : ""
        onClosed: view.model.leading()
    }

    // Choose.
    Item {
        objectName: "chooseStep"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: view.model !== null && view.model.step === MergeFlow.Choose

        Flickable {
            id: chooseScroll
            anchors.top: parent.top
            anchors.bottom: chooseAction.top
            width: parent.width
            contentHeight: chooseContent.implicitHeight + 24
            clip: true
            Controls.ScrollBar.vertical: Controls.ScrollBar { }
            Column {
                id: chooseContent
                x: 20
                y: 8
                width: chooseScroll.width - 40
                spacing: 14
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: Theme.localized("Combine several documents into one, in the order you choose.",
                                          "Combine several documents into one, in the order you choose.")
                    color: Theme.textSecondary
                    font.pixelSize: 15 * Theme.textScale.body
                }
                SectionLabel { label: Theme.localized("flow.common.bringOneIn", "Bring one in") }
                Row {
                    width: parent.width
                    spacing: 10
                    ImportSourceCard {
                        objectName: "filesSource"
                        width: (parent.width - 20) / 3
                        title: Theme.localized("flow.common.importSource.files", "Files")
                        symbol: "folder"
                        onClicked: view.model.isImporting = true
                    }
                    ImportSourceCard {
                        objectName: "photosSource"
                        width: (parent.width - 20) / 3
                        title: Theme.localized("flow.common.importSource.photos", "Photos")
                        symbol: "photo"
                        onClicked: view.model.showsPhotos = true
                    }
                    ImportSourceCard {
                        objectName: "scanSource"
                        width: (parent.width - 20) / 3
                        title: Theme.localized("flow.common.importSource.scan", "Scan")
                        symbol: "doc.viewfinder"
                        onClicked: view.model.startScan()
                    }
                }
                SectionLabel { label: Theme.localized("flow.merge.yourDocuments", "Your documents") }
                Rectangle {
                    visible: view.model !== null && view.model.available.count > 0
                    width: parent.width
                    height: availableColumn.implicitHeight
                    radius: 16
                    color: Theme.surface
                    clip: true
                    Column {
                        id: availableColumn
                        width: parent.width
                        Repeater {
                            model: view.model ? view.model.available : []
                            Column {
                                required property var document
                                required property int index
                                width: availableColumn.width
                                DocumentRowView {
                                    objectName: "available" + parent.index
                                    width: parent.width
                                    document: parent.document
                                    trailingSymbol: parent.document.isSelected ? "checkmark.circle.fill" : "circle"
                                    onTapped: view.model.toggleAt(parent.index)
                                }
                                Rectangle {
                                    visible: parent.index < view.model.available.count - 1
                                    x: 78
                                    width: parent.width - 78
                                    height: 1
                                    color: Theme.hairline
                                }
                            }
                        }
                    }
                }
                Text {
                    objectName: "emptyLibrary"
                    visible: view.model === null || view.model.available.count === 0
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Theme.localized("Nothing saved yet. Bring a PDF in above, or scan something first.",
                                          "Nothing saved yet. Bring a PDF in above, or scan something first.")
                    color: Theme.textTertiary
                    font.pixelSize: 15 * Theme.textScale.body
                }
            }
        }
        Item {
            id: chooseAction
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            x: 20
            width: parent.width - 40
            height: view.model && view.model.chosenCount > 0 ? 52 : 0
            PrimaryButton {
                objectName: "mergeCountButton"
                visible: view.model !== null && view.model.chosenCount >= 2
                width: parent.width
                title: view.model ? view.model.mergeCountTitle : ""
                onClicked: view.model.goToOrder()
            }
            Text {
                visible: view.model !== null && view.model.chosenCount === 1
                anchors.centerIn: parent
                text: Theme.localized("Choose at least two documents.", "Choose at least two documents.")
                color: Theme.textTertiary
                font.pixelSize: 15 * Theme.textScale.body
            }
        }
    }

    // Order.
    Item {
        objectName: "orderStep"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: view.model !== null && view.model.step === MergeFlow.Order

        Row {
            id: hint
            x: 20
            y: 6
            spacing: 6
            SymbolIcon { name: "info.circle"; size: 13; color: Theme.textTertiary }
            Text {
                text: Theme.localized("Drag to set the order they appear in the merged file.",
                                      "Drag to set the order they appear in the merged file.")
                color: Theme.textTertiary
                font.pixelSize: 13 * Theme.textScale.footnote
            }
        }

        ListView {
            id: orderList
            objectName: "orderList"
            anchors.top: hint.bottom
            anchors.topMargin: 12
            anchors.bottom: orderActions.top
            anchors.bottomMargin: 12
            x: 20
            width: parent.width - 40
            clip: true
            interactive: !handles.pressed
            model: view.model ? view.model.chosen : []
            delegate: Rectangle {
                required property var document
                required property int index
                width: orderList.width
                height: 64
                color: handles.dragging === index ? Theme.surfaceRaised : Theme.surface
                Text {
                    x: 12
                    width: 22
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.index + 1
                    color: Theme.accent
                    font.weight: Font.DemiBold
                    font.pixelSize: 15 * Theme.textScale.body
                }
                DocumentRowView {
                    x: 26
                    width: parent.width - 26 - 44
                    document: parent.document
                    enabled: false
                }
                SymbolIcon {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "line.3.horizontal"
                    size: 15
                    color: Theme.textTertiary
                }
                Rectangle {
                    visible: parent.index < orderList.count - 1
                    anchors.bottom: parent.bottom
                    x: 78
                    width: parent.width - 78
                    height: 1
                    color: Theme.hairline
                }
            }
            // The handles' strip: a drag there moves the row it started on to
            // the row under the finger. It lies over the rows, so it outlives
            // the row the model takes out and puts back on each move.
            MouseArea {
                id: handles
                objectName: "orderHandles"
                property int dragging: -1
                anchors.right: parent.right
                width: 52
                height: parent.height
                onPressed: mouse => dragging = orderList.indexAt(10, mouse.y + orderList.contentY)
                onPositionChanged: mouse => {
                    const to = orderList.indexAt(10, mouse.y + orderList.contentY)
                    if (dragging >= 0 && to >= 0 && to !== dragging) {
                        view.model.moveChosen(dragging, to)
                        dragging = to
                    }
                }
                onReleased: dragging = -1
                onCanceled: dragging = -1
            }
        }

        Column {
            id: orderActions
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            x: 20
            width: parent.width - 40
            spacing: 14
            Item {
                width: parent.width
                height: 32
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Theme.localized("Keep the original documents", "Keep the original documents")
                    color: Theme.textSecondary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
                AccentSwitch {
                    objectName: "keepOriginals"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: view.model ? view.model.keepsOriginals : true
                    onToggled: view.model.keepsOriginals = checked
                    palette.highlight: Theme.accent
                }
            }
            Row {
                width: parent.width
                spacing: 10
                SecondaryButton {
                    objectName: "addFileButton"
                    width: (parent.width - 10) / 2
                    title: Theme.localized("flow.merge.addFile", "Add File")
                    onClicked: view.model.isImporting = true
                }
                PrimaryButton {
                    objectName: "mergeButton"
                    width: (parent.width - 10) / 2
                    title: Theme.localized("flow.merge.mergeDocuments", "Merge Documents")
                    onClicked: view.model.startMerge()
                }
            }
        }
    }

    // Preview.
    Item {
        objectName: "previewStep"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: view.model !== null && view.model.step === MergeFlow.Preview

        PDFPagePreviewView {
            anchors.top: parent.top
            anchors.bottom: saveActions.top
            anchors.bottomMargin: 12
            x: 20
            width: parent.width - 40
            preview: view.model ? view.model.preview : null
        }
        Column {
            id: saveActions
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            x: 20
            width: parent.width - 40
            spacing: 10
            Rectangle {
                width: parent.width
                height: 48
                radius: 12
                color: Theme.surface
                TextInput {
                    objectName: "nameField"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: TextInput.AlignVCenter
                    text: view.model ? view.model.documentName : ""
                    onTextEdited: view.model.documentName = text
                    color: Theme.text
                    font.pixelSize: 15 * Theme.textScale.body
                    clip: true
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !parent.text
                        text: Theme.localized("Name", "Name")
                        color: Theme.textTertiary
                        font: parent.font
                    }
                }
            }
            PrimaryButton {
                objectName: "saveButton"
                width: parent.width
                title: Theme.localized("flow.merge.saveToFiles", "Save to Files")
                onClicked: view.model.startSave()
            }
        }
    }

    // Work under way; nothing is disabled, the model ignores repeats.
    Rectangle {
        objectName: "busy"
        visible: view.model !== null && (view.model.isWorking || view.model.isBuilding)
        anchors.centerIn: parent
        width: working.implicitWidth + 44
        height: working.implicitHeight + 44
        radius: 12
        color: Theme.panel
        Column {
            id: working
            anchors.centerIn: parent
            spacing: 8
            Controls.BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Text {
                text: view.model && view.model.isWorking ? Theme.localized("Merging\u2026", "Merging\u2026")
                                                         : Theme.localized("Building a PDF\u2026", "Building a PDF\u2026")
                color: Theme.ink
                font.pixelSize: 13 * Theme.textScale.footnote
            }
        }
    }

    FileDialog {
        id: importer
        fileMode: FileDialog.OpenFiles
        nameFilters: ["PDF (*.pdf *.PDF)"]
        onAccepted: view.model.importFileUrls(selectedFiles.map(f => f.toString()))
        onRejected: view.model.isImporting = false
    }
    // No photo library here: pictures come from the file chooser.
    FileDialog {
        id: photoChooser
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.tif *.tiff *.webp *.gif *.bmp *.JPG *.JPEG *.PNG)"]
        onAccepted: view.model.importPhotoUrls(selectedFiles.map(f => f.toString()))
        onRejected: view.model.showsPhotos = false
    }
    Connections {
        target: view.model
        function onIsImportingChanged() {
            if (view.model.isImporting)
                DialogPresenter.open(importer)
        }
        function onShowsPhotosChanged() {
            if (view.model.showsPhotos)
                DialogPresenter.open(photoChooser)
        }
    }

    FlowAlert {
        shown: view.model !== null && view.model.hasError
        message: view.model ? view.model.errorMessage : ""
        onCleared: if (view.model) view.model.clearError()
    }

    Loader {
        objectName: "arrivalCover"
        anchors.fill: parent
        active: view.model !== null && view.model.arrival !== null
        sourceComponent: ArrivalScreenView { screen: view.model.arrival }
    }
}
