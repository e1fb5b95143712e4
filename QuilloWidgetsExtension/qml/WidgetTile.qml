import QtQuick

// One widget at its family's fixed size: the container background (the
// palette's, or clear), the platform's content margins and the widget's
// content for the family.
Item {
    id: tile

    required property var board
    required property var widget  // kind, family, title, width, height, paletteBackground

    readonly property bool accessory: widget.family.startsWith("accessory")

    objectName: "widget-" + widget.kind + "-" + widget.family
    LayoutMirroring.enabled: board.rightToLeft
    LayoutMirroring.childrenInherit: true
    width: widget.width
    height: widget.height

    Rectangle {
        anchors.fill: parent
        radius: tile.accessory ? 0 : 22
        color: tile.widget.paletteBackground ? tile.board.palette.background : "transparent"
    }
    // The widget's own link: every tap that no link inside it takes.
    MouseArea {
        objectName: "widgetLink"
        anchors.fill: parent
        enabled: content.item && content.item.widgetLink !== ""
        onClicked: tile.board.open(content.item.widgetLink)
    }
    Loader {
        id: content
        anchors.fill: parent
        anchors.margins: tile.accessory ? 0 : 16
        sourceComponent: {
            switch (tile.widget.kind) {
            case "scan": return scan;
            case "quickActions": return quickActions;
            case "recents": return recents;
            default: return recentCount;
            }
        }
    }
    Component { id: scan; ScanWidgetView { board: tile.board } }
    Component { id: quickActions; QuickActionsView { board: tile.board; family: tile.widget.family } }
    Component { id: recents; RecentDocumentsView { board: tile.board; family: tile.widget.family } }
    Component { id: recentCount; RecentCountView { board: tile.board; family: tile.widget.family } }
}
