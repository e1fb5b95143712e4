import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// One job the browser asked the phone to do by hand: what it is, on which
// document, and Open, Send back and Decline.
Rectangle {
    id: card

    required property string id
    required property string title
    required property string sourceName
    required property string instruction
    required property string symbol

    signal open(string id)
    signal sendBack(string id)
    signal decline(string id)

    objectName: "jobCard-" + id
    implicitHeight: body.implicitHeight + 32
    radius: 20
    color: Theme.surface
    border.width: 1
    border.color: Qt.alpha(Theme.accent, 0.35)

    Column {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Row {
            spacing: 10
            Rectangle {
                width: 34
                height: 34
                radius: 8
                color: Qt.alpha(Theme.accent, 0.12)
                SymbolIcon {
                    anchors.centerIn: parent
                    name: card.symbol
                    size: 17
                    color: Theme.accent
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: body.width - 44
                spacing: 2
                Text {
                    text: card.title
                    font.pixelSize: 15 * Theme.textScale.body
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
                Text {
                    width: parent.width
                    text: card.sourceName
                    elide: Text.ElideRight
                    font.pixelSize: 13 * Theme.textScale.footnote
                    color: Theme.secondaryInk
                }
            }
        }

        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: Theme.localized(card.instruction, card.instruction)
            font.pixelSize: 13 * Theme.textScale.footnote
            color: Theme.tertiaryInk
        }

        Row {
            id: buttons
            width: parent.width
            spacing: 8
            // "Open" and "Send back" share what the round Decline leaves.
            readonly property real half: (width - declineButton.width - 2 * spacing) / 2

            Controls.AbstractButton {
                objectName: "openButton"
                width: buttons.half
                implicitHeight: openText.implicitHeight + 18
                Accessible.name: openText.text
                onClicked: card.open(card.id)
                background: Rectangle { radius: height / 2; color: Theme.accent }
                contentItem: Text {
                    id: openText
                    text: Theme.localized("Open", "Open")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                    color: Theme.onAccent
                }
            }
            Controls.AbstractButton {
                objectName: "sendBackButton"
                width: buttons.half
                implicitHeight: sendText.implicitHeight + 18
                Accessible.name: sendText.text
                onClicked: card.sendBack(card.id)
                background: Rectangle { radius: height / 2; color: Theme.raisedSurface }
                contentItem: Text {
                    id: sendText
                    text: Theme.localized("Send back", "Send back")
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                    color: Theme.ink
                }
            }
            Controls.AbstractButton {
                id: declineButton
                objectName: "declineButton"
                width: 31
                height: 31
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: Theme.localized("Decline", "Decline")
                onClicked: card.decline(card.id)
                background: Rectangle { radius: width / 2; color: Theme.raisedSurface }
                contentItem: SymbolIcon {
                    name: "xmark"
                    size: 13
                    font.weight: Font.DemiBold
                    color: Theme.secondaryInk
                }
            }
        }
    }
}
