import QtQuick
import Quillo.Design

// The product name in the brand face, its last letter in the accent colour.
Text {
    property real size: 22

    textFormat: Text.StyledText
    text: "<font color='" + Theme.text + "'>" + Theme.localized("Quill", "Quill") + "</font><font color='" + Theme.accent + "'>"
          + Theme.localized("o", "o") + "</font>"
    font.family: Theme.brandFamily
    font.weight: Theme.brandWeight(Font.Bold)
    font.pixelSize: size
    Accessible.name: Theme.localized("Quillo", "Quillo")
}
