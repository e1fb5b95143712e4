import QtQuick
import Quillo.Design

// Rows on one surface panel. Each row draws its own separator with
// ShareRowSeparator, which hides itself after the last row.
Rectangle {
    id: panel

    property alias model: rows.model
    property alias delegate: rows.delegate
    readonly property int count: rows.count

    radius: 20
    color: Theme.surface
    implicitHeight: column.implicitHeight
    clip: true

    Column {
        id: column
        width: parent.width
        Repeater {
            id: rows
        }
    }
}
