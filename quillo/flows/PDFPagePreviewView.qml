import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Flows

// A file's first pages: one at a time in a pager, or all in a grid, with
// the page counter and the button between the two.
Item {
    id: view

    property QtObject preview: null

    Item {
        id: header
        width: parent.width
        height: 36
        Rectangle {
            objectName: "pageCounter"
            visible: view.preview !== null && view.preview.count > 0
            anchors.verticalCenter: parent.verticalCenter
            width: counter.implicitWidth + 20
            height: 24
            radius: 12
            color: Theme.surface
            Text {
                id: counter
                anchors.centerIn: parent
                text: view.preview ? view.preview.counterText : ""
                color: Theme.textSecondary
                font.pixelSize: 12 * Theme.textScale.caption1
            }
        }
        Controls.AbstractButton {
            objectName: "layoutButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            Accessible.name: view.preview ? view.preview.layoutLabel : ""
            onClicked: view.preview.toggleLayout()
            contentItem: SymbolIcon {
                name: view.preview ? view.preview.layoutSymbol : "square.grid.2x2"
                size: 17
                color: Theme.textSecondary
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Item {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Controls.BusyIndicator {
            anchors.centerIn: parent
            running: view.preview === null || view.preview.isLoading
            visible: running
        }

        GridView {
            id: grid
            objectName: "previewGrid"
            anchors.fill: parent
            visible: view.preview !== null && !view.preview.isLoading && view.preview.usesGrid
            clip: true
            // As many columns of at least 90 points as fit, 10 apart.
            readonly property int columns: Math.max(1, Math.floor((width + 10) / 100))
            cellWidth: width / columns
            cellHeight: cellWidth * 1.3 + 10
            model: visible ? view.preview.count : 0
            Controls.ScrollBar.vertical: Controls.ScrollBar { }
            delegate: Controls.AbstractButton {
                required property int index
                objectName: "cell-" + (index + 1)
                width: grid.cellWidth
                height: grid.cellHeight
                onClicked: view.preview.showPage(index)
                contentItem: Image {
                    anchors.fill: parent
                    anchors.rightMargin: 10
                    anchors.bottomMargin: 10
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: PagePreviewImages.source(view.preview.key, parent.index)
                    sourceSize.width: 300
                }
            }
        }

        Controls.SwipeView {
            id: pager
            objectName: "previewPager"
            anchors.fill: parent
            visible: view.preview !== null && !view.preview.isLoading && !view.preview.usesGrid
            clip: true
            currentIndex: view.preview ? view.preview.index : 0
            onCurrentIndexChanged: if (view.preview && view.preview.index !== currentIndex)
                view.preview.index = currentIndex
            Repeater {
                model: view.preview && !view.preview.isLoading ? view.preview.count : 0
                Item {
                    required property int index
                    Image {
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        source: PagePreviewImages.source(view.preview.key, parent.index)
                    }
                }
            }
        }
    }
}
