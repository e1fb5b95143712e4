import QtQuick
import Quillo.Design

// Behind a bar at a screen's edge: the bar colour over the whole width, with
// a one-point separator along its top edge. Fill the bar with it and put the
// bar's content above.
Rectangle {
    color: Theme.bar
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.hairline
    }
}
