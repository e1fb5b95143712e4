import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Flows

// Password: the generic flow with the warning, the password typed twice
// with its strength, and what a reader may do once the file is open.
ToolFlowView {
    id: passwordView

    property QtObject model: null

    flow: model ? model.flow : null
    controls: Component {
        Column {
            id: panel
            spacing: 18
            readonly property QtObject lock: passwordView.model

            // There is no way back.
            Rectangle {
                width: panel.width
                height: warning.implicitHeight + 28
                radius: 20
                color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.08)
                border.width: 1
                border.color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.28)
                Row {
                    id: warning
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 12
                    Rectangle {
                        width: 30
                        height: 30
                        radius: 9
                        color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.12)
                        SymbolIcon {
                            anchors.centerIn: parent
                            name: "exclamationmark.triangle.fill"
                            size: 14
                            color: Theme.danger
                        }
                    }
                    Column {
                        width: parent.width - 42
                        spacing: 2
                        Text {
                            text: Theme.localized("There is no way back", "There is no way back")
                            color: Theme.text
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: Theme.localized("flow.password.noWayBack.detail",
                                                  "Forget this password and the document cannot be opened again \u2014 not by you, not by us, not by anyone. Write it down somewhere first.")
                            color: Theme.textSecondary
                            font.pixelSize: 12 * Theme.textScale.caption1
                        }
                    }
                }
            }

            Column {
                width: panel.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.password.section.password", "Password") }
                Rectangle {
                    width: parent.width
                    height: 48
                    radius: 12
                    color: Theme.surface
                    TextInput {
                        objectName: "passwordField"
                        x: 14
                        width: parent.width - 28 - 34
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.lock.password
                        onTextEdited: panel.lock.password = text
                        echoMode: panel.lock.isRevealed ? TextInput.Normal : TextInput.Password
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                        color: Theme.text
                        font.pixelSize: 15 * Theme.textScale.body
                        clip: true
                        Text {
                            visible: !parent.text
                            text: Theme.localized("At least 4 characters", "At least 4 characters")
                            color: Theme.textTertiary
                            font: parent.font
                        }
                    }
                    Controls.AbstractButton {
                        objectName: "revealButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 30
                        height: 30
                        Accessible.name: panel.lock.isRevealed ? Theme.localized("Hide the password", "Hide the password")
                                                               : Theme.localized("Show the password", "Show the password")
                        onClicked: panel.lock.isRevealed = !panel.lock.isRevealed
                        contentItem: SymbolIcon {
                            name: panel.lock.isRevealed ? "eye.slash" : "eye"
                            size: 15
                            color: Theme.textSecondary
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
                // Advice only: four characters already lock the file.
                Column {
                    objectName: "strengthMeter"
                    visible: panel.lock.password.length > 0
                    width: parent.width
                    spacing: 6
                    readonly property color tone: panel.lock.strengthTone === PasswordFlow.Success ? Theme.success
                                                : panel.lock.strengthTone === PasswordFlow.Warning ? Theme.warning
                                                : Theme.danger
                    Row {
                        spacing: 4
                        Repeater {
                            model: 4
                            Rectangle {
                                required property int index
                                width: (panel.width - 12) / 4
                                height: 4
                                radius: 2
                                color: index < panel.lock.strengthLevel ? parent.parent.tone : Theme.surfaceRaised
                            }
                        }
                    }
                    Text {
                        objectName: "strengthText"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: panel.lock.strengthText
                        color: parent.tone
                        font.pixelSize: 12 * Theme.textScale.caption1
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 48
                    radius: 12
                    color: Theme.surface
                    TextInput {
                        objectName: "confirmationField"
                        x: 14
                        width: parent.width - 28 - 24
                        anchors.verticalCenter: parent.verticalCenter
                        text: panel.lock.confirmation
                        onTextEdited: panel.lock.confirmation = text
                        echoMode: panel.lock.isRevealed ? TextInput.Normal : TextInput.Password
                        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                        color: Theme.text
                        font.pixelSize: 15 * Theme.textScale.body
                        clip: true
                        Text {
                            visible: !parent.text
                            text: Theme.localized("Type it again", "Type it again")
                            color: Theme.textTertiary
                            font: parent.font
                        }
                    }
                    SymbolIcon {
                        objectName: "confirmationMark"
                        visible: panel.lock.confirmationState !== PasswordFlow.Unconfirmed
                        anchors.right: parent.right
                        anchors.rightMargin: 14
                        anchors.verticalCenter: parent.verticalCenter
                        name: panel.lock.confirmationState === PasswordFlow.Matches ? "checkmark.circle.fill" : "xmark.circle.fill"
                        size: 15
                        color: panel.lock.confirmationState === PasswordFlow.Matches ? Theme.success : Theme.danger
                    }
                }
            }

            Column {
                width: panel.width
                spacing: 10
                SectionLabel { label: Theme.localized("flow.password.section.permissions", "Once they are in, they may") }
                Rectangle {
                    width: parent.width
                    height: switches.implicitHeight
                    radius: 20
                    color: Theme.surface
                    Column {
                        id: switches
                        width: parent.width
                        Repeater {
                            model: [
                                { key: "allowsPrinting", symbol: "printer",
                                  title: Theme.localized("flow.password.permission.print", "Print it") },
                                { key: "allowsCopying", symbol: "doc.on.doc",
                                  title: Theme.localized("flow.password.permission.copy", "Copy the text out") },
                                { key: "allowsChanges", symbol: "square.and.pencil",
                                  title: Theme.localized("flow.password.permission.changePages", "Change or reorder pages") }
                            ]
                            Item {
                                required property var modelData
                                required property int index
                                width: switches.width
                                height: 52
                                Rectangle {
                                    visible: parent.index > 0
                                    x: 52
                                    width: parent.width - 52
                                    height: 1
                                    color: Theme.hairline
                                }
                                SymbolIcon {
                                    x: 16
                                    width: 24
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: parent.modelData.symbol
                                    size: 14
                                    color: Theme.textSecondary
                                    horizontalAlignment: Text.AlignHCenter
                                }
                                Text {
                                    x: 52
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: parent.modelData.title
                                    color: Theme.text
                                    font.pixelSize: 15 * Theme.textScale.body
                                }
                                AccentSwitch {
                                    objectName: "switch-" + parent.modelData.key
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    checked: panel.lock[parent.modelData.key]
                                    onToggled: panel.lock[parent.modelData.key] = checked
                                    palette.highlight: Theme.accent
                                }
                            }
                        }
                    }
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: Theme.localized("flow.password.permission.footnote",
                                          "These are honoured by readers that respect them. They are a courtesy, not a lock \u2014 the password is the lock.")
                    color: Theme.textTertiary
                    font.pixelSize: 12 * Theme.textScale.caption1
                }
            }
        }
    }
}
