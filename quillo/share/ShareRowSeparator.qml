import QtQuick
import Quillo.Design

// The hairline under a row of a panel, indented from the leading edge; none
// under the last row.
Rectangle {
    property int index
    property int count
    property real indent: 16

    anchors.bottom: parent.bottom
    x: indent
    width: parent.width - indent
    height: 1
    visible: index < count - 1
    color: Theme.hairline
}
