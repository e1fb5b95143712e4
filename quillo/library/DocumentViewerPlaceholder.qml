import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Where the document viewer will open a document: its name, the page it
// would open at, and the way back.
Rectangle {
    id: viewer

    property var document: ({})
    property int openingPage: -1

    signal closed()

    objectName: "documentViewer"
    color: Theme.canvas

    Controls.AbstractButton {
        objectName: "backButton"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 12
        anchors.topMargin: 12
        implicitWidth: 44
        implicitHeight: 44
        Accessible.name: Theme.localized("Back", "Back")
        onClicked: viewer.closed()
        contentItem: SymbolIcon {
            name: "chevron.left"
            size: 20
            color: Theme.accent
            mirrorsInRightToLeft: true
        }
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 60
        spacing: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "doc.text"
            size: 40
            color: Theme.textFaint
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: viewer.document.name !== undefined ? viewer.document.name : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Theme.textSecondary
        }
    }
}
