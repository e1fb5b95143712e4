import QtQuick
import QtQuick.Layouts
import Quillo.Design

// The Cancel / Remove / Apply row of the watermark and page-number bars.
RowLayout {
    id: header

    property bool canRemove: false
    signal remove()
    signal cancel()
    signal apply()

    spacing: 12

    Text {
        objectName: "cancelButton"
        text: Theme.localized("Cancel", "Cancel")
        color: Theme.secondaryText
        font.pixelSize: Theme.scaled(15, "body")
        Accessible.role: Accessible.Button
        Accessible.name: text
        TapHandler { onTapped: header.cancel() }
    }
    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
    Rectangle {
        objectName: "removeButton"
        visible: header.canRemove
        readonly property color red: Qt.rgba(179 / 255, 38 / 255, 30 / 255, 1)
        implicitWidth: removeRow.implicitWidth + 24
        implicitHeight: removeRow.implicitHeight + 14
        radius: height / 2
        color: Qt.alpha(red, 0.12)
        Accessible.role: Accessible.Button
        Accessible.name: Theme.localized("Remove", "Remove")
        Row {
            id: removeRow
            anchors.centerIn: parent
            spacing: 4
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "trash"
                size: Theme.scaled(13, "footnote")
                color: parent.parent.red
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.localized("Remove", "Remove")
                color: parent.parent.red
                font.pixelSize: Theme.scaled(13, "footnote")
                font.weight: Font.DemiBold
            }
        }
        TapHandler { onTapped: header.remove() }
    }
    Rectangle {
        objectName: "applyButton"
        implicitWidth: applyText.implicitWidth + 36
        implicitHeight: applyText.implicitHeight + 16
        radius: height / 2
        color: Theme.accent
        Accessible.role: Accessible.Button
        Accessible.name: applyText.text
        Text {
            id: applyText
            anchors.centerIn: parent
            text: Theme.localized("Apply", "Apply")
            color: Theme.onAccent
            font.pixelSize: Theme.scaled(15, "body")
            font.weight: Font.DemiBold
        }
        TapHandler { onTapped: header.apply() }
    }
}
