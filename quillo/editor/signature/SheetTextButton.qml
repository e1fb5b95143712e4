import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A small text button of the sheet's controls, with an optional symbol;
// faded while disabled.
Controls.AbstractButton {
    id: button

    property string title
    property string symbol

    implicitWidth: row.implicitWidth
    implicitHeight: 28
    opacity: enabled ? 1 : 0.4
    contentItem: Item {
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            spacing: 5
            SymbolIcon {
                visible: button.symbol.length > 0
                name: button.symbol.length > 0 ? button.symbol : "xmark"
                size: 13
                color: Theme.textSecondary
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: button.title
                color: Theme.textSecondary
                font.pixelSize: 13
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
