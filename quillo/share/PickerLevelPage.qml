import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Storage

// One folder of the chooser: its sub-folders with their marks, then a lazy
// grid of its documents; "Nothing here yet." when it holds neither.
Item {
    id: page

    property string folderPath
    required property QtObject level

    signal openFolder(string path)

    objectName: "pickerLevel-" + folderPath
    Component.onCompleted: level.appear()

    GridView {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        // Adaptive columns at least 104 points wide, 12 apart.
        readonly property int columns: Math.max(1, Math.floor((width + 12) / (104 + 12)))
        cellWidth: width / columns
        cellHeight: (cellWidth - 12) / 0.74 + 48
        clip: true
        model: page.level.documents
        header: Column {
            width: grid.width
            topPadding: 20
            bottomPadding: page.level.hasDocuments ? 10 : 20
            spacing: 24

            Text {
                visible: !page.level.hasFolders && !page.level.hasDocuments
                width: parent.width
                text: Theme.localized("Nothing here yet.", "Nothing here yet.")
                font.pixelSize: 13 * Theme.textScale.footnote
                color: Theme.inkTertiary
            }

            Column {
                visible: page.level.hasFolders
                width: parent.width
                spacing: 10
                SectionLabel { label: Theme.localized("networkShare.foldersSectionTitle", "Folders") }
                ShareRowsPanel {
                    id: folderPanel
                    width: parent.width
                    model: page.level.folders
                    delegate: Item {
                        id: folderRow
                        required property int index
                        required property string path
                        required property string name
                        required property string countText
                        required property string markSymbol
                        required property bool markOn
                        required property bool canToggle
                        objectName: "folderRow-" + path
                        width: folderPanel.width
                        implicitHeight: 58
                        Controls.AbstractButton {
                            id: mark
                            objectName: "folderMark"
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 30
                            height: 30
                            enabled: folderRow.canToggle
                            Accessible.name: folderRow.name
                            onClicked: page.level.toggleFolder(folderRow.path)
                            contentItem: SymbolIcon {
                                name: folderRow.markSymbol
                                size: 20
                                color: folderRow.markOn ? Theme.accent : Theme.inkFaint
                            }
                        }
                        Controls.AbstractButton {
                            anchors.left: mark.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            Accessible.name: folderRow.name
                            onClicked: page.openFolder(folderRow.path)
                            contentItem: Item {
                                SymbolIcon {
                                    id: folderIcon
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "folder.fill"
                                    size: 15
                                    color: Theme.accent
                                }
                                Column {
                                    anchors.left: folderIcon.right
                                    anchors.leftMargin: 12
                                    anchors.right: chevron.left
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    Text {
                                        width: parent.width
                                        text: folderRow.name
                                        elide: Text.ElideRight
                                        font.pixelSize: 15 * Theme.textScale.body
                                        color: Theme.ink
                                    }
                                    Text {
                                        text: folderRow.countText
                                        font.pixelSize: 12 * Theme.textScale.caption1
                                        color: Theme.inkTertiary
                                    }
                                }
                                SymbolIcon {
                                    id: chevron
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "chevron.right"
                                    size: 12
                                    font.weight: Font.DemiBold
                                    mirrorsInRightToLeft: true
                                    color: Theme.inkFaint
                                }
                            }
                        }
                        ShareRowSeparator {
                            index: folderRow.index
                            count: folderPanel.count
                            indent: 60
                        }
                    }
                }
            }

            SectionLabel {
                visible: page.level.hasDocuments
                label: Theme.localized("networkShare.documentsSectionTitle", "Documents")
            }
        }

        delegate: Controls.AbstractButton {
            id: tile
            required property string path
            required property string name
            required property string pagesText
            required property bool chosen
            objectName: "documentTile-" + path
            width: grid.cellWidth - 12
            height: grid.cellHeight - 16
            Accessible.name: name
            Accessible.checked: chosen
            onClicked: page.level.toggleDocument(path)
            contentItem: Column {
                spacing: 7
                Item {
                    width: tile.width
                    height: tile.width / 0.74
                    DocumentThumbnail {
                        anchors.fill: parent
                        relativePath: tile.path
                        size: "grid"
                        cornerRadius: 8
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: "transparent"
                        border.width: tile.chosen ? 2.5 : 1
                        border.color: tile.chosen ? Theme.accent : Theme.hairline
                    }
                    Rectangle {
                        visible: tile.chosen
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 6
                        width: 20
                        height: 20
                        radius: 10
                        color: "white"
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "checkmark.circle.fill"
                            size: 20
                            color: Theme.accent
                        }
                    }
                }
                Text {
                    width: tile.width
                    text: tile.name
                    elide: Text.ElideRight
                    font.pixelSize: 12 * Theme.textScale.caption1
                    color: Theme.ink
                }
                Text {
                    text: tile.pagesText
                    font.pixelSize: 10
                    color: Theme.inkTertiary
                }
            }
        }
    }
}
