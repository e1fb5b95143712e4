import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Flows

// Document translation: the picker until a document is chosen, then the
// translation screen for it. "Close" belongs to the presentation's bar.
Rectangle {
    id: view

    property QtObject flow: null
    // The translation screen, given `document` (the chosen name); the
    // placeholder until it is supplied.
    property Component screen: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (flow) flow.appear()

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
        active: view.flow !== null && !view.flow.isChosen
        sourceComponent: DocumentPickerStepView { picker: view.flow.picker }
    }
    Loader {
        objectName: "translationPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: view.flow !== null && view.flow.isChosen
        sourceComponent: view.screen ? view.screen : placeholder
    }
    Component {
        id: placeholder
        Text {
            text: view.flow ? view.flow.chosenName : ""
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: Theme.inkSecondary
            font.pixelSize: 17
        }
    }

    FileDialog {
        id: importer
        fileMode: FileDialog.OpenFile
        nameFilters: ["PDF (*.pdf *.PDF)"]
        onAccepted: view.flow.importFileUrls([selectedFile.toString()])
        onRejected: view.flow.isImporting = false
    }
    Connections {
        target: view.flow
        function onIsImportingChanged() {
            if (view.flow.isImporting)
                importer.open()
        }
    }

    FlowAlert {
        shown: view.flow !== null && view.flow.hasError
        message: view.flow ? view.flow.errorMessage : ""
        onCleared: if (view.flow) view.flow.clearError()
    }
}
