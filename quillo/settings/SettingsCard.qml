import QtQuick
import Quillo.Design

// A titled card of the settings page: the ruled title, then the rows on paper.
Column {
    id: card

    property string title
    property real bottomPadding: 0
    default property alias rows: body.data

    spacing: 8

    RuledLabel {
        width: parent.width
        title: card.title
    }
    Rectangle {
        width: parent.width
        height: body.implicitHeight + card.bottomPadding
        radius: 20
        color: Theme.paper
        Column {
            id: body
            width: parent.width
        }
    }
}
