import QtQuick
import QtQuick.Templates as T
import Quillo.Design

// An outlined capsule that hugs its title.
T.AbstractButton {
    id: control

    property string title
    property string systemImage

    implicitWidth: row.implicitWidth + 28
    implicitHeight: row.implicitHeight + 18

    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6

            SymbolIcon {
                visible: control.systemImage !== ""
                name: control.systemImage !== "" ? control.systemImage : "circle"
                size: 12
                color: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: control.title
                color: Theme.accent
                font.pixelSize: 13 * Theme.textScale.footnote
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.alpha(Theme.accent, 0.4)
    }
}
