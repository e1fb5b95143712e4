import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Where the document editor opens over a phone job's document until the
// editor screen takes this place: the document's name, the tool it opens
// with, and Close.
Rectangle {
    id: cover

    // Set by the cover's loader once this exists.
    property QtObject screen
    property QtObject model: screen ? screen.makeEditorModel() : null

    signal closed()

    color: Theme.canvas

    Controls.AbstractButton {
        objectName: "editorCloseButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.topMargin: 14
        implicitWidth: closeText.implicitWidth + 8
        implicitHeight: 32
        Accessible.name: closeText.text
        onClicked: cover.closed()
        contentItem: Text {
            id: closeText
            text: Theme.localized("Close", "Close")
            color: Theme.accent
            font.pixelSize: 17
            verticalAlignment: Text.AlignVCenter
        }
    }
    Column {
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: cover.screen ? cover.screen.editorDocumentName : ""
            font.pixelSize: 22
            font.weight: Font.Bold
            color: Theme.text
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: cover.screen ? cover.screen.editorTool : ""
            font.pixelSize: 13
            color: Theme.textSecondary
        }
    }
}
