import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Storage
import Quillo.MoreSheet

// The sheet of further actions on one document, over its parent: a header
// with the document, its actions as tiles in the four groups, and the delete
// row when the actions hold delete. It opens at the medium height; dragging
// the top up gives the large height, dragging it down goes back to medium
// and from medium dismisses. It performs nothing itself: a tap reports the
// action through `selected`, then `dismissed` follows; the close button, a
// tap beside the sheet and a drag away only dismiss.
Item {
    id: sheet

    // The document the actions apply to: relativePath, name, pageCount.
    property var document: ({})
    // The raw values of the actions to offer, in the presenter's order.
    property var actions: []
    // The large height; the medium one when false.
    property bool expanded: false
    readonly property alias model: sheetModel
    readonly property real mediumHeight: Math.round(height * 0.52)
    readonly property real largeHeight: height - 12

    signal selected(string action)
    signal dismissed()

    objectName: "documentMoreSheet"
    anchors.fill: parent

    DocumentMoreSheetModel {
        id: sheetModel
        actions: sheet.actions
        pageCount: sheet.document.pageCount !== undefined ? sheet.document.pageCount : 0
        onSelected: action => sheet.selected(action)
        onDismissRequested: sheet.dismissed()
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.25)
        TapHandler { onTapped: sheet.dismissed() }
    }

    Rectangle {
        id: panel

        // How far the drag has moved the sheet down (negative: up).
        property real dragOffset: 0

        objectName: "moreSheetPanel"
        width: parent.width
        height: sheet.expanded ? sheet.largeHeight : sheet.mediumHeight
        y: sheet.height - height + Math.max(dragOffset, -(sheet.largeHeight - height))
        radius: 28
        color: Theme.background
        Behavior on height { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

        // The rounded corners are the top two only.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: panel.radius
            color: panel.color
        }
        // Keeps taps on the sheet from reaching the dimmed area behind it.
        TapHandler { }

        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            onActiveChanged: {
                if (active)
                    return
                const moved = panel.dragOffset
                panel.dragOffset = 0
                if (moved < -60)
                    sheet.expanded = true
                else if (moved > 60 && sheet.expanded)
                    sheet.expanded = false
                else if (moved > 60)
                    sheet.dismissed()
            }
            onTranslationChanged: if (active) panel.dragOffset = translation.y
        }

        // The drag indicator.
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 6
            width: 36
            height: 5
            radius: 2.5
            color: Theme.textFaint
        }

        Row {
            id: header
            x: 20
            y: 14
            width: parent.width - 40
            height: 44 + 16
            spacing: 12

            DocumentThumbnail {
                anchors.top: parent.top
                width: 34
                height: 44
                relativePath: sheet.document.relativePath || ""
                size: "list"
                cornerRadius: 6
            }
            Column {
                anchors.top: parent.top
                anchors.topMargin: (44 - height) / 2
                width: header.width - 34 - 30 - 2 * header.spacing
                spacing: 1
                Text {
                    objectName: "moreSheetName"
                    width: parent.width
                    text: sheet.document.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    color: Theme.ink
                    font.pixelSize: Theme.scaled(15, "body")
                    font.weight: Font.DemiBold
                }
                Text {
                    objectName: "moreSheetPageCount"
                    width: parent.width
                    text: sheetModel.pageCountText
                    color: Theme.secondaryInk
                    font.pixelSize: Theme.scaled(12, "caption1")
                }
            }
            Controls.AbstractButton {
                objectName: "moreSheetClose"
                anchors.top: parent.top
                anchors.topMargin: 7
                implicitWidth: 30
                implicitHeight: 30
                Accessible.name: Theme.localized("Close", "Close")
                onClicked: sheetModel.close()
                background: Rectangle { radius: 15; color: Theme.chip }
                contentItem: SymbolIcon {
                    name: "xmark"
                    size: 12
                    font.weight: Font.Bold
                    color: Theme.secondaryInk
                }
            }
        }

        Flickable {
            id: scroller
            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: body.height + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Controls.ScrollBar.vertical: Controls.ScrollBar { }

            Column {
                id: body
                x: 20
                width: scroller.width - 40
                spacing: 20

                Repeater {
                    model: sheetModel.sections
                    delegate: Column {
                        id: section
                        required property var modelData
                        objectName: "section-" + modelData.group
                        width: body.width
                        spacing: 10
                        SectionLabel { label: section.modelData.title }
                        Grid {
                            columns: 3
                            spacing: 10
                            Repeater {
                                model: section.modelData.actions
                                delegate: Controls.AbstractButton {
                                    id: tile
                                    required property var modelData
                                    readonly property color hue: Theme.hues[modelData.hue]
                                    objectName: "tile-" + modelData.action
                                    width: (section.width - 20) / 3
                                    height: 92
                                    Accessible.name: modelData.title
                                    onClicked: sheetModel.select(modelData.action)
                                    background: Rectangle { radius: 20; color: Theme.surface }
                                    contentItem: Item {
                                        Column {
                                            anchors.centerIn: parent
                                            width: parent.width - 12
                                            spacing: 8
                                            Rectangle {
                                                anchors.horizontalCenter: parent.horizontalCenter
                                                width: 40
                                                height: 40
                                                radius: 12
                                                color: Qt.rgba(tile.hue.r, tile.hue.g, tile.hue.b, 0.14)
                                                SymbolIcon {
                                                    anchors.centerIn: parent
                                                    name: tile.modelData.symbol
                                                    size: 19
                                                    font.weight: Font.Medium
                                                    color: tile.hue
                                                }
                                            }
                                            Text {
                                                width: parent.width
                                                text: tile.modelData.title
                                                horizontalAlignment: Text.AlignHCenter
                                                wrapMode: Text.Wrap
                                                maximumLineCount: 2
                                                elide: Text.ElideRight
                                                color: Theme.secondaryInk
                                                font.pixelSize: 12
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Controls.AbstractButton {
                    objectName: "deleteRow"
                    visible: sheetModel.showsDeleteRow
                    width: body.width
                    height: visible ? 58 + 4 : 0
                    topPadding: 4
                    Accessible.name: deleteText.text
                    onClicked: sheetModel.selectDeleteRow()
                    background: Rectangle {
                        y: 4
                        width: parent.width
                        height: 58
                        radius: 20
                        color: Theme.surface
                    }
                    contentItem: Row {
                        leftPadding: 12
                        rightPadding: 12
                        spacing: 12
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 34
                            height: 34
                            radius: 8
                            color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.12)
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: "trash"
                                size: 15
                                font.weight: Font.DemiBold
                                color: Theme.danger
                            }
                        }
                        Text {
                            id: deleteText
                            anchors.verticalCenter: parent.verticalCenter
                            text: Theme.localized("Delete this document", "Delete this document")
                            color: Theme.danger
                            font.pixelSize: Theme.scaled(15, "body")
                        }
                    }
                }
            }
        }
    }
}
