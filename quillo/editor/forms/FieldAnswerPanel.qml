import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The focused field's panel: its title with the required mark and its
// position, the editor made for its kind, and Back with Next or Finish.
Column {
    id: panel

    required property QtObject screen
    readonly property var field: screen ? screen.panel : ({})
    readonly property string kind: field.kind || ""

    spacing: 10

    component Capsule: Controls.AbstractButton {
        id: capsule
        property string title
        property string symbol
        property bool prominent: false
        implicitHeight: 36
        implicitWidth: label.implicitWidth + (prominent ? 32 : 28)
        Accessible.name: title
        background: Rectangle {
            radius: height / 2
            color: capsule.prominent ? Theme.accent : Theme.inputFill
            opacity: capsule.enabled ? 1 : 0.45
        }
        contentItem: Item {
            Row {
                id: label
                spacing: 5
                anchors.centerIn: parent
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: capsule.title
                    color: capsule.prominent ? Theme.onAccent : Theme.primaryText
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                }
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: capsule.symbol
                    size: 14
                    color: capsule.prominent ? Theme.onAccent : Theme.primaryText
                }
            }
        }
    }

    component InputSurface: Rectangle {
        radius: 12
        color: Theme.inputFill
    }

    Row {
        width: panel.width
        spacing: 8
        Text {
            id: title
            objectName: "panelTitle"
            width: Math.min(implicitWidth, panel.width - required.width - position.width - 16)
            text: panel.field.title || ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.primaryText
            font.pixelSize: 15 * Theme.textScale.body
            font.weight: Font.DemiBold
        }
        Text {
            id: required
            visible: panel.field.required === true
            anchors.verticalCenter: title.verticalCenter
            text: Theme.localized("REQUIRED", "REQUIRED")
            color: Theme.danger
            font.pixelSize: 12 * Theme.textScale.caption1
            font.weight: Font.DemiBold
        }
        Item { width: panel.width - title.width - (required.visible ? required.width + 8 : 0) - position.width - 16; height: 1 }
        Text {
            id: position
            objectName: "panelPosition"
            anchors.verticalCenter: title.verticalCenter
            text: panel.field.position || ""
            color: Theme.tertiaryText
            font.pixelSize: 12 * Theme.textScale.caption1
        }
    }

    // One line of text.
    InputSurface {
        visible: panel.kind === "text"
        width: panel.width
        height: visible ? 44 : 0
        Controls.TextField {
            id: line
            objectName: "answerText"
            anchors.fill: parent
            leftPadding: 12
            rightPadding: 12
            background: null
            text: panel.field.answer || ""
            placeholderText: panel.field.placeholder || ""
            color: Theme.primaryText
            placeholderTextColor: Theme.tertiaryText
            font.pixelSize: 15 * Theme.textScale.body
            horizontalAlignment: panel.field.rtl ? Text.AlignRight : Text.AlignLeft
            LayoutMirroring.enabled: panel.field.rtl === true
            EnterKey.type: panel.field.isLast ? Qt.EnterKeyDone : Qt.EnterKeyNext
            onTextEdited: panel.screen.setAnswer(text)
            onAccepted: panel.screen.submitText()
        }
    }
    // Several lines: three to six shown.
    InputSurface {
        visible: panel.kind === "multilineText"
        width: panel.width
        height: visible ? Math.min(Math.max(area.implicitHeight, area.font.pixelSize * 1.3 * 3 + 20),
                                   area.font.pixelSize * 1.3 * 6 + 20) : 0
        Controls.TextArea {
            id: area
            objectName: "answerTextArea"
            anchors.fill: parent
            padding: 10
            background: null
            wrapMode: TextEdit.Wrap
            text: panel.field.answer || ""
            color: Theme.primaryText
            font.pixelSize: 15 * Theme.textScale.body
            horizontalAlignment: panel.field.rtl ? Text.AlignRight : Text.AlignLeft
            LayoutMirroring.enabled: panel.field.rtl === true
            onTextChanged: if (activeFocus && text !== (panel.field.answer || "")) panel.screen.setAnswer(text)
        }
    }
    // The keyboard belongs to the panel's text input while the screen types.
    Connections {
        target: panel.screen
        function onTypingChanged() { panel.takeFocus() }
        function onChanged() { panel.takeFocus() }
    }
    function takeFocus() {
        if (!screen || !screen.typing)
            return
        if (kind === "text" && !line.activeFocus)
            line.forceActiveFocus()
        else if (kind === "multilineText" && !area.activeFocus)
            area.forceActiveFocus()
    }

    Row {
        visible: panel.kind === "checkbox"
        spacing: 10
        AccentSwitch {
            id: tick
            objectName: "answerSwitch"
            checked: panel.field.on === true
            onToggled: panel.screen.toggleFocused()
            palette.highlight: Theme.accent
        }
        Text {
            anchors.verticalCenter: tick.verticalCenter
            text: panel.field.on ? Theme.localized("Ticked", "Ticked") : Theme.localized("Not ticked", "Not ticked")
            color: Theme.secondaryText
            font.pixelSize: 13 * Theme.textScale.footnote
        }
    }

    Column {
        visible: panel.kind === "radio"
        width: panel.width
        spacing: 6
        Repeater {
            model: panel.kind === "radio" ? panel.field.radioOptions : []
            delegate: Controls.AbstractButton {
                id: option
                required property var modelData
                required property int index
                objectName: "radioOption" + index
                width: panel.width
                height: 38
                Accessible.name: modelData.title
                onClicked: panel.screen.toggleOption(modelData.id)
                background: Rectangle { radius: 10; color: Theme.inputFill }
                contentItem: Row {
                    leftPadding: 12
                    spacing: 9
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: option.modelData.on ? "largecircle.fill.circle" : "circle"
                        size: 18
                        color: option.modelData.on ? Theme.accent : Theme.tertiaryText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: option.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.primaryText
                        font.pixelSize: 13 * Theme.textScale.footnote
                    }
                }
            }
        }
    }

    Controls.AbstractButton {
        id: chooser
        objectName: "answerMenu"
        visible: panel.kind === "dropdown" || panel.kind === "list"
        width: panel.width
        height: visible ? 44 : 0
        onClicked: menu.popup(chooser, 0, chooser.height)
        background: InputSurface { }
        contentItem: Item {
            Text {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 40
                elide: Text.ElideRight
                text: panel.field.answer ? panel.field.answer : Theme.localized("formFill.dropdown.choose", "Choose")
                textFormat: Text.PlainText
                color: panel.field.answer ? Theme.primaryText : Theme.tertiaryText
                font.pixelSize: 15 * Theme.textScale.body
            }
            SymbolIcon {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.up.chevron.down"
                size: 12
                font.bold: true
                color: Theme.tertiaryText
            }
        }
        Controls.Menu {
            id: menu
            objectName: "answerMenuItems"
            Repeater {
                model: chooser.visible ? panel.field.options : []
                delegate: Controls.MenuItem {
                    required property string modelData
                    required property int index
                    objectName: "menuOption" + index
                    text: Theme.controlText(modelData)
                    onTriggered: panel.screen.setAnswer(modelData)
                }
            }
            Controls.MenuItem {
                objectName: "menuClear"
                visible: !!panel.field.answer
                height: visible ? implicitHeight : 0
                text: Theme.localized("Clear", "Clear")
                palette.windowText: Theme.danger
                onTriggered: panel.screen.setAnswer("")
            }
        }
    }

    Item {
        visible: panel.kind === "signature"
        width: panel.width
        height: visible ? Math.max(44, draw.height) : 0
        Row {
            visible: drawn.status === Image.Ready
            width: parent.width
            spacing: 10
            InputSurface {
                width: parent.width - trash.width - 10
                height: 44
                Image {
                    id: drawn
                    objectName: "panelSignature"
                    anchors.fill: parent
                    anchors.margins: 4
                    source: panel.kind === "signature" ? panel.field.signature : ""
                    fillMode: Image.PreserveAspectFit
                }
            }
            Controls.AbstractButton {
                id: trash
                objectName: "removeSignature"
                width: 36
                height: 44
                Accessible.name: Theme.localized("Delete", "Delete")
                onClicked: panel.screen.removeSignature()
                contentItem: SymbolIcon { name: "trash"; size: 18; color: Theme.danger }
            }
        }
        Controls.AbstractButton {
            id: draw
            objectName: "drawSignature"
            visible: drawn.status !== Image.Ready
            width: parent.width
            height: drawLabel.implicitHeight + 26
            onClicked: panel.screen.startSigning()
            background: InputSurface { }
            contentItem: Item {
                Row {
                    id: drawLabel
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon { name: "signature"; size: 16; color: Theme.primaryText }
                    Text {
                        text: Theme.localized("Draw a signature", "Draw a signature")
                        color: Theme.primaryText
                        font.pixelSize: 15 * Theme.textScale.body
                        font.weight: Font.DemiBold
                    }
                }
            }
        }
    }

    Text {
        visible: panel.kind === "button"
        width: panel.width
        wrapMode: Text.Wrap
        text: Theme.localized("This is a button on the form. Nothing to fill in.",
                              "This is a button on the form. Nothing to fill in.")
        color: Theme.secondaryText
        font.pixelSize: 13 * Theme.textScale.footnote
    }

    Item {
        width: panel.width
        height: 36
        Capsule {
            objectName: "panelBack"
            title: Theme.localized("Back", "Back")
            symbol: "chevron.up"
            enabled: panel.field.canMoveBack === true
            onClicked: panel.screen.back()
        }
        Capsule {
            objectName: "nextButton"
            anchors.right: parent.right
            prominent: true
            title: panel.field.isLast ? Theme.localized("Finish", "Finish") : Theme.localized("Next", "Next")
            symbol: panel.field.isLast ? "checkmark" : "chevron.down"
            onClicked: panel.screen.next()
        }
    }
}
