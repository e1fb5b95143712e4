import QtQuick
import QtQuick.Layouts
import Quillo.Design

// The latest documents: a heading with a scan button, then up to three rows
// (five in the large family), or an invitation to scan. Taps that no link
// takes open the Files tab.
Item {
    id: view

    required property var board
    required property string family

    readonly property var rows: board.rowsByFamily[family] || []
    readonly property string widgetLink: board.links.files

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: Theme.localized("Recent", "Recent")
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: view.board.palette.inkSecondary
            }
            Item { Layout.fillWidth: true }
            WidgetSymbol {
                name: "doc.viewfinder"
                size: 14
                font.weight: Font.DemiBold
                color: view.board.palette.teal
                MouseArea {
                    objectName: "link-heading-scan"
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: view.board.open(view.board.links.scan)
                }
            }
        }

        Repeater {
            model: view.rows
            Item {
                id: row
                required property var modelData
                required property int index
                Layout.fillWidth: true
                Layout.preferredHeight: 34

                RowLayout {
                    anchors.fill: parent
                    spacing: 10
                    Rectangle {
                        Layout.preferredWidth: 34
                        Layout.preferredHeight: 34
                        radius: 7
                        color: view.board.palette.tealPlate
                        WidgetSymbol {
                            anchors.centerIn: parent
                            name: "doc.text"
                            size: 15
                            font.weight: Font.DemiBold
                            color: view.board.palette.teal
                        }
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 1
                        Text {
                            objectName: "name"
                            width: parent.width
                            text: row.modelData.name
                            // A name is shown as written: never read as markup.
                            textFormat: Text.PlainText
                            // Set, so that it follows the layout's direction
                            // rather than the name's own script.
                            horizontalAlignment: Text.AlignLeft
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: view.board.palette.ink
                        }
                        Text {
                            objectName: "pages"
                            width: parent.width
                            text: row.modelData.pages
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignLeft
                            font.pixelSize: 11
                            color: view.board.palette.inkTertiary
                        }
                    }
                }
                // The whole row is the document's link.
                MouseArea {
                    objectName: "row" + row.index
                    anchors.fill: parent
                    onClicked: view.board.open(row.modelData.link)
                }
            }
        }

        Item {
            objectName: "emptyState"
            visible: view.rows.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 6
                WidgetSymbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "tray"
                    size: 22
                    color: view.board.palette.inkTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: Theme.localized("Nothing yet \u2014 tap to scan", "Nothing yet \u2014 tap to scan")
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: view.board.palette.inkSecondary
                }
            }
            MouseArea {
                objectName: "link-empty-scan"
                anchors.fill: parent
                onClicked: view.board.open(view.board.links.scan)
            }
        }
        // Keeps the rows at the top.
        Item {
            visible: view.rows.length > 0
            Layout.fillHeight: true
        }
    }
}
