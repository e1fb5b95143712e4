import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design

// Resolution, the look every new page gets and the grid: each choice takes
// effect at once.
ColumnLayout {
    id: panel

    required property QtObject model
    readonly property var qualities: [
        { value: "hd", label: "HD" }, { value: "large", label: "Large" },
        { value: "standard", label: "Standard" }, { value: "small", label: "Small" }]

    spacing: 0

    component Caps: Text {
        font.pixelSize: 10
        font.weight: Font.Black
        font.letterSpacing: 0.8
        color: Theme.inkFaint
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.bottomMargin: 18
        Text { text: Theme.localized("Capture", "Capture"); font.pixelSize: 22; font.weight: Font.DemiBold; color: Theme.ink }
        Item { Layout.fillWidth: true }
        Caps { text: Theme.localized("APPLIES TO EVERY PAGE", "APPLIES TO EVERY PAGE"); font.letterSpacing: 0.7 }
    }
    Caps {
        Layout.bottomMargin: 10
        text: Theme.localized("camera.scanner.resolution", "RESOLUTION")
    }
    RowLayout {
        objectName: "resolution"
        Layout.fillWidth: true
        spacing: 2
        Repeater {
            model: panel.qualities
            Controls.AbstractButton {
                required property var modelData
                readonly property bool chosen: panel.model.settings.quality === modelData.value
                objectName: "quality-" + modelData.value
                Layout.fillWidth: true
                implicitHeight: 32
                Accessible.name: modelData.label
                onClicked: panel.model.settings.quality = modelData.value
                background: Rectangle { radius: 8; color: parent.chosen ? Theme.surface : Theme.chipFill; border.width: parent.chosen ? 1 : 0; border.color: Theme.hairline }
                contentItem: Text {
                    text: parent.modelData.label
                    font.pixelSize: 13
                    font.weight: parent.chosen ? Font.DemiBold : Font.Normal
                    color: Theme.ink
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
    Text {
        objectName: "sizeLabel"
        Layout.fillWidth: true
        Layout.topMargin: 8
        horizontalAlignment: Text.AlignHCenter
        text: panel.model.settings.sizeLabel(panel.model.settings.quality)
        font.pixelSize: 13
        font.family: "monospace"
        color: Theme.inkFaint
    }

    Caps {
        visible: panel.model.looks.showsSection
        Layout.topMargin: 14
        Layout.bottomMargin: 10
        text: Theme.localized("camera.scanner.lookBeforeShot", "LOOK · BEFORE THE SHOT")
    }
    Flickable {
        visible: panel.model.looks.showsSection
        Layout.fillWidth: true
        Layout.preferredHeight: 92
        contentWidth: chips.implicitWidth
        clip: true
        Row {
            id: chips
            spacing: 10
            Repeater {
                model: panel.model.looks.chips
                Controls.AbstractButton {
                    required property var modelData
                    objectName: "look-" + modelData.filter
                    implicitWidth: 60
                    implicitHeight: 86
                    Accessible.name: modelData.title
                    Accessible.selected: modelData.selected
                    onClicked: panel.model.looks.chooseLook(modelData.filter)
                    contentItem: Column {
                        spacing: 6
                        Rectangle {
                            width: 60
                            height: 60
                            radius: 12
                            color: parent.parent.modelData.selected ? Theme.accent : Theme.chipFill
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: parent.parent.parent.modelData.symbol
                                size: 19
                                color: parent.parent.parent.modelData.selected ? Theme.onAccent : Theme.ink
                            }
                        }
                        Text {
                            width: 60
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: parent.parent.modelData.title
                            font.pixelSize: 10
                            color: parent.parent.modelData.selected ? Theme.accent : Theme.inkFaint
                        }
                    }
                }
            }
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: 8
        Layout.preferredHeight: 56
        Text {
            Layout.fillWidth: true
            text: Theme.localized("Rule-of-thirds grid", "Rule-of-thirds grid")
            font.pixelSize: 15
            color: Theme.ink
        }
        AccentSwitch {
            objectName: "gridToggle"
            checked: panel.model.settings.showsGrid
            onToggled: panel.model.settings.showsGrid = checked
        }
    }
}
