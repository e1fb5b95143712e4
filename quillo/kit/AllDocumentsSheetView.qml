import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Every document of the picker in one card, narrowed by name while typing.
// A row hands its document on; "Close" only closes.
Rectangle {
    id: sheet

    property QtObject model: null

    signal closed()

    color: Theme.canvas

    // The sheet takes its own taps, touch and wheel: nothing behind it moves.
    MouseArea { anchors.fill: parent; hoverEnabled: true; preventStealing: true }
    WheelHandler { onWheel: (event) => event.accepted = true }

    Item {
        id: bar
        width: parent.width
        height: 48
        Controls.AbstractButton {
            objectName: "closeButton"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: closeText.implicitWidth + 8
            implicitHeight: 32
            onClicked: sheet.closed()
            contentItem: Text {
                id: closeText
                text: Theme.localized("Close", "Close")
                color: Theme.accent
                font.pixelSize: 17
                verticalAlignment: Text.AlignVCenter
            }
        }
        Text {
            anchors.centerIn: parent
            text: Theme.localized("flow.common.allFiles", "All files")
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }
    SearchField {
        id: search
        objectName: "search"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        anchors.topMargin: 0
        text: sheet.model ? sheet.model.query : ""
        onTextChanged: if (sheet.model) sheet.model.query = text
    }
    Flickable {
        anchors.top: search.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: card.height + 24
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { policy: Controls.ScrollBar.AsNeeded }

        Rectangle {
            id: card
            x: 20
            y: 12
            width: parent.width - 40
            height: rows.implicitHeight
            radius: 20
            color: Theme.card
            Column {
                id: rows
                width: parent.width
                Repeater {
                    model: sheet.model ? sheet.model.rows : []
                    Column {
                        id: entry
                        required property var document
                        required property int index
                        width: rows.width
                        DocumentRowView {
                            width: parent.width
                            document: entry.document
                            onTapped: sheet.model.choose(entry.index)
                        }
                        Rectangle {
                            visible: entry.index < sheet.model.rows.count - 1
                            x: 78
                            width: parent.width - 78
                            height: 1
                            color: Theme.hairline
                        }
                    }
                }
                Text {
                    objectName: "noneMatches"
                    visible: !sheet.model || sheet.model.rows.count === 0
                    width: parent.width
                    topPadding: 30
                    bottomPadding: 30
                    horizontalAlignment: Text.AlignHCenter
                    text: Theme.localized("flow.common.allFiles.none", "Nothing matches that name.")
                    color: Theme.inkTertiary
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
            }
        }
    }
}
