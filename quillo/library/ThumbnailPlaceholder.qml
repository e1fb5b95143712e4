import QtQuick
import Quillo.Design

// Stands in for a document's first-page thumbnail: the document symbol on a
// rounded sheet.
Rectangle {
    id: thumbnail

    property var document: ({})
    // "list" or "grid": which cached size a thumbnail would use.
    property string size: "list"
    property real cornerRadius: 6

    radius: cornerRadius
    color: Theme.fill
    border.width: 1
    border.color: Theme.hairline

    SymbolIcon {
        anchors.centerIn: parent
        name: "doc.text"
        size: Math.min(thumbnail.width, thumbnail.height) * 0.4
        color: Theme.textFaint
    }
}
