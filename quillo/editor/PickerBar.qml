import QtQuick
import QtQuick.Layouts
import Quillo.Design

// A bottom bar for choosing one of a short row of options: the title, an
// optional accessory and the close button above a sideways-scrolling row of
// choices (PickerChoice).
Rectangle {
    id: bar

    property string title
    property Component accessory: null
    default property alias choices: row.data
    signal cancel()

    color: Theme.bar
    implicitHeight: column.implicitHeight + 16
    implicitWidth: 393

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: Theme.hairline
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.bottomMargin: 6
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 12

            Text {
                text: bar.title
                color: Theme.ink
                font.pixelSize: Theme.scaled(15, "body")
                font.weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Loader {
                sourceComponent: bar.accessory
                active: bar.accessory !== null
            }
            Rectangle {
                objectName: "closeButton"
                width: 30
                height: 30
                radius: 15
                color: Theme.controlFill
                Accessible.role: Accessible.Button
                Accessible.name: Theme.localized("Close", "Close")
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 13
                    font.bold: true
                    color: Theme.inkSecondary
                }
                TapHandler { onTapped: bar.cancel() }
            }
        }

        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: 58
            contentWidth: row.implicitWidth + 40
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: row
                x: 20
                height: 58
                spacing: 18
            }
        }
    }
}
