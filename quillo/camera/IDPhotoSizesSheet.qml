import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design

// Every standard ID photo size, one family at a time or searched across all
// of them; a tap reports the size, Cancel closes.
Rectangle {
    id: sheet

    required property QtObject sizes

    color: Theme.canvas

    ColumnLayout {
        anchors.fill: parent
        spacing: 14

        Item {
            Layout.fillWidth: true
            implicitHeight: 48
            Text {
                objectName: "cancelButton"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.localized("Cancel", "Cancel")
                font.pixelSize: 17 * Theme.textScale.body
                color: Theme.accent
                Accessible.role: Accessible.Button
                Accessible.name: text
                TapHandler { onTapped: sheet.sizes.cancel() }
            }
            Text {
                anchors.centerIn: parent
                text: Theme.localized("All sizes", "All sizes")
                font.pixelSize: 17 * Theme.textScale.headline
                font.weight: Font.DemiBold
                color: Theme.text
            }
        }

        SearchField {
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            prompt: Theme.localized("idPhotoSizes.searchPrompt", "Search sizes")
            text: sheet.sizes.query
            onTextChanged: if (text !== sheet.sizes.query) sheet.sizes.query = text
        }

        // The family segments, hidden while searching.
        Rectangle {
            objectName: "familyPicker"
            visible: !sheet.sizes.isSearching
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            implicitHeight: 34
            radius: 9
            color: Theme.controlFill
            Row {
                anchors.fill: parent
                anchors.margins: 2
                Repeater {
                    model: sheet.sizes.families
                    delegate: Rectangle {
                        id: segment
                        required property var modelData
                        readonly property bool selected: modelData.family === sheet.sizes.family
                        width: parent.width / 3
                        height: parent.height
                        radius: 7
                        color: selected ? Theme.card : "transparent"
                        Text {
                            anchors.centerIn: parent
                            text: segment.modelData.title
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: segment.selected ? Font.DemiBold : Font.Normal
                            color: Theme.text
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        Accessible.selected: selected
                        TapHandler { onTapped: sheet.sizes.family = segment.modelData.family }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "noMatch"
            visible: sheet.sizes.rows.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            Item { Layout.fillHeight: true }
            SymbolIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "magnifyingglass"
                size: 30
                color: Theme.textFaint
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: sheet.sizes.emptyText
                font.pixelSize: 13 * Theme.textScale.footnote
                color: Theme.textTertiary
            }
            Item { Layout.fillHeight: true }
        }

        ListView {
            id: list
            objectName: "sizeList"
            visible: sheet.sizes.rows.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 24
            clip: true
            model: sheet.sizes.rows
            // The rows lie on one rounded card as tall as they are.
            Rectangle {
                parent: list.contentItem
                z: -1
                width: list.width
                height: list.contentHeight
                radius: 20
                color: Theme.card
            }
            delegate: T.AbstractButton {
                id: row
                required property var modelData
                required property int index
                width: ListView.view.width
                implicitHeight: content.implicitHeight + 22
                Accessible.name: modelData.accessibleName
                Accessible.selected: modelData.selected
                contentItem: RowLayout {
                    id: content
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 12
                    Rectangle {
                        implicitWidth: row.modelData.tileWidth
                        implicitHeight: 34
                        radius: 3
                        color: Theme.tile
                        border.width: 1
                        border.color: row.modelData.selected ? Theme.accent : Theme.divider
                    }
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: row.modelData.displayName
                            font.pixelSize: 15 * Theme.textScale.body
                            font.weight: Font.DemiBold
                            color: row.modelData.selected ? Theme.accent : Theme.text
                        }
                        Text {
                            text: row.modelData.detail
                            font.pixelSize: 12 * Theme.textScale.caption1
                            color: Theme.textTertiary
                        }
                    }
                    SymbolIcon {
                        visible: row.modelData.selected
                        name: "checkmark"
                        size: 13
                        color: Theme.accent
                    }
                }
                Rectangle {
                    visible: row.index < list.count - 1
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    height: 1
                    color: Theme.hairline
                }
                onClicked: sheet.sizes.pick(modelData.name)
            }
        }
    }
}
