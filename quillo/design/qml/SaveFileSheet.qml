import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Basic as Controls
import QtQuick.Templates as T
import Qt.labs.folderlistmodel
import Quillo.Design

// Where and under which name a file is saved: the folder's contents (a tap
// on a folder opens it, on a file takes its name), the name in a field as
// wide as the sheet, and Cancel and Save under it. Set `selectedFile` to
// propose a folder and a name; after `accepted` it holds the chosen file.
// Escape, Cancel or a tap beside the sheet close it and report `rejected`.
Controls.Popup {
    id: sheet

    property string title: Theme.localized("Save", "Save")
    property string acceptLabel: Theme.localized("Save", "Save")
    // The folder shown; a proposed `selectedFile` sets it when the sheet opens.
    property url currentFolder
    property url selectedFile

    signal accepted()
    signal rejected()

    // The last path segment of a URL (a folder's may end in "/"), as a name;
    // empty without one.
    function nameIn(url) {
        const text = url.toString().replace(/\/+$/, "")
        const segment = text.substring(text.lastIndexOf("/") + 1)
        try {
            return decodeURIComponent(segment)
        } catch (error) {
            return segment
        }
    }
    // The local folder holding a file or folder, worked out from its URL alone
    // (the listing's own answer comes only once it has read the folder);
    // empty at the top of the file system.
    function folderOf(url) {
        const text = url.toString().replace(/\/+$/, "")
        const top = "file:///"
        if (!text.startsWith(top))
            return ""
        const cut = text.lastIndexOf("/")
        return cut < top.length ? top : text.substring(0, cut)
    }
    // A name of this folder: no separators, not a folder's own marks.
    function isName(name) {
        const trimmed = name.trim()
        return trimmed.length > 0 && trimmed !== "." && trimmed !== ".." && name.indexOf("/") < 0
               && name.indexOf("\u0000") < 0
    }
    function accept() {
        if (!isName(nameField.text))
            return
        const folder = sheet.shownFolder.toString()
        sheet.selectedFile = (folder.endsWith("/") ? folder : folder + "/") + encodeURIComponent(nameField.text)
        sheet.taken = true
        sheet.close()
        sheet.accepted()
    }

    property bool taken: false
    // The folder the list shows and a name is saved in.
    property url shownFolder

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
    // The whole window on a phone, a centred sheet on a larger screen.
    width: parent ? Math.min(parent.width, 560) : 0
    height: parent ? Math.min(parent.height, 720) : 0
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    padding: 0

    onAboutToShow: {
        sheet.taken = false
        if (sheet.selectedFile.toString().length > 0) {
            sheet.shownFolder = sheet.folderOf(sheet.selectedFile)
            nameField.text = sheet.nameIn(sheet.selectedFile)
        } else {
            sheet.shownFolder = sheet.currentFolder
            nameField.text = ""
        }
        nameField.forceActiveFocus()
    }
    onClosed: if (!sheet.taken) sheet.rejected()

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.25) }
    background: Rectangle {
        color: Theme.panel
        radius: sheet.width < (sheet.parent ? sheet.parent.width : 0) ? 14 : 0
    }

    contentItem: ColumnLayout {
        objectName: "saveSheet"
        spacing: 0

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 18
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: sheet.title
            color: Theme.text
            font.pixelSize: 17 * Theme.textScale.headline
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }

        // The folder shown, with a way up to the one holding it.
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 12
            Layout.rightMargin: 20
            spacing: 6
            Controls.AbstractButton {
                objectName: "folderUpButton"
                enabled: sheet.folderOf(sheet.shownFolder).length > 0
                opacity: enabled ? 1 : 0.4
                implicitWidth: 36
                implicitHeight: 36
                Accessible.name: Theme.localized("Enclosing folder", "Enclosing folder")
                onClicked: sheet.shownFolder = sheet.folderOf(sheet.shownFolder)
                contentItem: SymbolIcon {
                    name: "chevron.left"
                    size: 15
                    color: Theme.accent
                    mirrorsInRightToLeft: true
                }
            }
            Text {
                objectName: "folderName"
                Layout.fillWidth: true
                text: {
                    const name = sheet.nameIn(sheet.shownFolder)
                    return name.length > 0 ? name : "/"
                }
                color: Theme.textSecondary
                font.pixelSize: 15 * Theme.textScale.subheadline
                elide: Text.ElideMiddle
            }
        }

        Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; implicitHeight: 1; color: Theme.rule }

        ListView {
            id: list
            objectName: "saveFolderList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Controls.ScrollBar.vertical: Controls.ScrollBar { }
            model: FolderListModel {
                id: folders
                folder: sheet.shownFolder
                showDirsFirst: true
                showDotAndDotDot: false
                showHidden: false
                sortCaseSensitive: false
            }
            delegate: Controls.ItemDelegate {
                id: entry
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                required property int index
                objectName: "saveEntry-" + fileName
                width: ListView.view.width
                leftPadding: 20
                rightPadding: 20
                onClicked: {
                    if (entry.fileIsDir)
                        sheet.shownFolder = entry.fileUrl
                    else
                        nameField.text = entry.fileName
                }
                background: Rectangle { color: entry.down ? Theme.fill : "transparent" }
                contentItem: RowLayout {
                    spacing: 10
                    SymbolIcon {
                        name: entry.fileIsDir ? "folder.fill" : "doc"
                        size: 16
                        color: entry.fileIsDir ? Theme.accent : Theme.textSecondary
                    }
                    Text {
                        Layout.fillWidth: true
                        text: entry.fileName
                        color: Theme.text
                        font.pixelSize: 15 * Theme.textScale.body
                        elide: Text.ElideMiddle
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.rule }

        Text {
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: Theme.localized("File name", "File name")
            color: Theme.textSecondary
            font.pixelSize: 13 * Theme.textScale.footnote
        }
        Controls.TextField {
            id: nameField
            objectName: "fileNameTextField"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            font.pixelSize: 15 * Theme.textScale.body
            color: Theme.text
            selectByMouse: true
            onAccepted: sheet.accept()
            background: Rectangle {
                implicitHeight: 44
                radius: 10
                color: Theme.fill
                border.width: nameField.activeFocus ? 1.5 : 0
                border.color: Theme.accent
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 20
            spacing: 10
            SecondaryButton {
                objectName: "cancelButton"
                Layout.preferredWidth: 1
                title: Theme.localized("Cancel", "Cancel")
                onClicked: sheet.close()
            }
            PrimaryButton {
                objectName: "saveButton"
                Layout.preferredWidth: 1
                title: sheet.acceptLabel
                isEnabled: sheet.isName(nameField.text)
                onClicked: sheet.accept()
            }
        }
    }
}
