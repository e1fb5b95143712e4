import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design

// One level of the library: the search field, the folder strip, the header
// bar and the documents as day sections of rows or as a grid of cards; the
// selection bar while documents are selected.
Rectangle {
    id: page

    required property QtObject environment
    required property QtObject model
    property bool canGoBack: false

    signal folderOpened(var folder)
    signal documentOpened(var document, int page)
    signal back()

    objectName: "libraryPage"
    color: Theme.canvas

    Connections {
        target: page.model.folderActions
        function onUnlockedDestinationChanged() {
            const actions = page.model.folderActions
            if (actions.unlockedDestination.relativePath !== undefined) {
                const folder = actions.unlockedDestination
                actions.clearUnlockedDestination()
                page.folderOpened(folder)
            }
        }
    }
    Connections {
        target: page.model.newFolder
        function onIsShownChanged() {
            if (page.model.newFolder.isShown)
                newFolderAlert.open()
            else
                newFolderAlert.close()
        }
    }
    Connections {
        target: page.model
        function onEditingChanged() {
            if (page.model.editing.relativePath !== undefined) {
                const document = page.model.editing
                const opening = page.model.editingPage
                page.model.closeViewer()
                page.documentOpened(document, opening)
            }
        }
    }

    // The navigation bar: back on folder screens, the title, Select.
    Item {
        id: navigationBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: page.model.isRoot ? 96 : 52

        Controls.AbstractButton {
            objectName: "backButton"
            visible: page.canGoBack
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: titleText.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            Accessible.name: Theme.localized("Back", "Back")
            onClicked: page.back()
            contentItem: SymbolIcon {
                name: "chevron.left"
                size: 20
                color: Theme.accent
                mirrorsInRightToLeft: true
            }
        }
        Text {
            id: titleText
            anchors.left: page.model.isRoot ? parent.left : undefined
            anchors.horizontalCenter: page.model.isRoot ? undefined : parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.leftMargin: 20
            anchors.bottomMargin: 8
            text: page.model.title
            textFormat: Text.PlainText
            font.pixelSize: page.model.isRoot ? 34 : 17
            font.weight: page.model.isRoot ? Font.Bold : Font.DemiBold
            color: Theme.text
        }
        Controls.AbstractButton {
            objectName: "selectButton"
            visible: page.model.showsSelectButton
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            anchors.topMargin: 14
            Accessible.name: page.model.selection.isSelecting ? Theme.localized("Cancel selection", "Cancel selection")
                                                    : Theme.localized("Select documents", "Select documents")
            onClicked: page.model.selection.toggle()
            contentItem: Row {
                spacing: 5
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: page.model.selection.isSelecting ? "xmark.circle" : "checkmark.circle"
                    size: 13
                    font.weight: Font.DemiBold
                    color: page.model.selection.isSelecting ? Theme.danger : Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.model.selection.isSelecting ? Theme.localized("Done", "Done")
                                                 : Theme.localized("library.select", "Select")
                    font.pixelSize: Theme.scaled(13, "footnote")
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
            }
        }
    }

    Flickable {
        id: scroller
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: navigationBar.bottom
        anchors.bottom: parent.bottom
        contentHeight: content.implicitHeight + 44 + (selectionBar.visible ? selectionBar.height + 12 : 0)
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -60) page.model.refresh()

        ColumnLayout {
            id: content
            x: 20
            y: 4
            width: scroller.width - 40
            spacing: 16

            SearchField {
                objectName: "searchField"
                Layout.fillWidth: true
                prompt: Theme.localized("library.search.prompt", "Names, or words inside files")
                text: page.model.query
                onTextChanged: page.model.query = text
            }

            // While scans are read, more results may arrive.
            Row {
                objectName: "readingProgress"
                visible: page.model.readingText !== ""
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: -8
                spacing: 8
                Controls.BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 16
                    implicitHeight: 16
                    running: parent.visible
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.model.readingText
                    font.pixelSize: Theme.scaled(12, "caption1")
                    color: Theme.textTertiary
                }
            }

            // The folder strip runs from edge to edge; its first tab lines up
            // with the page margin.
            ListView {
                id: strip
                objectName: "folderStrip"
                visible: page.model.visibleFolders.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: -20
                Layout.rightMargin: -20
                Layout.preferredHeight: 68
                orientation: ListView.Horizontal
                spacing: 8
                leftMargin: 22
                rightMargin: 22
                topMargin: 2
                clip: true
                model: page.model.visibleFolders
                delegate: FolderTab {
                    required property var modelData
                    folder: modelData
                    // Read again whenever the unlocking or the refused folder changes.
                    phase: {
                        const actions = page.model.folderActions
                        void actions.unlockingFolder
                        void actions.refusedFolder
                        return actions.phase(modelData.relativePath)
                    }
                    onClicked: page.model.folderActions.tap(modelData.relativePath)
                    onPressAndHold: folderMenu.popupFor(modelData)
                    onDropped: paths => page.model.folderActions.drop(paths, modelData.relativePath)
                }
            }

            LibraryHeaderBar {
                Layout.fillWidth: true
                model: page.model
            }

            // The day sections of rows.
            Repeater {
                model: page.model.usesGrid ? [] : page.model.dayGroups
                delegate: ColumnLayout {
                    id: section
                    required property string title
                    required property var documents
                    Layout.fillWidth: true
                    spacing: 8
                    SectionLabel {
                        visible: section.title !== ""
                        text: section.title
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: sectionRows.implicitHeight
                        radius: 20
                        color: Theme.surface
                        Column {
                            id: sectionRows
                            width: parent.width
                            Repeater {
                                model: section.documents
                                delegate: Column {
                                    id: rowItem
                                    required property var document
                                    required property int index
                                    width: sectionRows.width
                                    StoredDocumentRow {
                                        x: 16
                                        width: rowItem.width - 32
                                        document: rowItem.document
                                        isSelected: rowItem.document.isSelected
                                        showsSelection: page.model.selection.isSelecting
                                        metaOverride: rowItem.document.metaOverride
                                        hit: rowItem.document.hit
                                        onTapped: page.model.openDocument(rowItem.document.relativePath)
                                        Drag.dragType: Drag.Automatic
                                        Drag.mimeData: { "text/plain": rowItem.document.relativePath }
                                        Drag.keys: ["text/plain"]
                                        DragHandler {
                                            target: null
                                            yAxis.enabled: false
                                            onActiveChanged: if (active) parent.Drag.startDrag()
                                        }
                                    }
                                    DashedRule {
                                        visible: rowItem.index < section.documents.count - 1
                                        x: 78
                                        width: rowItem.width - 78
                                        height: 1
                                        lineWidth: 1
                                        dashPattern: [3, 3]
                                        strokeColor: Theme.rule
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // The grid of cards.
            GridLayout {
                objectName: "documentGrid"
                visible: page.model.usesGrid && !page.model.isEmpty
                Layout.fillWidth: true
                columns: Math.max(1, Math.floor((content.width + 14) / (150 + 14)))
                columnSpacing: 14
                rowSpacing: 14
                Repeater {
                    model: page.model.usesGrid ? page.model.visibleDocuments : []
                    // The card takes its document from the row's "document" role.
                    delegate: DocumentCard {
                        id: card
                        Layout.fillWidth: true
                        Layout.preferredWidth: 150
                        isSelecting: page.model.selection.isSelecting
                        isSelected: card.document.isSelected
                        onTapped: page.model.openDocument(card.document.relativePath)
                        Drag.dragType: Drag.Automatic
                        Drag.mimeData: { "text/plain": card.document.relativePath }
                        Drag.keys: ["text/plain"]
                        DragHandler {
                            target: null
                            yAxis.enabled: false
                            onActiveChanged: if (active) parent.Drag.startDrag()
                        }
                    }
                }
            }

            LibraryEmptyState {
                visible: page.model.isEmpty
                Layout.fillWidth: true
                title: page.model.emptyTitle
                message: page.model.emptyMessage
            }
        }
    }

    SelectionBar {
        id: selectionBar
        visible: page.model.selection.showsBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 12
        model: page.model.selection
        onMoveRequested: page.model.selection.isMoving = true
    }

    // The context menu of a folder tab.
    Controls.Menu {
        id: folderMenu
        property var folder: ({})
        function popupFor(value) {
            folder = value
            popup()
        }
        Controls.MenuItem {
            visible: folderMenu.folder.isVault === true
            height: visible ? implicitHeight : 0
            enabled: false
            text: Theme.localized("library.vault.protected", "Protected — login password required")
        }
        Controls.MenuItem {
            visible: folderMenu.folder.isVault !== true
            height: visible ? implicitHeight : 0
            text: folderMenu.folder.isLocked ? Theme.localized("Unlock Folder", "Unlock Folder")
                                             : Theme.localized("Lock Folder", "Lock Folder")
            onTriggered: page.model.folderActions.toggleLock(folderMenu.folder.relativePath)
        }
        Controls.MenuItem {
            visible: folderMenu.folder.isVault !== true
            height: visible ? implicitHeight : 0
            text: Theme.localized("Delete Folder", "Delete Folder")
            onTriggered: page.model.folderActions.remove(folderMenu.folder.relativePath)
        }
    }

    // Why the vault stayed locked, when the password could not be checked.
    Controls.Dialog {
        objectName: "unlockProblemAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 320)
        modal: true
        visible: page.model.folderActions.unlockProblem !== ""
        closePolicy: Controls.Popup.CloseOnEscape
        title: Theme.localized("appLock.unavailable.title", "The vault can't be opened")
        Controls.Label {
            objectName: "unlockProblemMessage"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: page.model.folderActions.unlockProblem
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                objectName: "unlockProblemOK"
                text: Theme.localized("OK", "OK")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.AcceptRole
            }
        }
        onClosed: page.model.folderActions.dismissUnlockProblem()
    }

    // The new-folder alert.
    Controls.Dialog {
        id: newFolderAlert
        objectName: "newFolderAlert"
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        title: Theme.localized("New Folder", "New Folder")
        Column {
            width: parent.width
            spacing: 10
            Controls.Label {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: Theme.localized("Create a folder in %@.", "Create a folder in %@.").replace("%@", page.model.title)
            }
            Controls.TextField {
                width: parent.width
                placeholderText: Theme.localized("Folder name", "Folder name")
                text: page.model.newFolder.name
                onTextEdited: page.model.newFolder.name = text
            }
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                text: Theme.localized("Cancel", "Cancel")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.RejectRole
            }
            Controls.Button {
                text: Theme.localized("Create", "Create")
                Controls.DialogButtonBox.buttonRole: Controls.DialogButtonBox.AcceptRole
            }
        }
        onAccepted: page.model.newFolder.confirm()
        onRejected: page.model.newFolder.cancel()
    }

    Loader {
        anchors.fill: parent
        active: page.model.selection.isMoving
        sourceComponent: MoveToFolderSheet {
            model: page.environment.makeMoveToFolder(page.model.currentFolder)
            onPicked: path => page.model.selection.moveTo(path)
            onDismissed: page.model.selection.isMoving = false
        }
    }
}
