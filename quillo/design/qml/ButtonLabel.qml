import QtQuick
import Quillo.Design

// The row of the full-width buttons: an optional symbol (fixed 14, semibold)
// and the title (15 semibold, scaled as body text), 7 apart, centred.
Item {
    id: label

    property string title
    property string systemImage
    property color tint

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 28

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7

        SymbolIcon {
            visible: label.systemImage !== ""
            name: label.systemImage !== "" ? label.systemImage : "circle"
            size: 14
            color: label.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: label.title
            color: label.tint
            font.pixelSize: 15 * Theme.textScale.body
            font.weight: Font.DemiBold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
