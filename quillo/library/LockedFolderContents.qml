import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Viewer

// The documents of one locked folder in a card; long-press moves one out to
// the library root.
Rectangle {
    id: screen

    required property QtObject model
    required property QtObject environment

    signal back()

    objectName: "lockedFolderContents"
    color: Theme.canvas
    Component.onCompleted: model.appear()

    // The app lock came back: the folder's documents are gone from the model,
    // and the screen closes with them.
    Connections {
        target: screen.model
        function onLockEngaged() { screen.back() }
    }

    Loader {
        id: viewer
        z: 1
        anchors.fill: parent
        active: screen.model.editing.relativePath !== undefined
        sourceComponent: DocumentViewerScreen {
            model: screen.environment.makeDocumentViewer(screen.model.editing, -1)
            editorScreen: screen.environment.editorScreen
            onClosed: screen.model.closeViewer()
        }
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        Controls.AbstractButton {
            objectName: "backButton"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            implicitHeight: 36
            Accessible.name: Theme.localized("Back", "Back")
            onClicked: screen.back()
            contentItem: SymbolIcon {
                name: "chevron.left"
                size: 20
                color: Theme.accent
                mirrorsInRightToLeft: true
            }
        }
        Text {
            anchors.centerIn: parent
            text: screen.model.title
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }

    Flickable {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        contentHeight: card.height + 16
        clip: true
        Rectangle {
            id: card
            x: 20
            y: 8
            width: parent.width - 40
            height: rows.implicitHeight
            radius: 20
            color: Theme.surface
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: screen.model.documents
                    delegate: Column {
                        id: entry
                        required property var document
                        required property int index
                        width: rows.width
                        StoredDocumentRow {
                            x: 16
                            width: entry.width - 32
                            document: entry.document
                            onTapped: screen.model.openDocument(entry.document.relativePath)
                            onPressAndHold: screen.model.moveOutDocument(entry.document.relativePath)
                        }
                        Rectangle {
                            visible: entry.index < screen.model.documents.count - 1
                            x: 78
                            width: entry.width - 78
                            height: 1
                            color: Theme.rule
                        }
                    }
                }
            }
        }
    }
}
