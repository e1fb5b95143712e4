import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Editor
import Quillo.EditorScreen

// Every page as a thumbnail of the library file as last saved, the current
// page outlined, with its number and a mark on pages with placed items. A
// tap makes the page the visible one and closes the grid.
GridView {
    id: grid

    required property DocumentEditorScreen screen
    readonly property EditorModel editor: screen.model
    readonly property int columns: Math.max(1, Math.floor((width - 40 + 12) / (96 + 12)))

    leftMargin: 20
    rightMargin: 20
    topMargin: 20
    bottomMargin: 20
    cellWidth: (width - 40) / columns
    cellHeight: 132 + 6 + 16 + 12
    model: editor.pageCount
    clip: true
    Controls.ScrollBar.vertical: Controls.ScrollBar {}

    delegate: Controls.AbstractButton {
        id: cell
        required property int index
        objectName: "gridCell-" + index
        width: grid.cellWidth
        height: grid.cellHeight
        onClicked: grid.screen.choosePageInGrid(index)
        contentItem: Column {
            spacing: 6
            Item {
                width: cell.width - 12
                x: 6
                height: 132
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: Theme.raisedCard
                }
                Image {
                    id: thumbnail
                    objectName: "thumbnail"
                    anchors.fill: parent
                    anchors.margins: 1
                    asynchronous: true
                    cache: false
                    fillMode: Image.PreserveAspectFit
                    source: "image://quillogrid/" + grid.editor.pageGrid.key + "/" + cell.index + "/" + grid.editor.pageGrid.revision
                }
                Controls.BusyIndicator {
                    anchors.centerIn: parent
                    running: thumbnail.status !== Image.Ready
                    visible: running
                    palette.dark: Theme.inkTertiary
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 6
                    color: "transparent"
                    border.width: cell.index === grid.editor.visiblePage ? 2 : 1
                    border.color: cell.index === grid.editor.visiblePage ? Theme.accent : Theme.faintFill
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Text {
                    text: String(cell.index + 1)
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.inkTertiary
                }
                SymbolIcon {
                    objectName: "itemsBadge"
                    visible: grid.editor.itemCount >= 0 && grid.editor.pageHasItems(cell.index)
                    anchors.verticalCenter: parent.verticalCenter
                    name: "square.stack.3d.up.fill"
                    size: 9
                    color: Theme.accent
                }
            }
        }
    }
}
