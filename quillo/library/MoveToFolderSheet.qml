import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Where Move puts the selected documents: the root, then every folder
// outside locked folders; the folder they already lie in is disabled.
Rectangle {
    id: sheet

    required property QtObject model

    signal picked(string relativePath)
    signal dismissed()

    objectName: "moveToFolderSheet"
    color: Theme.canvas
    Component.onCompleted: model.appear()

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        Controls.AbstractButton {
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: cancelText.text
            onClicked: sheet.dismissed()
            contentItem: Text {
                id: cancelText
                text: Theme.localized("Cancel", "Cancel")
                font.pixelSize: 17
                color: Theme.accent
            }
        }
        Text {
            anchors.centerIn: parent
            text: Theme.localized("Move to", "Move to")
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }

    ListView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 16
        clip: true
        spacing: 1
        model: [{ relativePath: "", displayName: Theme.localized("Files (root)", "Files (root)"),
                  enabled: sheet.model.rootEnabled, symbol: "house" }]
               .concat(sheet.model.options.map(folder => Object.assign({ symbol: "folder" }, folder)))
        delegate: Controls.AbstractButton {
            id: option
            required property var modelData
            objectName: "destination-" + modelData.relativePath
            width: ListView.view.width
            implicitHeight: 48
            enabled: modelData.enabled
            Accessible.name: modelData.displayName
            onClicked: {
                sheet.picked(modelData.relativePath)
                sheet.dismissed()
            }
            background: Rectangle { color: Theme.surface }
            contentItem: Row {
                leftPadding: 14
                spacing: 12
                opacity: option.enabled ? 1 : 0.4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: option.modelData.symbol
                    size: 18
                    color: Theme.accent
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: option.modelData.displayName
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.scaled(15, "body")
                    color: Theme.text
                }
            }
        }
    }
}
