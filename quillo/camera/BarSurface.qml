import QtQuick
import Quillo.Design

// A bar's background: the bar colour, and a hairline on the side away from
// its screen edge.
Rectangle {
    property bool atTop: true

    color: Theme.bar
    Rectangle {
        width: parent.width
        height: 1
        y: parent.atTop ? parent.height - 1 : 0
        color: Theme.hairline
    }
}
