import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A modal alert of the editor: a title, a message or a text field, and its
// buttons stacked ({text, role}: "cancel" and "destructive" change the look).
// Any way it closes without a button counts as the cancel button.
Controls.Dialog {
    id: alert

    property string message
    property var buttons: []
    property bool hasField: false
    property alias fieldText: field.text
    property string placeholder

    signal chosen(int index)

    modal: true
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: Math.min(parent ? parent.width - 64 : 300, 300)
    padding: 16
    topPadding: 20
    closePolicy: Controls.Popup.CloseOnEscape

    background: Rectangle { radius: 14; color: Theme.raisedSurface }

    header: Text {
        topPadding: 20
        leftPadding: 16
        rightPadding: 16
        width: alert.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: alert.title
        font.pixelSize: 17
        font.weight: Font.DemiBold
        color: Theme.ink
    }

    contentItem: Column {
        spacing: 10
        Text {
            objectName: "alertMessage"
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: alert.message
            font.pixelSize: 13
            color: Theme.ink
        }
        Controls.TextField {
            id: field
            objectName: "alertField"
            visible: alert.hasField
            width: parent.width
            placeholderText: alert.placeholder
            color: Theme.ink
            background: Rectangle { radius: 8; color: Theme.inputFill; border.color: Theme.hairline }
        }
    }

    footer: Column {
        width: alert.width
        Repeater {
            model: alert.buttons
            Controls.AbstractButton {
                required property var modelData
                required property int index
                objectName: "alertButton-" + modelData.text
                width: alert.width
                height: 44
                onClicked: {
                    alert.answered = true
                    alert.close()
                    alert.chosen(index)
                }
                Rectangle { width: parent.width; height: 1; color: Theme.hairline }
                contentItem: Text {
                    text: modelData.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 17
                    font.weight: modelData.role === "cancel" ? Font.DemiBold : Font.Normal
                    color: modelData.role === "destructive" ? Theme.danger : Theme.accent
                }
            }
        }
    }

    property bool answered: false
    onOpened: answered = false
    onClosed: if (!answered) {
        const cancel = buttons.findIndex(b => b.role === "cancel")
        chosen(cancel >= 0 ? cancel : 0)
    }
}
