import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Arrival
import Quillo.Design
import Quillo.Kit

// One document translated on the device: the languages on top, the pages
// in the middle, the hold button, the layout, the counts and Save below.
// The screen holds only which sheet is open; everything else is the model's.
Rectangle {
    id: root

    property QtObject translation: null
    property bool showsLanguages: false
    property bool pickingSource: false
    property bool showsReading: false

    color: Theme.canvas
    Component.onCompleted: if (translation) translation.appear()

    function openLanguages(source) {
        pickingSource = source
        showsLanguages = true
    }

    component LanguageChip: Controls.AbstractButton {
        id: chip
        property string title
        property bool isPlaceholder: false
        implicitHeight: 34
        contentItem: Row {
            spacing: 5
            leftPadding: 12
            rightPadding: 12
            Text {
                id: chipTitle
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, chip.width - 24 - 15)
                text: chip.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: chip.isPlaceholder ? Theme.textSecondary : Theme.text
                font.pixelSize: 13 * Theme.textScale.footnote
                font.weight: Font.DemiBold
            }
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.down"
                size: 10
                font.bold: true
                color: chipTitle.color
            }
        }
        background: Rectangle { radius: height / 2; color: Theme.fill }
    }

    Item {
        id: languageBar
        objectName: "languageBar"
        width: parent.width
        height: 50
        LanguageChip {
            id: sourceChip
            objectName: "sourceChip"
            x: 20
            y: 8
            width: (parent.width - 40 - 30 - 16) / 2
            title: root.translation ? root.translation.sourceLabel : ""
            isPlaceholder: root.translation !== null && root.translation.sourceIsPlaceholder
            onClicked: root.openLanguages(true)
        }
        Controls.AbstractButton {
            objectName: "swapButton"
            x: sourceChip.x + sourceChip.width + 8
            y: 10
            width: 30
            height: 30
            enabled: root.translation !== null && root.translation.canSwap
            opacity: enabled ? 1 : 0.4
            Accessible.name: Theme.localized("Swap the languages", "Swap the languages")
            onClicked: root.translation.swapLanguages()
            contentItem: SymbolIcon { name: "arrow.left.arrow.right"; size: 12; font.bold: true; color: Theme.onAccent }
            background: Rectangle { radius: 15; color: Theme.accent }
        }
        LanguageChip {
            objectName: "targetChip"
            x: sourceChip.x + sourceChip.width + 46
            y: 8
            width: sourceChip.width
            title: root.translation ? root.translation.targetLabel : ""
            onClicked: root.openLanguages(false)
        }
    }

    TranslatedPageArea {
        id: pageArea
        anchors.top: languageBar.bottom
        anchors.bottom: bottomBar.top
        width: parent.width
        translation: root.translation
    }

    Item {
        id: bottomBar
        objectName: "bottomBar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: bottomColumn.implicitHeight + 18
        BarBackground { anchors.fill: parent }
        Column {
            id: bottomColumn
            x: 20
            y: 10
            width: parent.width - 40
            spacing: 10
            Row {
                spacing: 10
                // Held: the untranslated pages until the finger lifts.
                Rectangle {
                    objectName: "holdButton"
                    width: holdLabel.implicitWidth + 28
                    height: 38
                    radius: 19
                    color: root.translation && root.translation.showsSource
                           ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : Theme.fill
                    ButtonLabel {
                        id: holdLabel
                        anchors.centerIn: parent
                        title: Theme.localized("Hold for original", "Hold for original")
                        systemImage: "eye"
                        tint: root.translation && root.translation.showsSource ? Theme.accent : Theme.text
                    }
                    MouseArea {
                        anchors.fill: parent
                        onPressed: root.translation.holdMoved()
                        onPositionChanged: root.translation.holdMoved()
                        onReleased: root.translation.holdEnded()
                        onCanceled: root.translation.holdEnded()
                    }
                }
                Row {
                    objectName: "layoutPicker"
                    anchors.verticalCenter: parent.verticalCenter
                    Repeater {
                        model: [Theme.localized("Translated", "Translated"), Theme.localized("Both", "Both")]
                        delegate: Controls.AbstractButton {
                            required property int index
                            required property string modelData
                            width: Math.min(190, bottomColumn.width - holdLabel.implicitWidth - 38) / 2
                            height: 32
                            onClicked: root.translation.layoutIndex = index
                            contentItem: Text {
                                text: modelData
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: Theme.text
                                font.pixelSize: 13 * Theme.textScale.footnote
                                font.weight: root.translation && root.translation.layoutIndex === index
                                             ? Font.DemiBold : Font.Normal
                            }
                            background: Rectangle {
                                radius: 8
                                color: root.translation && root.translation.layoutIndex === index
                                       ? Theme.surface : Theme.fill
                                border.color: Theme.hairline
                            }
                        }
                    }
                }
            }
            Item {
                objectName: "pageCounter"
                width: parent.width
                height: countText.implicitHeight
                Text {
                    text: root.translation ? root.translation.counterText : ""
                    color: Theme.textTertiary
                    font.pixelSize: 12 * Theme.textScale.caption1
                }
                Text {
                    id: countText
                    anchors.right: parent.right
                    text: root.translation ? root.translation.translatedCountText : ""
                    color: Theme.textTertiary
                    font.pixelSize: 12 * Theme.textScale.caption1
                }
            }
            PrimaryButton {
                objectName: "saveButton"
                width: parent.width
                title: root.translation && root.translation.isExporting
                       ? Theme.localized("translate.saving", "Saving…")
                       : Theme.localized("translate.saveTranslation", "Save Translation")
                systemImage: "square.and.arrow.down"
                isEnabled: root.translation !== null && root.translation.canSave
                onClicked: root.translation.save()
            }
        }
    }

    // The sheets, each over the whole screen while it is up.
    Loader {
        objectName: "languageSheet"
        anchors.fill: parent
        active: root.showsLanguages
        sourceComponent: LanguagePicker {
            translation: root.translation
            pickingSource: root.pickingSource
            onChosen: (automatic, code) => {
                root.showsLanguages = false
                root.translation.chooseLanguage(root.pickingSource, automatic, code)
            }
            onClosed: root.showsLanguages = false
        }
    }
    Loader {
        objectName: "blockEditor"
        anchors.fill: parent
        active: root.translation !== null && root.translation.blockEditor.isEditing
        sourceComponent: BlockEditor { translation: root.translation }
    }
    Loader {
        objectName: "readingSheet"
        anchors.fill: parent
        active: root.showsReading
        sourceComponent: ReadingSheet {
            translation: root.translation
            onClosed: root.showsReading = false
        }
    }
    Loader {
        objectName: "arrivalCover"
        anchors.fill: parent
        active: root.translation !== null && root.translation.arrival !== null
        sourceComponent: ArrivalScreenView { screen: root.translation.arrival }
    }
    FlowAlert {
        shown: root.translation !== null && root.translation.hasError
        message: root.translation ? root.translation.errorMessage : ""
        onCleared: if (root.translation) root.translation.clearError()
    }
}
