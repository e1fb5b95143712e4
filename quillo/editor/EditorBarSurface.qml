import QtQuick
import Quillo.Design

// The surface every bottom bar of the editor sits on: the bar colour over
// the full width with a one-point hairline on its top edge. The bar's
// content is its child; the surface is as tall as the content and its padding.
Rectangle {
    id: surface

    default property alias content: holder.data
    property real topPadding: 12
    property real bottomPadding: 12

    color: Theme.barBackground
    implicitWidth: 393
    implicitHeight: holder.childrenRect.height + topPadding + bottomPadding

    Item {
        id: holder
        x: 0
        y: surface.topPadding
        width: surface.width
        height: childrenRect.height
    }
    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: Theme.hairline
    }
}
