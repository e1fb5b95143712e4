import QtQuick
import Quillo.Design

// Content inset by `padding` on a rounded surface card.
Item {
    id: card

    property real padding: 16
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.surface
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
