import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Flows
import Quillo.Arrival
import Quillo.Forms
import Quillo.Kit
import Quillo.Storage

// Fill a Form: the picker, "Looking for fields…", the form fill screen for a
// PDF with fields or, for a flat one, the two ways on; the filled copy's
// arrival screen over it all.
Rectangle {
    id: view

    property QtObject flow: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (flow) flow.document.appear()

    readonly property int step: flow ? flow.step : FormFillFlow.Picking

    component ChoiceCard: Controls.AbstractButton {
        id: card
        property string symbol
        property bool primary: false
        property string title
        property string detail
        implicitHeight: cardRow.implicitHeight + 32
        Accessible.name: title
        background: Rectangle {
            radius: 20
            color: Theme.surface
            border.width: 1
            border.color: card.primary ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.4) : Theme.hairline
        }
        contentItem: Row {
            id: cardRow
            x: 16
            y: 16
            spacing: 12
            Rectangle {
                width: 40
                height: 40
                radius: 11
                color: card.primary ? Theme.accent : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                SymbolIcon {
                    anchors.centerIn: parent
                    name: card.symbol
                    size: 18
                    color: card.primary ? Theme.onAccent : Theme.accent
                }
            }
            Column {
                width: card.width - 32 - 52
                spacing: 3
                Text {
                    width: parent.width
                    text: card.title
                    wrapMode: Text.Wrap
                    color: Theme.primaryText
                    font.pixelSize: 15 * Theme.textScale.body
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    text: card.detail
                    wrapMode: Text.Wrap
                    color: Theme.secondaryText
                    font.pixelSize: 12 * Theme.textScale.caption1
                }
            }
        }
    }

    FlowBar {
        id: bar
        visible: view.step !== FormFillFlow.Filling
        width: parent.width
        title: view.step === FormFillFlow.Testing || !view.flow ? "" : view.flow.title
        onClosed: view.closed()
    }

    Loader {
        objectName: "pickerPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: view.step === FormFillFlow.Picking
        sourceComponent: DocumentPickerStepView { picker: view.flow.document.picker }
    }

    Column {
        objectName: "testingPhase"
        visible: view.step === FormFillFlow.Testing
        anchors.centerIn: parent
        spacing: 12
        Controls.BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
            palette.dark: Theme.accent
        }
        Text {
            text: Theme.localized("Looking for fields\u2026", "Looking for fields\u2026")
            color: Theme.secondaryText
            font.pixelSize: 15 * Theme.textScale.body
        }
    }

    Flickable {
        objectName: "flatPhase"
        visible: view.step === FormFillFlow.Flat
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: flat.implicitHeight + 40
        clip: true
        Controls.ScrollBar.vertical: Controls.ScrollBar { }
        Column {
            id: flat
            y: 16
            width: parent.width
            spacing: 18
            DocumentThumbnail {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(170, 210 * 0.72)
                height: width / 0.72
                relativePath: view.flow && view.step === FormFillFlow.Flat ? view.flow.document.relativePath : ""
                size: "grid"
                cornerRadius: 8
            }
            Column {
                x: 20
                width: parent.width - 40
                spacing: 6
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Theme.localized("This PDF has no fields in it", "This PDF has no fields in it")
                    color: Theme.primaryText
                    font.pixelSize: 15 * Theme.textScale.headline
                    font.weight: Font.DemiBold
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Theme.localized("formFill.noFields.explanation",
                                          "It is a flat page \u2014 a scan, or a form printed to PDF. Nothing in it can be typed into yet. Two ways forward, and they are different jobs.")
                    color: Theme.secondaryText
                    font.pixelSize: 13 * Theme.textScale.footnote
                }
            }
            Column {
                x: 20
                width: parent.width - 40
                spacing: 12
                ChoiceCard {
                    objectName: "addFieldsCard"
                    width: parent.width
                    symbol: "text.badge.plus"
                    primary: true
                    title: Theme.localized("formFill.noFields.addFields.title", "Add fields to it")
                    detail: Theme.localized("formFill.noFields.addFields.detail",
                                            "Place real boxes on the page, then send it to someone else to fill in. Quillo can find the blanks for you.")
                    onClicked: view.flow.addFields()
                }
                ChoiceCard {
                    objectName: "writeOnItCard"
                    width: parent.width
                    symbol: "checkmark.square"
                    title: Theme.localized("formFill.noFields.writeOnIt.title", "Just write on it")
                    detail: Theme.localized("formFill.noFields.writeOnIt.detail",
                                            "Stamp ticks, crosses and lines of text straight onto the page. Fastest way to fill in a scan for yourself.")
                    onClicked: view.flow.writeOnIt()
                }
            }
            Controls.AbstractButton {
                objectName: "chooseDifferentFile"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: differentText.implicitWidth + 8
                implicitHeight: differentText.implicitHeight + 8
                onClicked: view.flow.chooseDifferentFile()
                contentItem: Text {
                    id: differentText
                    text: Theme.localized("Choose a different file", "Choose a different file")
                    color: Theme.accent
                    font.pixelSize: 13 * Theme.textScale.footnote
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    Loader {
        objectName: "fillingPhase"
        anchors.fill: parent
        active: view.step === FormFillFlow.Filling && view.flow.screen !== null
        sourceComponent: FormFillScreen {
            screen: view.flow.screen
            onClosed: view.closed()
        }
    }

    DocumentImporter {
        document: view.flow ? view.flow.document : null
    }

    FlowAlert {
        shown: view.flow !== null && view.flow.hasError
        message: view.flow ? view.flow.errorMessage : ""
        onCleared: if (view.flow) view.flow.clearError()
    }

    Loader {
        objectName: "arrivalCover"
        anchors.fill: parent
        active: view.flow !== null && view.flow.arrival !== null
        sourceComponent: ArrivalScreenView { screen: view.flow.arrival }
    }
}
