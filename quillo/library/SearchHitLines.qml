import QtQuick
import QtQuick.Layouts
import Quillo.Design
import Quillo.Library

// A search hit under a row's name: the snippet with its match in bold ink
// (at most two lines), then the page line in the accent colour. The snippet
// is plain text: page text is never read as markup.
ColumnLayout {
    id: lines

    // A hit row of the model: snippet, highlightStart, highlightLength, pageLine.
    required property var hit

    spacing: 4

    TextEdit {
        id: snippet
        objectName: "hitSnippet"
        Layout.fillWidth: true
        // Two lines at most; the rest is cut off.
        Layout.preferredHeight: lineCount > 2 ? contentHeight * 2 / lineCount : contentHeight
        clip: true
        // Shown, never edited or selected: taps go to the row.
        enabled: false
        readOnly: true
        textFormat: TextEdit.PlainText
        text: lines.hit.snippet
        wrapMode: TextEdit.Wrap
        font.pixelSize: Theme.scaled(12, "caption1")
        color: Theme.textSecondary

        SnippetHighlighter {
            document: snippet.textDocument
            start: lines.hit.highlightStart
            length: lines.hit.highlightLength
            color: Theme.text
        }
    }
    Text {
        objectName: "hitPageLine"
        Layout.fillWidth: true
        text: lines.hit.pageLine
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.scaled(12, "caption1")
        color: Theme.accent
    }
}
