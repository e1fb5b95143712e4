import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Where the document editor opens until the app gives the viewer one: the
// document's name and the way back.
Rectangle {
    id: editor

    property var document: ({})

    signal closed()
    // The editor's new record of the document (none here: nothing changes).
    signal documentReplaced(var document)

    objectName: "editorPlaceholder"
    color: Theme.background

    Controls.AbstractButton {
        objectName: "editorBack"
        x: 12
        y: 6
        implicitWidth: 34
        implicitHeight: 34
        Accessible.name: Theme.localized("Back", "Back")
        onClicked: editor.closed()
        contentItem: SymbolIcon {
            name: "chevron.left"
            size: 17
            font.weight: Font.DemiBold
            color: Theme.secondaryInk
            mirrorsInRightToLeft: true
        }
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 60
        spacing: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "square.and.pencil"
            size: 40
            color: Theme.textFaint
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: editor.document.name !== undefined ? editor.document.name : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.secondaryInk
        }
    }
}
