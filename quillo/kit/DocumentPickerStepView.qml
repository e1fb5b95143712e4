import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Storage

// The first page of a flow: the work order, the three newest documents,
// Files, Photos and Scan, and the vault behind the owner's password.
Item {
    id: step

    property QtObject picker: null

    Component.onCompleted: if (picker) picker.appear()

    component ImportTile: Controls.AbstractButton {
        id: tile
        property string label
        property string symbol
        property bool prominent: false
        implicitWidth: Math.max(64, caption.implicitWidth)
        implicitHeight: 52 + 6 + caption.implicitHeight
        Accessible.name: label
        contentItem: Column {
            spacing: 6
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 52
                height: 52
                radius: 26
                color: tile.prominent ? Qt.rgba(15 / 255, 23 / 255, 42 / 255, 1) : Theme.card
                SymbolIcon {
                    anchors.centerIn: parent
                    name: tile.symbol
                    size: 20
                    color: tile.prominent ? Qt.rgba(94 / 255, 234 / 255, 212 / 255, 1) : Theme.accent
                }
            }
            Text {
                id: caption
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.label
                color: Theme.ink
                font.pixelSize: 12 * Theme.textScale.caption1
            }
        }
        background: Item { }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 30
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { }

        Column {
            id: column
            width: scroller.width

            MachineHeader {
                x: 20
                width: parent.width - 40
                topPadding: 8
                order: step.picker ? step.picker.workOrder : ({ title: "", description: "", input: "", output: "" })
                symbol: step.picker ? step.picker.symbol : "doc"
                result: step.picker ? step.picker.resultPage : "generic"
                resultText: step.picker ? step.picker.resultPageText : ""
            }

            // Recent: the three newest, with every document behind "All files".
            Item {
                visible: step.picker && step.picker.recentDocuments.count > 0
                width: parent.width
                height: visible ? recentHeading.height : 0
                SectionHeading {
                    id: recentHeading
                    x: 20
                    topPadding: 20
                    bottomPadding: 8
                    label: Theme.localized("flow.common.section.recent", "Recent")
                }
                Controls.AbstractButton {
                    objectName: "allFilesButton"
                    visible: step.picker && step.picker.showsAllFilesButton
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.baseline: recentHeading.baseline
                    implicitWidth: allText.implicitWidth
                    implicitHeight: allText.implicitHeight
                    onClicked: step.picker.showsAllFiles = true
                    contentItem: Text {
                        id: allText
                        text: Theme.localized("flow.common.allFiles", "All files")
                        color: Theme.accent
                        font.pixelSize: 13 * Theme.textScale.footnote
                        font.weight: Font.DemiBold
                    }
                }
            }
            Flickable {
                visible: step.picker && step.picker.recentDocuments.count > 0
                width: parent.width
                height: visible ? recentRow.implicitHeight : 0
                contentWidth: recentRow.implicitWidth + 40
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: recentRow
                    x: 20
                    spacing: 11
                    Repeater {
                        model: step.picker ? step.picker.recentDocuments : []
                        Controls.AbstractButton {
                            id: card
                            required property var document
                            required property int index
                            objectName: "recent" + index
                            width: 100
                            implicitHeight: cardColumn.implicitHeight
                            Accessible.name: document.name
                            onClicked: step.picker.chooseRecent(index)
                            contentItem: Column {
                                id: cardColumn
                                spacing: 7
                                DocumentThumbnail {
                                    objectName: "recentThumbnail"
                                    width: 100
                                    height: 126
                                    relativePath: card.document.relativePath
                                    size: "grid"
                                    cornerRadius: 10
                                }
                                Text {
                                    width: 100
                                    text: card.document.name
                                    color: Theme.ink
                                    font.pixelSize: 12 * Theme.textScale.caption1
                                    elide: Text.ElideRight
                                }
                                Text {
                                    width: 100
                                    text: card.document.metaLine
                                    color: Theme.inkTertiary
                                    font.pixelSize: 10
                                    elide: Text.ElideRight
                                }
                            }
                            background: Item { }
                        }
                    }
                }
            }

            SectionHeading {
                x: 20
                topPadding: 20
                bottomPadding: 8
                label: Theme.localized("flow.common.bringDocument", "Bring a document")
            }
            Row {
                x: 38
                width: parent.width - 76
                readonly property real gap: (width - files.width - photos.width - scan.width) / 2
                spacing: gap
                ImportTile {
                    id: files
                    objectName: "filesSource"
                    label: Theme.localized("flow.common.importSource.files", "Files")
                    symbol: "folder"
                    onClicked: step.picker.startImport()
                }
                ImportTile {
                    id: photos
                    objectName: "photosSource"
                    label: Theme.localized("flow.common.importSource.photos", "Photos")
                    symbol: "photo"
                    onClicked: DialogPresenter.open(photoChooser)
                }
                ImportTile {
                    id: scan
                    objectName: "scanSource"
                    label: Theme.localized("flow.common.importSource.scan", "Scan")
                    symbol: "doc.viewfinder"
                    prominent: true
                    onClicked: step.picker.startScan()
                }
            }
            Text {
                objectName: "emptyNote"
                visible: step.picker && step.picker.isEmpty
                width: parent.width
                topPadding: 30
                bottomPadding: 30
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Theme.localized("Nothing saved yet. Bring a PDF in above, or scan something first.",
                                      "Nothing saved yet. Bring a PDF in above, or scan something first.")
                color: Theme.inkTertiary
                font.pixelSize: 13 * Theme.textScale.footnote
            }

            // The vault: its count while locked, its rows once unlocked.
            SectionHeading {
                visible: step.picker && step.picker.showsVault
                x: 20
                topPadding: 20
                bottomPadding: 8
                label: Theme.localized("flow.common.section.locked", "Locked")
            }
            Controls.AbstractButton {
                objectName: "vaultCard"
                visible: step.picker && step.picker.showsVault && !step.picker.isUnlocked
                x: 20
                width: parent.width - 40
                implicitHeight: vaultRow.implicitHeight + 32
                onClicked: step.picker.unlock()
                contentItem: Item {
                    Row {
                        id: vaultRow
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 32
                        spacing: 12
                        Rectangle {
                            width: 32
                            height: 32
                            radius: 10
                            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.13)
                            SymbolIcon { anchors.centerIn: parent; name: "lock.fill"; size: 15; color: Theme.accent }
                        }
                        Column {
                            spacing: 3
                            width: parent.width - 32 - 24 - method.implicitWidth
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                text: Theme.localized("Show protected documents", "Show protected documents")
                                color: Theme.ink
                                font.pixelSize: 15 * Theme.textScale.body
                            }
                            Text {
                                text: step.picker ? step.picker.protectedCountText : ""
                                color: Theme.inkTertiary
                                font.pixelSize: 12 * Theme.textScale.caption1
                            }
                        }
                        Text {
                            id: method
                            anchors.verticalCenter: parent.verticalCenter
                            text: step.picker ? step.picker.unlockMethod : ""
                            color: Theme.accent
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                        }
                    }
                }
                background: Rectangle { radius: 20; color: Theme.card }
            }
            Rectangle {
                objectName: "vaultList"
                visible: step.picker && step.picker.showsVault && step.picker.isUnlocked
                x: 20
                width: parent.width - 40
                height: visible ? vaultRows.implicitHeight : 0
                radius: 20
                color: Theme.card
                Column {
                    id: vaultRows
                    width: parent.width
                    Repeater {
                        model: step.picker ? step.picker.protectedDocuments : []
                        Column {
                            id: vaultEntry
                            required property var document
                            required property int index
                            width: vaultRows.width
                            DocumentRowView {
                                width: parent.width
                                document: vaultEntry.document
                                trailingSymbol: "lock.fill"
                                onTapped: step.picker.chooseProtected(vaultEntry.index)
                            }
                            Rectangle {
                                visible: vaultEntry.index < step.picker.protectedDocuments.count - 1
                                x: 78
                                width: parent.width - 78
                                height: 1
                                color: Theme.hairline
                            }
                        }
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: step.picker !== null && step.picker.showsAllFiles
        sourceComponent: AllDocumentsSheetView {
            model: step.picker.allDocuments
            onClosed: step.picker.showsAllFiles = false
        }
    }

    // Building one PDF of the picked photos.
    Rectangle {
        anchors.fill: parent
        visible: step.picker !== null && step.picker.isBuilding
        color: Qt.rgba(0, 0, 0, 0.4)
        Rectangle {
            anchors.centerIn: parent
            width: building.implicitWidth + 44
            height: building.implicitHeight + 44
            radius: 20
            color: Theme.panel
            Column {
                id: building
                anchors.centerIn: parent
                spacing: 8
                Controls.BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: true }
                Text {
                    text: Theme.localized("Building a PDF\u2026", "Building a PDF\u2026")
                    color: Theme.ink
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
            }
        }
    }

    FileDialog {
        id: photoChooser
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Images (*.jpg *.jpeg *.png *.heic *.tif *.tiff *.webp *.gif *.bmp *.JPG *.JPEG *.PNG)"]
        onAccepted: step.picker.importPhotoUrls(selectedFiles.map(f => f.toString()))
    }

    FlowAlert {
        shown: step.picker !== null && step.picker.hasError
        message: step.picker ? step.picker.errorMessage : ""
        onCleared: if (step.picker) step.picker.clearError()
    }
}
