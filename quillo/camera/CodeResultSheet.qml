import QtQuick
import QtQuick.Layouts
import Quillo.Design

// One decoded code: its kind, symbology and text, the action that fits,
// Copy, "Scan another" and Done.
Rectangle {
    id: sheet

    required property QtObject code
    signal closed()

    color: Theme.canvas
    Connections {
        target: sheet.code
        function onClosed() { sheet.closed() }
    }

    RowLayout {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        Item { Layout.fillWidth: true }
        Text {
            text: Theme.localized("Scanned", "Scanned")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Item { Layout.fillWidth: true }
        Text {
            text: Theme.localized("Done", "Done")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.accent
            TapHandler { onTapped: sheet.code.finish() }
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        contentHeight: column.implicitHeight
        clip: true
        ColumnLayout {
            id: column
            width: parent.width
            spacing: 18

            RowLayout {
                spacing: 12
                Rectangle {
                    implicitWidth: 44; implicitHeight: 44
                    radius: 10
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                    SymbolIcon { anchors.centerIn: parent; name: sheet.code.kindSymbol; size: 20; color: Theme.accent }
                }
                Column {
                    Text { text: sheet.code.kindTitle; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.text }
                    Text { text: sheet.code.symbology; font.pixelSize: 12; color: Theme.textTertiary }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: payload.implicitHeight + 28
                radius: 14
                color: Theme.raised
                TextEdit {
                    id: payload
                    anchors.fill: parent
                    anchors.margins: 14
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    text: sheet.code.payload
                    font.pixelSize: 15
                    color: Theme.text
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                visible: sheet.code.kind === "wifi"
                Text { Layout.fillWidth: true; text: sheet.code.networkLine; font.pixelSize: 15; color: Theme.text; elide: Text.ElideRight }
                Text { Layout.fillWidth: true; text: sheet.code.wifiNote; wrapMode: Text.Wrap; font.pixelSize: 12; color: Theme.textTertiary }
            }
            PrimaryButton {
                objectName: "actionButton"
                visible: sheet.code.actionTitle !== ""
                title: sheet.code.actionTitle
                systemImage: sheet.code.actionSymbol
                onClicked: sheet.code.performAction()
            }
            SecondaryButton {
                objectName: "copyButton"
                title: sheet.code.copyTitle
                systemImage: sheet.code.copySymbol
                onClicked: sheet.code.copyPayload()
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: Theme.localized("Scan another", "Scan another")
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.textSecondary
                TapHandler { onTapped: sheet.code.finish() }
            }
        }
    }
}
