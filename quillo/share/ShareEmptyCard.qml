import QtQuick
import Quillo.Design

// What an empty section says, as a card.
CardSurface {
    id: card

    property string text

    implicitHeight: label.implicitHeight + 32
    Text {
        id: label
        width: parent.width
        text: card.text
        wrapMode: Text.Wrap
        font.pixelSize: 13 * Theme.textScale.footnote
        color: Theme.tertiaryInk
    }
}
