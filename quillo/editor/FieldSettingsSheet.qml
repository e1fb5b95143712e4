import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quillo.Design
import Quillo.Editor

// The settings of the selected form field as a bottom sheet that opens at
// half height and can be pulled to full height. Every row edits a working
// copy; Done writes it back as one step, dragging the sheet away drops it.
Item {
    id: sheet

    required property EditorModel editor
    property bool fullHeight: false
    signal close()

    readonly property FieldSettingsModel settings: settings

    FieldSettingsModel {
        id: settings
        model: sheet.editor
    }
    Component.onCompleted: settings.load()

    // Beside the panel: a tap closes the sheet; the pages behind take neither
    // taps, drags nor wheel.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.25)
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onClicked: sheet.close()
        }
        WheelHandler { onWheel: (event) => event.accepted = true }
    }

    Rectangle {
        id: panel
        objectName: "sheetPanel"
        anchors.bottom: parent.bottom
        width: parent.width
        height: sheet.fullHeight ? parent.height - 24 : parent.height * 0.5
        radius: 14
        color: Theme.canvas
        // A press on the panel between its rows stays on the panel.
        MouseArea { anchors.fill: parent; preventStealing: true }

        // The grabber: pulled up it opens the sheet fully, down it closes the half sheet.
        Item {
            id: grabber
            width: parent.width
            height: 22
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 5
                radius: 2.5
                color: Theme.hairline
            }
            DragHandler {
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (active)
                        return
                    if (translation.y < -40)
                        sheet.fullHeight = true
                    else if (translation.y > 40)
                        sheet.fullHeight ? sheet.fullHeight = false : sheet.close()
                }
            }
        }

        RowLayout {
            id: navigation
            anchors.top: grabber.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 20
            anchors.rightMargin: 20
            height: 36
            Item { Layout.preferredWidth: done.implicitWidth }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: settings.title
                color: Theme.primaryText
                font.pixelSize: Theme.scaled(15, "body")
                font.weight: Font.DemiBold
            }
            Text {
                id: done
                objectName: "doneButton"
                text: Theme.localized("Done", "Done")
                color: Theme.accent
                font.pixelSize: Theme.scaled(15, "body")
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Button
                Accessible.name: text
                TapHandler {
                    onTapped: {
                        settings.commit()
                        sheet.close()
                    }
                }
            }
        }

        // Nothing selected, or the selection is not a field.
        Column {
            visible: !settings.isLoaded
            anchors.centerIn: parent
            spacing: 8
            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "square.dashed"
                size: 40
                color: Theme.tertiaryText
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: Theme.localized("No field selected", "No field selected")
                color: Theme.primaryText
                font.pixelSize: Theme.scaled(17, "headline")
                font.weight: Font.DemiBold
            }
            Text {
                width: sheet.width - 60
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: Theme.localized("Tap a field on the page to change what it asks for.",
                                      "Tap a field on the page to change what it asks for.")
                color: Theme.secondaryText
                font.pixelSize: Theme.scaled(15, "body")
            }
        }

        component Section: ColumnLayout {
            property string header
            property string footer
            default property alias rows: card.data
            Layout.fillWidth: true
            spacing: 6
            Text {
                visible: parent.header !== ""
                text: parent.header.toUpperCase()
                color: Theme.secondaryText
                font.pixelSize: Theme.scaled(12, "caption1")
                Layout.leftMargin: 16
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight
                radius: 10
                color: Theme.surface
                ColumnLayout {
                    id: card
                    width: parent.width
                    spacing: 0
                }
            }
            Text {
                visible: parent.footer !== ""
                text: parent.footer
                color: Theme.secondaryText
                font.pixelSize: Theme.scaled(12, "caption1")
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
            }
        }
        component RowLabel: Text {
            color: Theme.primaryText
            font.pixelSize: Theme.scaled(15, "body")
            Layout.leftMargin: 16
        }
        component FieldInput: TextField {
            Layout.fillWidth: true
            Layout.rightMargin: 12
            horizontalAlignment: TextInput.AlignRight
            background: null
            color: Theme.primaryText
            placeholderTextColor: Theme.tertiaryText
            font.pixelSize: Theme.scaled(15, "body")
        }
        component ToggleRow: RowLayout {
            property alias title: label.text
            property alias checked: toggle.checked
            signal toggled(bool on)
            Layout.fillWidth: true
            Layout.preferredHeight: 44
            RowLabel { id: label; Layout.fillWidth: true }
            AccentSwitch {
                id: toggle
                objectName: "switch-" + label.text
                Layout.rightMargin: 8
                onToggled: parent.toggled(checked)
            }
        }

        Flickable {
            visible: settings.isLoaded
            anchors.top: navigation.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: sections.implicitHeight + 40
            clip: true

            ColumnLayout {
                id: sections
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 22

                Section {
                    header: Theme.localized("formBuilder.section.question", "The question")
                    footer: settings.rtlFooter
                    RowLayout {
                        Layout.preferredHeight: 44
                        RowLabel { text: Theme.localized("Label", "Label") }
                        FieldInput {
                            objectName: "labelField"
                            text: settings.label
                            placeholderText: Theme.localized("What is being asked", "What is being asked")
                            onTextEdited: settings.label = text
                            onAccepted: settings.nameFromLabel()
                        }
                    }
                    ToggleRow {
                        title: Theme.localized("Must be answered", "Must be answered")
                        checked: settings.required
                        onToggled: (on) => settings.required = on
                    }
                    ToggleRow {
                        title: Theme.localized("Right to left", "Right to left")
                        checked: settings.isRTL
                        onToggled: (on) => settings.isRTL = on
                    }
                }

                Section {
                    visible: settings.shape === "checkbox"
                    header: Theme.localized("formBuilder.section.tickBox", "Tick box")
                    ToggleRow {
                        title: Theme.localized("Starts ticked", "Starts ticked")
                        checked: settings.startsTicked
                        onToggled: (on) => settings.startsTicked = on
                    }
                }

                Section {
                    visible: settings.shape === "radio"
                    header: Theme.localized("formBuilder.section.oneOfASet", "One of a set")
                    footer: settings.groupFooter
                    RowLayout {
                        Layout.preferredHeight: 44
                        RowLabel { text: Theme.localized("This option", "This option") }
                        FieldInput {
                            objectName: "exportField"
                            text: settings.exportValue
                            placeholderText: "option_1"
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            onTextEdited: settings.exportValue = text
                        }
                    }
                    RowLayout {
                        visible: settings.showsGroupPicker
                        Layout.preferredHeight: 44
                        RowLabel { text: Theme.localized("Group", "Group"); Layout.fillWidth: true }
                        ComboBox {
                            objectName: "groupPicker"
                            Layout.rightMargin: 8
                            model: settings.groups
                            textRole: "title"
                            valueRole: "name"
                            currentIndex: indexOfValue(settings.name)
                            onActivated: settings.chooseGroup(currentValue)
                        }
                    }
                    RowLayout {
                        objectName: "newGroupButton"
                        Layout.preferredHeight: 44
                        SymbolIcon { name: "plus.circle"; size: 17; color: Theme.accent; Layout.leftMargin: 16 }
                        Text {
                            text: Theme.localized("Start a new group", "Start a new group")
                            color: Theme.accent
                            font.pixelSize: Theme.scaled(15, "body")
                            Layout.fillWidth: true
                        }
                        TapHandler { onTapped: settings.startNewGroup() }
                    }
                }

                Section {
                    visible: settings.shape === "dropdown"
                    header: Theme.localized("formBuilder.section.theMenu", "The menu")
                    footer: settings.optionsFooter
                    Repeater {
                        model: settings.options
                        delegate: RowLayout {
                            required property string modelData
                            required property int index
                            Layout.preferredHeight: 44
                            RowLabel { text: modelData; Layout.fillWidth: true }
                            SymbolIcon {
                                objectName: "removeOption-" + index
                                name: "minus.circle.fill"
                                size: 20
                                color: Theme.danger
                                Layout.rightMargin: 12
                                TapHandler { onTapped: settings.removeOption(index) }
                            }
                        }
                    }
                    RowLayout {
                        Layout.preferredHeight: 44
                        FieldInput {
                            objectName: "newOptionField"
                            horizontalAlignment: TextInput.AlignLeft
                            Layout.leftMargin: 8
                            text: settings.newOption
                            placeholderText: Theme.localized("Add an answer", "Add an answer")
                            onTextEdited: settings.newOption = text
                        }
                        SymbolIcon {
                            objectName: "addOption"
                            name: "plus.circle.fill"
                            size: 20
                            color: Theme.accent
                            opacity: settings.canAddOption ? 1 : 0.4
                            Layout.rightMargin: 12
                            TapHandler { enabled: settings.canAddOption; onTapped: settings.addOption() }
                        }
                    }
                }

                Section {
                    visible: settings.shape === "text" || settings.shape === "multiline"
                    header: Theme.localized("formBuilder.section.limits", "Limits")
                    footer: Theme.localized("Leave empty for no limit. A number caps how much can be typed.",
                                            "Leave empty for no limit. A number caps how much can be typed.")
                    RowLayout {
                        Layout.preferredHeight: 44
                        RowLabel { text: Theme.localized("Longest answer", "Longest answer") }
                        FieldInput {
                            objectName: "maxLengthField"
                            text: settings.maxLengthText
                            placeholderText: Theme.localized("Any length", "Any length")
                            inputMethodHints: Qt.ImhDigitsOnly
                            onTextEdited: settings.setMaxLength(text)
                        }
                    }
                }

                Section {
                    header: Theme.localized("formBuilder.section.inTheFile", "In the file")
                    footer: Theme.localized("formBuilder.footer.inTheFile",
                                            "How the field is identified inside the PDF. Latin letters, numbers and underscores. Two fields with the same name are filled together.")
                    RowLayout {
                        Layout.preferredHeight: 44
                        RowLabel { text: Theme.localized("Field name", "Field name") }
                        FieldInput {
                            objectName: "nameField"
                            text: settings.name
                            placeholderText: "field_1"
                            inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                            onTextEdited: settings.name = text
                        }
                    }
                }

                Section {
                    RowLayout {
                        objectName: "deleteButton"
                        Layout.preferredHeight: 44
                        SymbolIcon { name: "trash"; size: 17; color: Theme.danger; Layout.leftMargin: 16 }
                        Text {
                            text: Theme.localized("Delete this field", "Delete this field")
                            color: Theme.danger
                            font.pixelSize: Theme.scaled(15, "body")
                            Layout.fillWidth: true
                        }
                        TapHandler {
                            onTapped: {
                                settings.deleteField()
                                sheet.close()
                            }
                        }
                    }
                }
            }
        }
    }
}
