import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design
import Quillo.Camera
import Quillo.Arrival

// The ID photo editor: the photo cut to a standard size, a report line, and
// the size, background, beauty and framing controls; after saving, the
// arrival screen in its place.
Rectangle {
    id: screen

    required property QtObject editor

    color: Theme.canvas
    Component.onCompleted: editor.appear()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        visible: screen.editor.arrival === null

        EditorTopBar {
            Layout.fillWidth: true
            backTitle: Theme.localized("Retake", "Retake")
            title: Theme.localized("ID Photo", "ID Photo")
            onBack: screen.editor.retake()
            SavePill {
                isEnabled: screen.editor.canSave
                onClicked: screen.editor.save()
            }
        }

        // The preview.
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.pageBackdrop
            Item {
                id: stage
                anchors.fill: parent
                anchors.leftMargin: 44
                anchors.rightMargin: 44
                anchors.topMargin: 18
                anchors.bottomMargin: 18
                Image {
                    objectName: "frame"
                    visible: screen.editor.resultImage === "" && screen.editor.frameImage !== ""
                    anchors.fill: parent
                    opacity: 0.3
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    source: CaptureImages.source(screen.editor.frameImage)
                }
                Item {
                    visible: screen.editor.resultImage !== ""
                    anchors.centerIn: parent
                    readonly property real aspect: screen.editor.imageAspect
                    width: Math.min(stage.width, stage.height * aspect)
                    height: width / aspect
                    PaperShadow { anchors.fill: parent; radius: 14; offsetY: 8; cornerRadius: 8; color: Qt.rgba(0, 0, 0, 0.4) }
                    Image {
                        id: photo
                        objectName: "result"
                        anchors.fill: parent
                        fillMode: Image.PreserveAspectFit
                        source: CaptureImages.source(screen.editor.resultImage)
                        sourceSize: Qt.size(width * 2, height * 2)
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: 8
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.divider
                    }
                    Rectangle {
                        objectName: "sizeBadge"
                        x: 8
                        y: 8
                        width: badge.implicitWidth + 16
                        height: badge.implicitHeight + 8
                        radius: height / 2
                        color: Qt.rgba(0, 0, 0, 0.55)
                        Text {
                            id: badge
                            anchors.centerIn: parent
                            text: screen.editor.sizeLabel
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                    }
                }
            }
            ProgressCard {
                visible: screen.editor.isWorking || screen.editor.isSaving
                text: screen.editor.progressText
            }
        }

        // The report line.
        Row {
            objectName: "status"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: screen.width - 40
            Layout.topMargin: 10
            Layout.bottomMargin: 4
            spacing: 5
            visible: screen.editor.status !== IDPhotoEditorModel.NoStatus
            readonly property color tint: screen.editor.status === IDPhotoEditorModel.Warning ? Theme.danger : Theme.success
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: screen.editor.status === IDPhotoEditorModel.Warning ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
                size: 12
                color: parent.tint
            }
            Text {
                objectName: "statusText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, screen.width - 60)
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: screen.editor.statusText
                font.pixelSize: 12 * Theme.textScale.caption1
                color: parent.tint
            }
        }

        // The controls.
        Item {
            Layout.fillWidth: true
            Layout.topMargin: screen.editor.status === IDPhotoEditorModel.NoStatus ? 10 : 0
            implicitHeight: controls.implicitHeight + 26
            BarSurface { anchors.fill: parent; atTop: false }
            ColumnLayout {
                id: controls
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                anchors.topMargin: 14
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    SectionLabel { label: Theme.localized("camera.modeEditors.standard", "Standard") }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "allSizesButton"
                        text: Theme.localized("All sizes", "All sizes")
                        font.pixelSize: 13 * Theme.textScale.footnote
                        font.weight: Font.DemiBold
                        color: Theme.accent
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        TapHandler { onTapped: screen.editor.showAllSizes() }
                    }
                }
                Flickable {
                    Layout.fillWidth: true
                    implicitHeight: chipRow.implicitHeight
                    contentWidth: chipRow.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: chipRow
                        spacing: 8
                        Repeater {
                            model: screen.editor.chips
                            delegate: Rectangle {
                                id: chip
                                required property var modelData
                                implicitWidth: chipText.implicitWidth + 28
                                implicitHeight: chipText.implicitHeight + 18
                                radius: 12
                                color: modelData.selected ? Qt.alpha(Theme.accent, 0.14) : Theme.card
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.displayName
                                Accessible.selected: modelData.selected
                                Column {
                                    id: chipText
                                    anchors.centerIn: parent
                                    spacing: 2
                                    Text {
                                        text: chip.modelData.displayName
                                        font.pixelSize: 13 * Theme.textScale.footnote
                                        font.weight: Font.DemiBold
                                        color: chip.modelData.selected ? Theme.accent : Theme.text
                                    }
                                    Text {
                                        text: chip.modelData.sizeLabel
                                        font.pixelSize: 10
                                        color: Theme.textTertiary
                                    }
                                }
                                TapHandler { onTapped: screen.editor.chooseSpec(chip.modelData.name) }
                            }
                        }
                    }
                }

                SectionLabel { label: Theme.localized("camera.modeEditors.background", "Background") }
                Flickable {
                    Layout.fillWidth: true
                    implicitHeight: swatchRow.implicitHeight
                    contentWidth: swatchRow.implicitWidth
                    flickableDirection: Flickable.HorizontalFlick
                    clip: true
                    Row {
                        id: swatchRow
                        spacing: 8
                        Repeater {
                            model: screen.editor.swatches
                            delegate: Rectangle {
                                id: swatch
                                required property var modelData
                                width: 74
                                implicitHeight: swatchColumn.implicitHeight + 20
                                radius: 12
                                color: Theme.card
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.label
                                Accessible.selected: modelData.selected
                                Column {
                                    id: swatchColumn
                                    anchors.centerIn: parent
                                    spacing: 6
                                    Rectangle {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        width: 22
                                        height: 22
                                        radius: 11
                                        color: swatch.modelData.colour !== "" ? swatch.modelData.colour : Theme.placeholder
                                        border.width: swatch.modelData.selected ? 2 : 1
                                        border.color: swatch.modelData.selected ? Theme.accent : Theme.divider
                                    }
                                    Text {
                                        anchors.horizontalCenter: parent.horizontalCenter
                                        text: swatch.modelData.label
                                        font.pixelSize: 10
                                        color: swatch.modelData.selected ? Theme.accent : Theme.textTertiary
                                    }
                                }
                                TapHandler { onTapped: screen.editor.background = swatch.modelData.background }
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Column {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            text: Theme.localized("Beauty", "Beauty")
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        Text {
                            text: Theme.localized("Gently even out and brighten skin", "Gently even out and brighten skin")
                            font.pixelSize: 10
                            color: Theme.textTertiary
                        }
                    }
                    AccentSwitch {
                        objectName: "beautySwitch"
                        checked: screen.editor.beauty
                        onToggled: screen.editor.beauty = checked
                        palette.dark: Theme.accent
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        SectionLabel { label: Theme.localized("camera.modeEditors.fineTune", "Fine tune") }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "resetButton"
                            visible: screen.editor.showsReset
                            text: Theme.localized("Reset", "Reset")
                            font.pixelSize: 13 * Theme.textScale.footnote
                            font.weight: Font.DemiBold
                            color: Theme.accent
                            TapHandler { onTapped: screen.editor.resetAdjustment() }
                        }
                    }
                    ValueSlider {
                        Layout.fillWidth: true
                        label: Theme.localized("camera.modeEditors.headSize", "Head size")
                        value: screen.editor.headSize
                        from: 0.7
                        to: 1.4
                        format: function () { return screen.editor.headSizeText }
                        onMoved: v => screen.editor.headSize = v
                    }
                    ValueSlider {
                        Layout.fillWidth: true
                        label: Theme.localized("camera.modeEditors.upAndDown", "Up and down")
                        value: screen.editor.offsetY
                        from: -0.15
                        to: 0.15
                        format: function () { return screen.editor.offsetText }
                        onMoved: v => screen.editor.offsetY = v
                    }
                }
            }
        }
    }

    // The sizes sheet, over the editor.
    Rectangle {
        anchors.fill: parent
        visible: screen.editor.sizesSheet !== null
        color: Qt.rgba(0, 0, 0, 0.3)
        TapHandler { onTapped: screen.editor.closeAllSizes() }
        Loader {
            anchors.fill: parent
            anchors.topMargin: 40
            active: screen.editor.sizesSheet !== null
            sourceComponent: IDPhotoSizesSheet { sizes: editor.sizesSheet; readonly property QtObject editor: screen.editor }
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.editor.arrival !== null
        sourceComponent: ArrivalScreenView { screen: editor.arrival; readonly property QtObject editor: screen.editor }
    }
}
