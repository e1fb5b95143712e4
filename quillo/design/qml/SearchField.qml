import QtQuick
import QtQuick.Templates as T
import Quillo.Design

// A capsule search entry. With `editable` it edits `text` (a clear button
// appears once there is text); without it, it only shows the prompt and
// reports taps.
Item {
    id: field

    property string prompt
    property bool editable: true
    property string text
    property alias isFocused: input.focus

    signal tapped()
    signal accepted()

    implicitWidth: 240
    implicitHeight: row.implicitHeight + 22

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.surface
    }

    // The whole capsule reports taps.
    TapHandler {
        onTapped: field.tapped()
    }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 11
        anchors.bottomMargin: 11
        spacing: 8

        SymbolIcon {
            id: glass
            name: "magnifyingglass"
            size: 15 * Theme.textScale.body
            color: Theme.textTertiary
            anchors.verticalCenter: parent.verticalCenter
        }

        TextInput {
            id: input
            objectName: "input"
            visible: field.editable
            width: row.width - glass.width - row.spacing - (clear.visible ? clear.width + row.spacing : 0)
            anchors.verticalCenter: parent.verticalCenter
            text: field.text
            onTextEdited: field.text = text
            onAccepted: field.accepted()
            color: Theme.text
            selectionColor: Theme.accent
            selectedTextColor: Theme.onAccent
            font.pixelSize: 15 * Theme.textScale.body
            clip: true
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            cursorDelegate: Rectangle {
                width: 2
                color: Theme.accent
                visible: input.cursorVisible
            }

            Text {
                anchors.fill: parent
                visible: input.text === ""
                text: field.prompt
                color: Theme.textTertiary
                font: input.font
                elide: Text.ElideRight
            }
        }

        T.AbstractButton {
            id: clear
            objectName: "clearButton"
            visible: field.editable && field.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: clearIcon.implicitWidth
            implicitHeight: clearIcon.implicitHeight
            Accessible.name: Theme.localized("Clear the search", "Clear the search")
            contentItem: SymbolIcon {
                id: clearIcon
                name: "xmark.circle.fill"
                size: 15 * Theme.textScale.body
                color: Theme.textFaint
            }
            onClicked: {
                field.text = ""
                input.text = ""
                input.focus = false
            }
        }

        Text {
            visible: !field.editable
            width: row.width - glass.width - row.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: field.prompt
            color: Theme.textTertiary
            font.pixelSize: 15 * Theme.textScale.body
            elide: Text.ElideRight
        }
    }
}
