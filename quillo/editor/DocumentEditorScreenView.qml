import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen
import Quillo.MoreSheet
import Quillo.Signature

// The document editor: the title row, the pages (or the opening
// placeholder), the bar under them, and everything the screen presents over
// itself. All state and rules are the screen's; this only lays out. Says
// `closed()` once the editor has closed itself.
Rectangle {
    id: view

    required property DocumentEditorScreen screen
    readonly property EditorModel editor: screen.model

    signal closed()

    color: Theme.screenBackground

    EditorImageInstaller {}
    Component.onCompleted: screen.appear()
    Connections {
        target: view.screen
        function onDismissed() { view.closed() }
    }

    Column {
        anchors.fill: parent

        EditorTitleBar {
            id: header
            objectName: "editorHeader"
            width: view.width
            visible: view.screen.showsHeader
            height: 50
            screen: view.screen
        }

        Item {
            id: content
            width: view.width
            height: view.height - (view.screen.showsHeader ? header.height : 0) - bottomSlot.height

            // Opening: the spinner and the document's name.
            Column {
                objectName: "openingPlaceholder"
                visible: view.screen.content === DocumentEditorScreen.Placeholder
                anchors.centerIn: parent
                width: parent.width
                spacing: 12
                Controls.BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: parent.visible
                    palette.dark: Theme.accent
                }
                Text {
                    width: parent.width - 32
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: view.screen.placeholderText
                    font.pixelSize: Theme.scaled(13, "footnote")
                    color: Theme.inkTertiary
                }
            }
            // Locked, damaged or without pages: why, in place of the spinner.
            UnavailableView {
                objectName: "editorUnreadable"
                anchors.fill: parent
                visible: view.screen.content === DocumentEditorScreen.Unreadable
                title: Theme.localized("Can't open this document", "Can't open this document")
                description: view.screen.model.openFailure
            }
            Loader {
                anchors.fill: parent
                active: view.screen.content === DocumentEditorScreen.Grid
                sourceComponent: PageGrid {
                    objectName: "pageGrid"
                    screen: view.screen
                }
            }
            Loader {
                anchors.fill: parent
                active: view.screen.content === DocumentEditorScreen.Pages
                sourceComponent: EditorPageList {
                    objectName: "pageList"
                    screen: view.screen
                }
            }
        }

        // The bar under the pages follows the mode: the main toolbar when none is on.
        Item {
            id: bottomSlot
            objectName: "bottomSlot"
            width: view.width
            readonly property int bar: view.screen.bottomBar
            height: bar === DocumentEditorScreen.NoBar || bar === DocumentEditorScreen.Placing ? 0 : slotContent.height
            visible: height > 0
            Loader {
                id: slotContent
                width: parent.width
                sourceComponent: ({ [DocumentEditorScreen.Toolbar]: mainToolbar,
                                    [DocumentEditorScreen.Watermark]: watermarkBar,
                                    [DocumentEditorScreen.Markup]: markupBar,
                                    [DocumentEditorScreen.Numbering]: numberingBar,
                                    [DocumentEditorScreen.TextEditing]: textEditingBar,
                                    [DocumentEditorScreen.PageText]: textFindingBar,
                                    [DocumentEditorScreen.Inspector]: inspectorBar,
                                    [DocumentEditorScreen.Shapes]: shapesBar,
                                    [DocumentEditorScreen.Fields]: fieldsBar,
                                    [DocumentEditorScreen.Forms]: formsBar })[bottomSlot.bar] || null
            }
        }
    }

    Component {
        id: mainToolbar
        EditorBarSurface {
            topPadding: 10
            bottomPadding: 6
            width: view.width
            EditorMainToolbar { objectName: "mainToolbar"; screen: view.screen; width: view.width }
        }
    }
    Component {
        id: watermarkBar
        WatermarkBar { objectName: "watermarkBar"; editor: view.editor; width: view.width }
    }
    Component {
        id: markupBar
        MarkupBar {
            objectName: "markupBar"
            editor: view.editor
            width: view.width
            onUndoStroke: view.editor.markup.undoLastStroke()
            onCancelled: view.editor.markup.cancel()
            onDone: view.editor.markup.finish()
        }
    }
    Component {
        id: numberingBar
        NumberingBar { objectName: "numberingBar"; editor: view.editor; width: view.width }
    }
    Component {
        id: textEditingBar
        TextEditingBar { objectName: "textEditingBar"; editor: view.editor; width: view.width }
    }
    Component {
        id: textFindingBar
        TextFindingBar { objectName: "textFindingBar"; editor: view.editor; width: view.width }
    }
    Component {
        id: inspectorBar
        ItemInspector {
            objectName: "itemInspector"
            editor: view.editor
            width: view.width
            onOpenFieldSettings: view.screen.openSheet = DocumentEditorScreen.FieldSettings
        }
    }
    Component {
        id: shapesBar
        ShapePickerBar {
            objectName: "shapePickerBar"
            width: view.width
            onPick: (style) => view.screen.panels.armShape(style.form, style.isFilled)
            onCancel: view.screen.panels.closePanel()
        }
    }
    Component {
        id: fieldsBar
        FieldsBar {
            objectName: "fieldsBar"
            width: view.width
            onPick: (shape) => view.screen.panels.placeField(shape)
            onDetect: view.screen.panels.detectBlanks()
            onCancel: view.screen.panels.closePanel()
        }
    }
    Component {
        id: formsBar
        FormsBar {
            objectName: "formsBar"
            width: view.width
            onPick: (index) => view.screen.panels.armFormMark(index)
            onCancel: view.screen.panels.closePanel()
        }
    }

    FilePreview {
        url: view.screen.previewURL
        onUrlChanged: view.screen.previewURL = url.toString()
    }

    // "Add pages": a camera, photos or a blank page.
    EditorAlert {
        objectName: "addPagesDialog"
        title: Theme.localized("Add pages", "Add pages")
        visible: view.screen.addPages.showsAddPage
        buttons: [
            { text: Theme.localized("Add Pages with Camera", "Add Pages with Camera") },
            { text: Theme.localized("Add Pages from Photos", "Add Pages from Photos") },
            { text: Theme.localized("Add Blank Page", "Add Blank Page") },
            { text: Theme.localized("Cancel", "Cancel"), role: "cancel" }
        ]
        onChosen: (index) => {
            view.screen.addPages.showsAddPage = false
            if (index === 0) view.screen.addPages.showsCamera = true
            else if (index === 1) view.screen.addPages.showsPhotoPicker = true
            else if (index === 2) view.screen.addPages.addBlankPage()
        }
    }

    FileDialog {
        id: photoPicker
        title: Theme.localized("Add Pages from Photos", "Add Pages from Photos")
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.tif *.tiff *.webp *.gif *.bmp)"]
        onAccepted: view.screen.addPages.addPhotoPages(selectedFiles.map(f => decodeURIComponent(f.toString().replace(/^file:\/\//, ""))))
        onRejected: view.screen.addPages.showsPhotoPicker = false
    }
    FileDialog {
        id: imagePicker
        title: Theme.localized("editor.toolbar.image", "Image")
        fileMode: FileDialog.OpenFile
        nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.tif *.tiff *.webp *.gif *.bmp)"]
        onAccepted: view.screen.panels.placePickedImage([decodeURIComponent(selectedFile.toString().replace(/^file:\/\//, ""))])
        onRejected: view.editor.showsImagePicker = false
    }
    Connections {
        target: view.screen.addPages
        function onShowsPhotoPickerChanged() { if (view.screen.addPages.showsPhotoPicker) DialogPresenter.open(photoPicker) }
    }
    Connections {
        target: view.editor
        function onShowsImagePickerChanged() { if (view.editor.showsImagePicker) DialogPresenter.open(imagePicker) }
    }

    // The sheets, one at a time; the more-sheet's choice runs once it has gone.
    Loader {
        objectName: "moreSheet"
        anchors.fill: parent
        active: view.screen.openSheet === DocumentEditorScreen.More
        // However the sheet went, its choice runs now that it has gone.
        onActiveChanged: if (!active) view.screen.sheetDismissed()
        sourceComponent: DocumentMoreSheet {
            document: ({ relativePath: view.editor.relativePath, name: view.editor.name,
                         pageCount: view.editor.pageCount })
            actions: view.screen.moreActions
            onSelected: (action) => view.screen.chooseMoreAction(action)
            onDismissed: view.screen.openSheet = DocumentEditorScreen.NoSheet
        }
    }
    EditorSheetDrawer {
        id: sheet
        objectName: "editorSheet"
        visible: view.screen.openSheet === DocumentEditorScreen.Items || view.screen.openSheet === DocumentEditorScreen.History
        title: view.screen.openSheet === DocumentEditorScreen.Items ? Theme.localized("Items", "Items")
             : view.screen.openSheet === DocumentEditorScreen.History ? EditorScreenInfo.historyTitle(view.editor.undoHistory.labels.length) : ""
        onClosed: view.screen.sheetDismissed()
        Controls.AbstractButton {
            objectName: "sheetDone"
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: -34
            implicitWidth: sheetDoneText.implicitWidth
            implicitHeight: 30
            onClicked: view.screen.openSheet = DocumentEditorScreen.NoSheet
            contentItem: Text {
                id: sheetDoneText
                text: Theme.localized("Done", "Done")
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.accent
                verticalAlignment: Text.AlignVCenter
            }
        }
        ItemListSheet {
            objectName: "itemListSheet"
            width: parent.width
            visible: view.screen.openSheet === DocumentEditorScreen.Items
            screen: view.screen
            onClose: view.screen.openSheet = DocumentEditorScreen.NoSheet
        }
        EditHistorySheet {
            objectName: "historySheet"
            width: parent.width
            visible: view.screen.openSheet === DocumentEditorScreen.History
            steps: view.editor.undoHistory.labels
        }
    }

    EditorAlert {
        objectName: "renameAlert"
        title: Theme.localized("Rename", "Rename")
        hasField: true
        placeholder: Theme.localized("Name", "Name")
        visible: view.screen.rename.isShown
        onOpened: fieldText = view.screen.rename.text
        onFieldTextChanged: if (visible) view.screen.rename.text = fieldText
        buttons: [
            { text: Theme.localized("Save", "Save") },
            { text: Theme.localized("Cancel", "Cancel"), role: "cancel" }
        ]
        onChosen: (index) => {
            if (index === 0) view.screen.rename.commit()
            else view.screen.rename.isShown = false
        }
    }

    EditorAlert {
        objectName: "deleteAlert"
        title: view.screen.deletion.question
        message: Theme.localized("editor.delete.message", "The file, its edits and its original are removed.")
        visible: view.screen.deletion.isAsked
        buttons: [
            { text: Theme.localized("Delete", "Delete"), role: "destructive" },
            { text: Theme.localized("Cancel", "Cancel"), role: "cancel" }
        ]
        onChosen: (index) => index === 0 ? view.screen.deletion.confirm() : view.screen.deletion.cancel()
    }

    EditorAlert {
        objectName: "statusAlert"
        title: Theme.localized("Done", "Done")
        message: view.editor.statusMessage
        visible: view.editor.statusMessage !== ""
        buttons: [{ text: Theme.localized("OK", "OK"), role: "cancel" }]
        onChosen: view.screen.dismissStatus()
    }

    EditorAlert {
        objectName: "errorAlert"
        title: Theme.localized("That didn't work", "That didn't work")
        message: view.editor.errorMessage
        visible: view.editor.errorMessage !== ""
        buttons: view.screen.offersLeaveWithoutSaving
                 ? [{ text: Theme.localized("Leave without saving", "Leave without saving"), role: "destructive" },
                    { text: Theme.localized("OK", "OK"), role: "cancel" }]
                 : [{ text: Theme.localized("OK", "OK"), role: "cancel" }]
        onChosen: (index) => {
            if (view.screen.offersLeaveWithoutSaving && index === 0) view.screen.leaveWithoutSaving()
            else view.screen.dismissError()
        }
    }

    // The selected field's settings over the whole screen, made afresh each
    // time they open so that they show the field selected then.
    Loader {
        objectName: "fieldSettingsLoader"
        anchors.fill: parent
        z: 1
        active: view.screen.openSheet === DocumentEditorScreen.FieldSettings
        sourceComponent: FieldSettingsSheet {
            objectName: "fieldSettingsSheet"
            editor: view.editor
            onClose: view.screen.sheetDismissed()
        }
    }

    // The paper size sheet, made afresh each time the panel opens.
    Loader {
        objectName: "paperSizeSheetLoader"
        anchors.fill: parent
        z: 1
        active: view.screen.panels.cover === EditorToolPanels.PaperSize
        sourceComponent: PaperSizeSheet {
            objectName: "paperSizeSheet"
            onApply: (paper, fit) => view.screen.panels.submitPaperSize(paper, fit)
            onCancel: view.screen.panels.closeToolPanel()
        }
    }

    // The add-pages camera, one model per visit of the cover.
    Loader {
        objectName: "addPagesCameraLoader"
        anchors.fill: parent
        z: 1
        active: view.screen.addPages.showsCamera && view.screen.addPages.camera !== null
        sourceComponent: AddPagesCameraView {
            objectName: "addPagesCamera"
            model: view.screen.addPages.camera
        }
    }

    // The signature sheet, one model per visit of the cover; its answer
    // closes the cover and arms the placement.
    Loader {
        objectName: "signatureSheetLoader"
        anchors.fill: parent
        z: 1
        active: view.screen.panels.cover === EditorToolPanels.Signature && view.screen.panels.signatureSheet !== null
        sourceComponent: SignatureSheet {
            objectName: "toolPanelCover"
            model: view.screen.panels.signatureSheet
            // The pages behind take neither taps nor wheel.
            MouseArea { anchors.fill: parent; z: -1; preventStealing: true }
            WheelHandler { onWheel: (event) => event.accepted = true }
        }
    }

    // While the document changes as a whole, nothing else can start.
    Rectangle {
        objectName: "workingOverlay"
        anchors.fill: parent
        visible: view.screen.isWorking
        color: Qt.rgba(0, 0, 0, 0.4)
        MouseArea { anchors.fill: parent; hoverEnabled: true; preventStealing: true }
        WheelHandler { onWheel: (event) => event.accepted = true }
        Rectangle {
            anchors.centerIn: parent
            width: spinner.implicitWidth + 44
            height: spinner.implicitHeight + 44
            radius: 20
            color: Theme.elevatedCard
            Controls.BusyIndicator {
                id: spinner
                anchors.centerIn: parent
                running: parent.parent.visible
                palette.dark: Theme.accent
            }
        }
    }
}
