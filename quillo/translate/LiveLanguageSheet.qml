import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// "Translate to": the catalogue's languages, searched by name, the target
// checked. Choosing a row or "Done" closes the sheet.
Rectangle {
    id: sheet

    property QtObject model: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (model) { model.resetQuery(); model.start() }

    Item {
        id: bar
        width: parent.width
        height: 48
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Translate to", "Translate to")
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Controls.AbstractButton {
            objectName: "doneButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: doneText.implicitWidth + 8
            implicitHeight: 32
            onClicked: sheet.closed()
            contentItem: Text {
                id: doneText
                text: Theme.localized("Done", "Done")
                color: Theme.accent
                font.pixelSize: 17
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
            }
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
        text: sheet.model ? sheet.model.query : ""
        onTextChanged: if (sheet.model) sheet.model.query = text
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
        model: sheet.model ? sheet.model.languages : []
        delegate: Controls.AbstractButton {
            id: row
            required property var modelData
            width: list.width
            implicitHeight: 48
            // Choosing rebuilds the rows, this one with them: what the
            // handler needs is read before.
            onClicked: {
                const owner = sheet
                const model = sheet.model
                const code = row.modelData.code
                model.chooseTarget(code)
                owner.closed()
            }
            contentItem: Item {
                Text {
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.right: check.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    // Every row starts at the leading edge, whatever its script.
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    color: Theme.ink
                    font.pixelSize: 15 * Theme.textScale.body
                }
                SymbolIcon {
                    id: check
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.modelData.isTarget
                    name: "checkmark"
                    size: 13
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
}
