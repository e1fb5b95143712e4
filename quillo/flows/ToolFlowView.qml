import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Arrival
import Quillo.Kit

// The generic flow's screen: the picker until a document is chosen, then
// the tool's preview, its settings (`controls`) and the action; the busy
// card, the failure alert and, once saved, the arrival screen over it all.
Rectangle {
    id: view

    property QtObject flow: null
    // The tool's settings for the chosen document.
    property Component controls: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (flow) flow.document.appear()

    // The presentation's bar: "Close" at the leading end, the flow's title.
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
            Accessible.name: closeText.text
            onClicked: view.closed()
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
            text: view.flow ? view.flow.title : ""
            color: Theme.ink
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
    }

    Loader {
        objectName: "pickerPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: view.flow !== null && !view.flow.document.isChosen
        sourceComponent: DocumentPickerStepView { picker: view.flow.document.picker }
    }

    Item {
        objectName: "documentPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: view.flow !== null && view.flow.document.isChosen

        Item {
            id: preview
            visible: view.flow !== null && view.flow.hasPreview
            width: parent.width
            height: visible ? 260 : 0
            Image {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                fillMode: Image.PreserveAspectFit
                source: view.flow ? view.flow.previewImage : ""
                visible: status === Image.Ready
            }
            Controls.BusyIndicator {
                anchors.centerIn: parent
                running: view.flow !== null && view.flow.isPreviewing
                visible: running
            }
        }

        Flickable {
            id: settings
            anchors.top: preview.bottom
            anchors.bottom: action.top
            width: parent.width
            contentHeight: controlsLoader.height + 32
            clip: true
            Controls.ScrollBar.vertical: Controls.ScrollBar { }
            Loader {
                id: controlsLoader
                x: 20
                y: 16
                width: settings.width - 40
                active: view.flow !== null && view.flow.document.isChosen && view.controls !== null
                sourceComponent: view.controls
            }
        }

        Column {
            id: action
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            x: 20
            width: parent.width - 40
            spacing: 10
            Rectangle {
                visible: view.flow !== null && view.flow.showsNameField
                width: parent.width
                height: visible ? nameField.implicitHeight + 24 : 0
                radius: 12
                color: Theme.card
                TextInput {
                    id: nameField
                    objectName: "nameField"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: view.flow ? view.flow.name : ""
                    onTextEdited: view.flow.name = text
                    color: Theme.ink
                    font.pixelSize: 15 * Theme.textScale.body
                    clip: true
                    Text {
                        visible: !parent.text
                        text: Theme.localized("Name", "Name")
                        color: Theme.textTertiary
                        font: parent.font
                    }
                }
            }
            PrimaryButton {
                objectName: "actionButton"
                width: parent.width
                title: view.flow ? view.flow.actionTitle : ""
                onClicked: view.flow.run()
            }
        }
    }

    // Working: a card in the middle; the button stays, and the model
    // ignores it while a run is going.
    Rectangle {
        objectName: "busy"
        visible: view.flow !== null && view.flow.isWorking
        anchors.centerIn: parent
        width: working.implicitWidth + 44
        height: working.implicitHeight + 44
        radius: 12
        color: Theme.panel
        Column {
            id: working
            anchors.centerIn: parent
            spacing: 8
            Controls.BusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
            Text {
                text: Theme.localized("Working\u2026", "Working\u2026")
                color: Theme.ink
                font.pixelSize: 13 * Theme.textScale.footnote
            }
        }
    }

    DocumentImporter {
        document: view.flow ? view.flow.document : null
        takesSeveral: true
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
