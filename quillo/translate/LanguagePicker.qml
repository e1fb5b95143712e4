import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The languages of translation, searched by name or code, the choice
// checked; the automatic row first where it is offered. It only reports a
// tap: the screen closes it and applies the choice.
Rectangle {
    id: picker

    property QtObject translation: null
    property bool pickingSource: false
    property string query: ""

    signal chosen(bool automatic, string code)
    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (translation) translation.loadLanguages()

    Item {
        id: bar
        width: parent.width
        height: 48
        Text {
            anchors.centerIn: parent
            text: picker.pickingSource ? Theme.localized("translate.translateFrom", "Translate from")
                                       : Theme.localized("translate.translateTo", "Translate to")
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }
    SearchField {
        id: search
        objectName: "search"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        prompt: Theme.localized("Search languages", "Search languages")
        text: picker.query
        onTextChanged: picker.query = text
    }
    ListView {
        id: list
        objectName: "languages"
        anchors.top: search.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        model: picker.translation ? picker.translation.pickerRows(picker.pickingSource, picker.query) : []
        delegate: Controls.AbstractButton {
            id: row
            required property var modelData
            width: list.width
            implicitHeight: modelData.subtitle !== "" ? 58 : 48
            onClicked: picker.chosen(row.modelData.automatic, row.modelData.code)
            contentItem: Item {
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.right: check.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        color: Theme.text
                        font.pixelSize: 15 * Theme.textScale.body
                    }
                    Text {
                        width: parent.width
                        visible: row.modelData.subtitle !== ""
                        text: row.modelData.subtitle
                        textFormat: Text.PlainText
                        color: Theme.textSecondary
                        font.pixelSize: 12 * Theme.textScale.caption1
                    }
                }
                SymbolIcon {
                    id: check
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.isChosen
                    name: "checkmark"
                    size: 13
                    font.bold: true
                    color: Theme.accent
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                x: 20
                width: parent.width - 20
                height: 1
                color: Theme.hairline
            }
        }
    }
    // Until the catalogue has its languages.
    Controls.BusyIndicator {
        anchors.centerIn: list
        visible: picker.translation !== null && list.count <= (picker.pickingSource ? 1 : 0) && picker.query === ""
        running: visible
        palette.dark: Theme.accent
    }
}
