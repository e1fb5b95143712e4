import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import Quillo.Design
import Quillo.Camera

// A card's sides on the sheet they will be saved as: one filter for all,
// compare, each side turned, cropped or retaken, a name, Save.
Rectangle {
    id: screen

    required property QtObject card
    // The crop screen or the error alert lies over the sheet: taps reach only
    // the top one, since pointer handlers beneath an accepting item still see
    // every press.
    readonly property bool covered: card.crop !== null || card.errorMessage !== ""

    color: Theme.canvas
    Component.onCompleted: card.start()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        enabled: !screen.covered && screen.card.editingSide < 0

        Item {
            Layout.fillWidth: true
            implicitHeight: 50
            BarSurface { anchors.fill: parent; atTop: true }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 12
                SymbolIcon {
                    name: "chevron.left"; size: 17
                    color: Theme.textSecondary
                    mirrorsInRightToLeft: true
                    Layout.preferredWidth: 34
                    TapHandler { onTapped: screen.card.cancel() }
                }
                Controls.TextField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    placeholderText: screen.card.namePlaceholder
                    text: screen.card.name
                    onTextEdited: screen.card.name = text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.text
                    placeholderTextColor: Theme.textTertiary
                    background: null
                }
                Row {
                    objectName: "compareButton"
                    spacing: 5
                    opacity: screen.card.canCompare ? 1 : 0.4
                    readonly property color tint: screen.card.isComparing ? Theme.accent : Theme.textSecondary
                    Accessible.name: Theme.localized("Hold to compare with the original", "Hold to compare with the original")
                    SymbolIcon { name: "rectangle.righthalf.inset.filled.arrow.right"; size: 13; color: parent.tint }
                    Text { text: Theme.localized("Compare", "Compare"); font.pixelSize: 12; color: parent.tint }
                    // Acts on press: held down, the unfiltered sheet shows.
                    TapHandler {
                        enabled: screen.card.canCompare
                        onPressedChanged: screen.card.isComparing = pressed
                    }
                }
            }
        }

        Row {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            spacing: 6
            SymbolIcon { name: "info.circle"; size: 12; color: Theme.textTertiary }
            Text {
                text: Theme.localized("Tap a side to rotate, crop or retake it", "Tap a side to rotate, crop or retake it")
                font.pixelSize: 12
                color: Theme.textTertiary
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Image {
                id: sheet
                objectName: "sheet"
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                source: CaptureImages.source(screen.card.sheetImage)
                // The sheet is rendered at 140 dpi; shown no larger than that.
                sourceSize: Qt.size(1158, 1638)
                asynchronous: true
                visible: screen.card.sheetImage !== ""
                Rectangle {
                    x: (sheet.width - sheet.paintedWidth) / 2 + 8
                    y: (sheet.height - sheet.paintedHeight) / 2 + 8
                    width: badge.implicitWidth + 14
                    height: badge.implicitHeight + 6
                    radius: 4
                    color: Qt.rgba(1, 1, 1, 0.9)
                    Text { id: badge; anchors.centerIn: parent; text: "01"; font.pixelSize: 12; font.weight: Font.DemiBold; color: Qt.rgba(0, 0, 0, 0.7) }
                }
                TapHandler {
                    onTapped: (point) => {
                        const top = (sheet.height - sheet.paintedHeight) / 2
                        screen.card.tapSheet((point.position.y - top) / sheet.paintedHeight)
                    }
                }
            }
            Controls.BusyIndicator {
                anchors.centerIn: parent
                running: screen.card.isWorking
                visible: running
            }
        }

        ListView {
            objectName: "filterStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            orientation: ListView.Horizontal
            spacing: 10
            leftMargin: 20
            rightMargin: 20
            model: screen.card.filterChips
            delegate: Rectangle {
                required property var modelData
                y: (ListView.view.height - height) / 2
                width: chip.implicitWidth + 26
                height: chip.implicitHeight + 16
                radius: height / 2
                color: modelData.selected ? Theme.accent : Theme.raised
                Accessible.role: Accessible.Button
                Text {
                    id: chip
                    anchors.centerIn: parent
                    text: modelData.title
                    font.pixelSize: 13
                    font.weight: modelData.selected ? Font.DemiBold : Font.Normal
                    color: modelData.selected ? Theme.onAccent : Theme.textSecondary
                }
                TapHandler { onTapped: screen.card.chooseFilter(modelData.filter) }
            }
        }

        Item {
            Layout.fillWidth: true
            implicitHeight: 64
            BarSurface { anchors.fill: parent; atTop: false }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                spacing: 10
                Text { text: screen.card.templateTitle; font.pixelSize: 13; color: Theme.textTertiary }
                Item { Layout.fillWidth: true }
                Rectangle {
                    objectName: "saveButton"
                    enabled: screen.card.canSave
                    implicitWidth: saveRow.implicitWidth + 48
                    implicitHeight: saveRow.implicitHeight + 22
                    radius: height / 2
                    color: Theme.accent
                    opacity: enabled ? 1 : 0.5
                    Accessible.role: Accessible.Button
                    Accessible.name: Theme.localized("Save", "Save")
                    Row {
                        id: saveRow
                        anchors.centerIn: parent
                        spacing: 7
                        SymbolIcon { name: "checkmark"; size: 14; color: Theme.onAccent }
                        Text { text: Theme.localized("Save", "Save"); font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onAccent }
                    }
                    TapHandler { onTapped: screen.card.saveLater() }
                }
            }
        }
    }

    // The side's dialog.
    Rectangle {
        objectName: "sideDialog"
        anchors.fill: parent
        visible: screen.card.editingSide >= 0
        enabled: !screen.covered
        color: Qt.rgba(0, 0, 0, 0.35)
        TapHandler { onTapped: screen.card.closeDialog() }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            height: actions.implicitHeight + 20
            radius: 14
            color: Theme.raised
            TapHandler {}
            ColumnLayout {
                id: actions
                anchors.fill: parent
                anchors.margins: 10
                spacing: 0
                Text { Layout.alignment: Qt.AlignHCenter; Layout.margins: 8; text: screen.card.editingTitle; font.pixelSize: 13; color: Theme.textTertiary }
                Repeater {
                    model: [
                        { title: Theme.localized("Rotate left", "Rotate left"), run: () => screen.card.rotateEditing(-1) },
                        { title: Theme.localized("Rotate right", "Rotate right"), run: () => screen.card.rotateEditing(1) },
                        { title: Theme.localized("Crop", "Crop"), run: () => screen.card.cropEditing() },
                        { title: Theme.localized("Retake", "Retake"), run: () => screen.card.retakeEditing(), destructive: true },
                        { title: Theme.localized("Cancel", "Cancel"), run: () => screen.card.closeDialog() }
                    ]
                    Text {
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredHeight: 44
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: modelData.title
                        font.pixelSize: 17
                        color: modelData.destructive ? Theme.danger : Theme.accent
                        TapHandler { onTapped: modelData.run() }
                    }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.card.crop !== null
        sourceComponent: ManualCropScreen { crop: screen.card.crop }
    }

    ErrorAlert {
        message: screen.card.errorMessage
        onDismissed: screen.card.dismissError()
    }
}
