import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.MoreSheet
import Quillo.Reader
import Quillo.Viewer

// The full-screen viewer of one library document: a top bar with the way
// back, the name (tap to rename) and the more-sheet; the pages in the reader,
// or "Can't open this document" when the file does not open as a PDF; and a
// bottom bar with the editor, share, Wi-Fi and text extraction. A drag from
// the leading edge goes back. Both bars work whatever the reader shows.
Rectangle {
    id: screen

    required property DocumentViewerModel model
    // The editor's screen (a component with `document`, `closed()` and
    // `documentReplaced(document)`, and a `viewer` it is given when it has
    // one); none shows a placeholder.
    property url editorScreen

    signal closed()

    objectName: "documentViewer"
    color: Theme.background

    Connections {
        target: screen.model
        function onDismissRequested() { screen.closed() }
    }

    Item {
        id: topBar
        width: parent.width
        height: 34 + 12

        Controls.AbstractButton {
            objectName: "viewerBack"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 34
            implicitHeight: 34
            Accessible.name: Theme.localized("Back", "Back")
            onClicked: screen.closed()
            contentItem: SymbolIcon {
                name: "chevron.left"
                size: 17
                font.weight: Font.DemiBold
                color: Theme.secondaryInk
                mirrorsInRightToLeft: true
            }
        }
        Controls.AbstractButton {
            objectName: "viewerTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 2 * (12 + 34 + 12))
            implicitWidth: titleRow.implicitWidth
            implicitHeight: 34
            Accessible.name: Theme.localized("Rename ", "Rename ") + screen.model.title
            onClicked: screen.model.beginRename()
            contentItem: Row {
                id: titleRow
                spacing: 6
                Text {
                    objectName: "viewerTitleText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, topBar.width - 2 * (12 + 34 + 12) - 6 - pencil.width)
                    text: screen.model.title
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Theme.ink
                    font.pixelSize: Theme.scaled(15, "body")
                    font.weight: Font.DemiBold
                }
                SymbolIcon {
                    id: pencil
                    anchors.verticalCenter: parent.verticalCenter
                    name: "pencil"
                    size: 11
                    color: Theme.tertiaryInk
                }
            }
        }
        Controls.AbstractButton {
            objectName: "viewerMore"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 34
            implicitHeight: 34
            Accessible.name: Theme.localized("More", "More")
            onClicked: screen.model.showsMore = true
            contentItem: SymbolIcon {
                name: "ellipsis.circle"
                size: 17
                font.weight: Font.DemiBold
                color: Theme.ink
            }
        }
    }

    Rectangle {
        id: readerArea
        anchors.top: topBar.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
        color: Theme.backdrop

        PdfReaderView {
            id: reader
            x: 16
            width: parent.width - 32
            height: parent.height
            url: screen.model.documentUrl
            revision: screen.model.revision
            openingPage: screen.model.openingPage
        }
        // Readable means the reader's document opened; the reader stays
        // underneath to try again at its next update.
        Rectangle {
            anchors.fill: parent
            visible: !reader.hasDocument
            color: Theme.background
            UnavailableView {
                objectName: "viewerUnreadable"
                anchors.fill: parent
                title: Theme.localized("Can't open this document", "Can't open this document")
                description: reader.isMissing
                             ? Theme.localized("It is no longer on this device.", "It is no longer on this device.")
                             : Theme.localized("It may be password-protected or damaged.",
                                               "It may be password-protected or damaged.")
            }
        }
    }

    Row {
        id: bottomBar
        anchors.bottom: parent.bottom
        x: 12
        width: parent.width - 24
        topPadding: 10
        bottomPadding: 6

        readonly property real itemWidth: width / 5

        ViewerBarItem {
            objectName: "viewerAdd"
            width: bottomBar.itemWidth
            symbol: "plus.rectangle.on.rectangle"
            title: Theme.localized("viewer.action.add", "Add")
            onClicked: screen.model.openEditor()
        }
        ViewerBarItem {
            objectName: "viewerEdit"
            width: bottomBar.itemWidth
            symbol: "square.and.pencil"
            title: Theme.localized("viewer.action.editPDF", "Edit PDF")
            onClicked: screen.model.openEditor()
        }
        ViewerBarItem {
            objectName: "viewerShare"
            width: bottomBar.itemWidth
            symbol: "square.and.arrow.up"
            title: Theme.localized("Share", "Share")
            shrinks: false
            onClicked: screen.model.share()
        }
        ViewerBarItem {
            objectName: "viewerWifi"
            width: bottomBar.itemWidth
            symbol: "wifi"
            title: Theme.localized("viewer.action.wifi", "Wi-Fi")
            onClicked: screen.model.shareOnWiFi()
        }
        ViewerBarItem {
            objectName: "viewerExtract"
            width: bottomBar.itemWidth
            symbol: "text.viewfinder"
            title: Theme.localized("viewer.action.extractText", "Extract Text")
            busy: screen.model.isExtracting
            onClicked: screen.model.extractText()
        }
    }

    // The leading edge: a drag that starts here and ends far enough towards
    // the trailing side goes back.
    Item {
        objectName: "viewerEdge"
        width: 22
        height: parent.height
        DragHandler {
            target: null
            dragThreshold: 12
            onActiveChanged: {
                if (!active)
                    screen.model.edgeSwipeEnded(translation.x, translation.y)
            }
        }
    }

    Loader {
        id: editorLoader
        objectName: "editorLoader"
        anchors.fill: parent
        z: 2
        active: screen.model.isEditing
        source: screen.editorScreen.toString() !== "" ? screen.editorScreen : "EditorPlaceholder.qml"
        onLoaded: {
            if (item.hasOwnProperty("viewer"))
                item.viewer = screen.model
            item.document = Qt.binding(() => screen.model.document)
        }
        Connections {
            target: editorLoader.item
            ignoreUnknownSignals: true
            function onClosed() { screen.model.isEditing = false }
            function onDocumentReplaced(document) { screen.model.editorChangedDocument(document) }
        }
    }

    Loader {
        anchors.fill: parent
        z: 3
        active: screen.model.showsMore
        sourceComponent: DocumentMoreSheet {
            document: screen.model.document
            actions: screen.model.moreActions
            onSelected: action => screen.model.handle(action)
            onDismissed: screen.model.showsMore = false
        }
    }

    Loader {
        anchors.fill: parent
        z: 4
        active: screen.model.hasExtractedText
        sourceComponent: ExtractedTextSheet {
            text: screen.model.extractedText
            error: screen.model.extractionError
            onDone: screen.model.dismissExtractedText()
        }
    }

    Controls.Dialog {
        id: rename
        objectName: "renameAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: screen.model.showsRename
        title: Theme.localized("Rename", "Rename")
        Controls.TextField {
            objectName: "renameField"
            width: rename.availableWidth
            placeholderText: Theme.localized("Name", "Name")
            text: screen.model.name
            onTextEdited: screen.model.name = text
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                text: Theme.localized("Cancel", "Cancel")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.RejectRole
            }
            Controls.Button {
                text: Theme.localized("Save", "Save")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.AcceptRole
            }
        }
        onAccepted: screen.model.saveRename()
        onRejected: screen.model.showsRename = false
    }

    Controls.Dialog {
        id: deleteQuestion
        objectName: "deleteAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: screen.model.confirmsDelete
        title: Theme.localized("Delete this document?", "Delete this document?")
        // The dialog gives its content its width: a name long enough to wrap
        // makes the text taller, never the dialog's width anew.
        contentItem: Controls.Label {
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: screen.model.title
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                text: Theme.localized("Cancel", "Cancel")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.RejectRole
            }
            Controls.Button {
                objectName: "deleteConfirm"
                text: Theme.localized("Delete", "Delete")
                palette.buttonText: Theme.danger
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.DestructiveRole
                onClicked: screen.model.confirmDelete()
            }
        }
        onRejected: screen.model.confirmsDelete = false
    }
}
