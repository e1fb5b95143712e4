import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Cloud

// The Tools tab: the scanner card, then every group of the catalogue as a
// titled grid of tiles. A tap hands the tile's action to the router.
Rectangle {
    id: screen

    required property QtObject model

    // The search button: the window's search cover opens.
    signal openSearch()

    color: Theme.canvas

    // The top bar: the title and the search button.
    Item {
        id: topBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 96

        Text {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 20
            anchors.bottomMargin: 8
            text: Theme.localized("Tools", "Tools")
            font.pixelSize: 34
            font.weight: Font.Bold
            color: Theme.text
        }
        Controls.AbstractButton {
            objectName: "searchButton"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.top: parent.top
            anchors.topMargin: 12
            implicitWidth: 40
            implicitHeight: 40
            Accessible.name: Theme.localized("Search", "Search")
            onClicked: screen.openSearch()
            contentItem: SymbolIcon {
                name: "magnifyingglass"
                size: 22
                color: Theme.accent
            }
        }
    }

    Flickable {
        id: page
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        contentHeight: rows.implicitHeight + 4 + 120
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: rows
            x: 20
            y: 4
            width: page.width - 40
            spacing: 26

            // The remote banner while one is active and its picture loaded.
            readonly property bool showsRemote: screen.model.remoteBanner !== null && screen.model.remoteBanner.showsBanner
            ToolsHeroBanner {
                visible: !rows.showsRemote
                width: rows.width
                onTapped: screen.model.scan()
            }
            Loader {
                objectName: "remoteBanner"
                active: rows.showsRemote
                visible: active
                width: rows.width
                sourceComponent: RemoteBanner { width: rows.width; banner: screen.model.remoteBanner }
            }

            Repeater {
                model: screen.model.groups
                delegate: Column {
                    id: section
                    required property var modelData
                    // Adaptive columns: as many as fit at 78 points or more, each at most 110.
                    readonly property int columns: Math.max(1, Math.floor((rows.width + 10) / (78 + 10)))
                    readonly property real cellWidth: Math.min(110, (rows.width - (columns - 1) * 10) / columns)
                    width: rows.width
                    spacing: 12

                    RuledLabel {
                        width: parent.width
                        title: section.modelData.title
                        count: section.modelData.count
                    }
                    Grid {
                        columns: section.columns
                        columnSpacing: 10
                        rowSpacing: 14
                        Repeater {
                            model: section.modelData.tools
                            delegate: ToolTile {
                                required property var modelData
                                width: section.cellWidth
                                tool: modelData
                                onTapped: screen.model.tap(modelData.key)
                            }
                        }
                    }
                }
            }
        }
    }
}
