import QtQuick
import Quillo.Design

// One line of a card: a symbol in the accent, then its text, wrapping as far
// as it needs.
Row {
    id: row

    property string symbol
    property string text
    property color textColor: Theme.ink

    spacing: 12
    Item {
        width: 22
        height: icon.height + 1
        SymbolIcon { id: icon; y: 1; name: row.symbol; size: 15; color: Theme.accent }
    }
    Text {
        width: row.width - 34
        text: row.text
        color: row.textColor
        wrapMode: Text.Wrap
        font.pixelSize: 13 * Theme.textScale.footnote
    }
}
