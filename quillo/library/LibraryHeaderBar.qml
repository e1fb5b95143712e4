import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design

// Above the documents: the scope-and-sort menu with the count, the short sort
// label, the list/grid toggle and the new-folder button.
RowLayout {
    id: bar

    required property QtObject model

    spacing: 14

    Controls.AbstractButton {
        objectName: "sortMenuButton"
        Accessible.name: scope.text + " " + count.text
        onClicked: sortMenu.open()
        contentItem: Row {
            spacing: 5
            Text {
                id: scope
                anchors.verticalCenter: parent.verticalCenter
                text: bar.model.scopeTitle
                textFormat: Text.PlainText
                font.pixelSize: Theme.scaled(13, "footnote")
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Text {
                id: count
                anchors.verticalCenter: parent.verticalCenter
                text: bar.model.countText
                font.pixelSize: Theme.scaled(12, "caption1")
                color: Theme.textTertiary
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.down"
                size: 10
                font.weight: Font.Bold
                color: Theme.textTertiary
            }
        }
        Controls.Menu {
            id: sortMenu
            title: Theme.localized("Sort", "Sort")
            Repeater {
                model: bar.model.sortOptions
                delegate: Controls.MenuItem {
                    required property var modelData
                    text: Theme.controlText(modelData.title)
                    checkable: true
                    checked: bar.model.sort === modelData.raw
                    onTriggered: bar.model.sort = modelData.raw
                }
            }
        }
    }
    Item { Layout.fillWidth: true }
    Text {
        text: bar.model.sortShortTitle
        font.pixelSize: Theme.scaled(12, "caption1")
        color: Theme.textSecondary
    }
    Controls.AbstractButton {
        objectName: "layoutToggle"
        implicitWidth: 24
        implicitHeight: 24
        Accessible.name: bar.model.usesGrid ? Theme.localized("Show as list", "Show as list")
                                            : Theme.localized("Show as grid", "Show as grid")
        onClicked: bar.model.toggleGrid()
        contentItem: SymbolIcon {
            name: bar.model.usesGrid ? "list.bullet" : "square.grid.2x2"
            size: 15
            color: Theme.textSecondary
        }
    }
    Controls.AbstractButton {
        objectName: "newFolderButton"
        implicitWidth: 24
        implicitHeight: 24
        Accessible.name: Theme.localized("New folder", "New folder")
        onClicked: bar.model.newFolder.request()
        contentItem: SymbolIcon {
            name: "folder.badge.plus"
            size: 15
            color: Theme.textSecondary
        }
    }
}
