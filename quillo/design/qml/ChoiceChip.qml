import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A chip of a row of choices: its title, an optional detail under it, and
// the accent fill while selected.
Controls.AbstractButton {
    id: chip

    property string title
    property string detail
    property bool selected: false

    implicitWidth: Math.max(72, label.implicitWidth + 28)
    implicitHeight: Math.max(46, label.implicitHeight + 12)
    Accessible.name: title
    Accessible.checked: selected

    contentItem: Item {
        Column {
            id: label
            anchors.centerIn: parent
            spacing: 1
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: chip.title
                color: chip.selected ? Theme.onAccent : Theme.text
                font.pixelSize: 13 * Theme.textScale.footnote
                font.weight: Font.DemiBold
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: chip.detail.length > 0
                text: chip.detail
                color: chip.selected ? Theme.onAccent : Theme.text
                opacity: 0.7
                font.pixelSize: 10
            }
        }
    }
    background: Rectangle {
        radius: 12
        color: chip.selected ? Theme.accent : Theme.surface
    }
}
