import QtQuick
import Quillo.Design

// What shows in place of content that is not there: a large symbol, a title
// and a description, centred in the space it is given.
Item {
    id: unavailable

    property string symbol: "doc.questionmark"
    property string title
    property string description
    // Where the column sits: centred, or this far from the top when >= 0.
    property real topOffset: -1

    Column {
        id: column
        x: 30
        y: unavailable.topOffset >= 0 ? unavailable.topOffset : Math.max(0, (unavailable.height - height) / 2)
        width: unavailable.width - 60
        spacing: 10

        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: unavailable.symbol
            size: 44
            color: Theme.textFaint
        }
        Text {
            objectName: "unavailableTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: unavailable.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.scaled(20, "title3")
            font.weight: Font.Bold
            color: Theme.ink
        }
        Text {
            objectName: "unavailableDescription"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: unavailable.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.scaled(15, "body")
            color: Theme.secondaryInk
        }
    }
}
