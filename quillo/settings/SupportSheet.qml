import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Settings

// Writing to support: the message (a name and an address if the user likes),
// the machine's summary that goes with it, Send, and the mail fallback.
SheetFrame {
    id: sheet

    required property QtObject model
    signal done()

    objectName: "supportSheet"
    title: Theme.localized("support.sheet.title", "Contact support")
    buttonText: model.phase === SupportSheetModel.Sent ? Theme.localized("support.sheet.done", "Done")
                                       : Theme.localized("support.sheet.cancel", "Cancel")
    buttonLeading: true
    padding: 20
    spacing: 18
    onButtonClicked: done()

    // The confirmation.
    Column {
        visible: sheet.model.phase === SupportSheetModel.Sent
        width: parent.width
        spacing: 14
        topPadding: 40
        SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "checkmark.circle.fill"; size: 44; color: Theme.accent }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Theme.localized("support.sheet.sent.title", "Sent")
            color: Theme.text
            font.pixelSize: Theme.scaled(28, "title1")
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Theme.localized("support.sheet.sent.body", "Thanks — that reached us. A person reads every message, and we reply to the address you gave.")
            color: Theme.textSecondary
            font.pixelSize: Theme.scaled(15, "body")
        }
    }

    Text {
        visible: sheet.model.phase !== SupportSheetModel.Sent
        width: parent.width
        wrapMode: Text.Wrap
        text: Theme.localized("support.sheet.intro", "Tell us what went wrong, or what you wish the app did. Your app version and device come attached, so you don't have to describe them.")
        color: Theme.textSecondary
        font.pixelSize: Theme.scaled(15, "body")
    }
    Rectangle {
        visible: sheet.model.phase !== SupportSheetModel.Sent
        width: parent.width
        height: 101
        radius: 20
        color: Theme.paper
        Controls.TextField {
            objectName: "supportName"
            width: parent.width
            height: 50
            leftPadding: 16
            rightPadding: 16
            placeholderText: Theme.localized("support.sheet.name", "Name (optional)")
            placeholderTextColor: Theme.textTertiary
            text: sheet.model.name
            onTextEdited: sheet.model.name = text
            color: Theme.text
            font.pixelSize: Theme.scaled(15, "body")
            background: Item { }
        }
        Rectangle { x: 16; y: 50; width: parent.width - 16; height: 1; color: Theme.separator }
        Controls.TextField {
            objectName: "supportEmail"
            y: 51
            width: parent.width
            height: 50
            leftPadding: 16
            rightPadding: 16
            placeholderText: Theme.localized("support.sheet.email", "Email, so we can reply")
            placeholderTextColor: Theme.textTertiary
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
            text: sheet.model.email
            onTextEdited: sheet.model.email = text
            color: Theme.text
            font.pixelSize: Theme.scaled(15, "body")
            background: Item { }
        }
    }
    Column {
        visible: sheet.model.phase !== SupportSheetModel.Sent
        width: parent.width
        spacing: 6
        Text {
            leftPadding: 4
            text: Theme.localized("support.sheet.message", "What happened")
            color: Theme.textSecondary
            font.pixelSize: Theme.scaled(13, "footnote")
            font.weight: Font.DemiBold
        }
        Rectangle {
            width: parent.width
            height: Math.max(150, editor.implicitHeight + 20)
            radius: 20
            color: Theme.paper
            Controls.TextArea {
                id: editor
                objectName: "supportMessage"
                anchors.fill: parent
                anchors.margins: 10
                wrapMode: Text.Wrap
                text: sheet.model.message
                onTextChanged: sheet.model.message = text
                color: Theme.text
                font.pixelSize: Theme.scaled(15, "body")
                background: Item { }
                Component.onCompleted: forceActiveFocus()
            }
        }
    }
    Text {
        objectName: "supportUnavailable"
        visible: !sheet.model.reachesSupport
        width: parent.width
        wrapMode: Text.Wrap
        text: sheet.model.unavailableText
        color: Theme.red
        font.pixelSize: Theme.scaled(15, "body")
    }
    Row {
        visible: sheet.model.phase !== SupportSheetModel.Sent
        width: parent.width
        leftPadding: 4
        spacing: 6
        SymbolIcon { name: "paperclip"; size: 12; color: Theme.textTertiary }
        Text {
            width: parent.width - 30
            wrapMode: Text.Wrap
            text: sheet.model.attachedText
            color: Theme.textTertiary
            font.pixelSize: Theme.scaled(12, "caption1")
        }
    }
    Controls.AbstractButton {
        objectName: "supportSend"
        visible: sheet.model.phase !== SupportSheetModel.Sent
        width: parent.width
        implicitHeight: 50
        enabled: sheet.model.canSend
        onClicked: sheet.model.send()
        background: Rectangle { radius: 20; color: sheet.model.canSend ? Theme.accent : Theme.textQuaternary }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                Controls.BusyIndicator { visible: sheet.model.phase === SupportSheetModel.Sending; running: visible; width: 18; height: 18 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.model.phase === SupportSheetModel.Sending ? Theme.localized("support.sheet.sending", "Sending…")
                                                          : Theme.localized("support.sheet.send", "Send")
                    color: "white"
                    font.pixelSize: Theme.scaled(15, "body")
                    font.weight: Font.DemiBold
                }
            }
        }
    }
    Controls.AbstractButton {
        objectName: "supportMail"
        visible: sheet.model.phase !== SupportSheetModel.Sent && sheet.model.offersMail
        width: parent.width
        implicitHeight: 30
        onClicked: sheet.model.openMail()
        contentItem: Text {
            horizontalAlignment: Text.AlignHCenter
            text: sheet.model.orEmailText
            color: Theme.textSecondary
            font.pixelSize: Theme.scaled(13, "footnote")
        }
    }

    Controls.Dialog {
        objectName: "supportFailed"
        parent: sheet
        anchors.centerIn: parent
        width: Math.min(sheet.width - 60, 300)
        modal: true
        visible: sheet.model.phase === SupportSheetModel.Failed
        title: Theme.localized("support.sheet.failed.title", "Couldn't send")
        Controls.Label {
            width: parent.width
            wrapMode: Text.Wrap
            text: sheet.model.offersMail
                  ? Theme.localized("support.sheet.failed.body", "Check the connection and try again, or send the same message by email.")
                  : Theme.localized("support.sheet.failed.bodyNoMail", "Check the connection and try again.")
        }
        footer: Controls.DialogButtonBox {
            Controls.Button {
                objectName: "supportEmailInstead"
                visible: sheet.model.offersMail
                text: Theme.localized("support.sheet.emailInstead", "Email instead")
                onClicked: sheet.model.emailInstead()
            }
            Controls.Button {
                text: Theme.localized("support.sheet.tryAgain", "Try again")
                onClicked: sheet.model.tryAgain()
            }
        }
        onClosed: if (sheet.model.phase === SupportSheetModel.Failed) sheet.model.tryAgain()
    }
}
