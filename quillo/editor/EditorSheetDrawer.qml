import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A sheet from the bottom edge, closing by a drag or a tap beside it.
Controls.Drawer {
    id: sheet

    property string title
    default property alias content: body.data

    edge: Qt.BottomEdge
    width: parent ? parent.width : 0
    height: Math.min(parent ? parent.height * 0.8 : 400, body.childrenRect.height + 72)
    modal: true
    background: Rectangle { radius: 14; color: Theme.elevatedSurface }

    Text {
        id: heading
        x: 20
        y: 18
        text: sheet.title
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: Theme.ink
    }
    Item {
        id: body
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
