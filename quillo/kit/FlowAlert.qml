import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// "That didn't work" with the failure's text and one "OK"; any way of
// closing it clears the message.
Controls.Dialog {
    id: alert

    property string message
    property bool shown: false

    signal cleared()

    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 60 : 300, 300)
    modal: true
    visible: shown
    title: Theme.localized("That didn't work", "That didn't work")
    Controls.Label {
        width: alert.availableWidth
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: alert.message
    }
    standardButtons: Controls.Dialog.Ok
    onClosed: alert.cleared()
}
