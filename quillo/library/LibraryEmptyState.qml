import QtQuick
import Quillo.Design

// Shown when a screen has neither documents nor folders to show.
Column {
    id: state

    property string title
    property string message

    objectName: "emptyState"
    spacing: 10
    topPadding: 56
    bottomPadding: 56

    SymbolIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: "tray"
        size: 40
        color: Theme.textFaint
    }
    Text {
        width: state.width
        horizontalAlignment: Text.AlignHCenter
        text: state.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.scaled(15, "headline")
        font.weight: Font.DemiBold
        color: Theme.text
    }
    Text {
        x: 30
        width: state.width - 60
        horizontalAlignment: Text.AlignHCenter
        text: state.message
        wrapMode: Text.Wrap
        font.pixelSize: Theme.scaled(13, "footnote")
        color: Theme.textTertiary
    }
}
