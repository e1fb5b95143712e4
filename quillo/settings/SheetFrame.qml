import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A sheet over the page: its own bar with the title and one text button,
// and a scrolling column on the page background.
Rectangle {
    id: frame

    property string title
    property string buttonText: Theme.localized("Done", "Done")
    property bool buttonLeading: false
    default property alias content: column.data
    property alias spacing: column.spacing
    property real padding: 20

    signal buttonClicked()

    color: Theme.background

    Item {
        id: bar
        width: parent.width
        height: 48
        Text {
            anchors.centerIn: parent
            text: frame.title
            color: Theme.text
            font.pixelSize: Theme.scaled(17, "headline")
            font.weight: Font.DemiBold
        }
        Controls.AbstractButton {
            objectName: "sheetButton"
            anchors.left: frame.buttonLeading ? parent.left : undefined
            anchors.right: frame.buttonLeading ? undefined : parent.right
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: label.implicitWidth
            implicitHeight: 36
            Accessible.name: label.text
            onClicked: frame.buttonClicked()
            contentItem: Text {
                id: label
                text: frame.buttonText
                color: Theme.accent
                font.pixelSize: Theme.scaled(17, "body")
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.implicitHeight + 2 * frame.padding
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Controls.ScrollBar.vertical: Controls.ScrollBar { }
        Column {
            id: column
            x: frame.padding
            y: frame.padding
            width: parent.width - 2 * frame.padding
            spacing: 16
        }
    }
}
