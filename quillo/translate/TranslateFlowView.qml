import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Kit

// Document translation: the picker until a document is chosen, then the
// translation screen for it. "Close" belongs to the presentation's bar.
Rectangle {
    id: view

    property QtObject flow: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (flow) flow.document.appear()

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
        // The translation screen's reading button.
        Controls.AbstractButton {
            objectName: "readButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: view.flow !== null && view.flow.translation !== null
            enabled: visible && view.flow.translation.translatedCount > 0
            opacity: enabled ? 1 : 0.4
            implicitWidth: 32
            implicitHeight: 32
            Accessible.name: Theme.localized("Read it as text", "Read it as text")
            onClicked: translationPhase.item.showsReading = true
            contentItem: SymbolIcon { name: "book"; size: 18; color: Theme.accent }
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
    Loader {
        id: translationPhase
        objectName: "translationPhase"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        active: view.flow !== null && view.flow.translation !== null
        sourceComponent: TranslateScreen { translation: view.flow.translation }
    }

    DocumentImporter {
        document: view.flow ? view.flow.document : null
    }

    FlowAlert {
        shown: view.flow !== null && view.flow.hasError
        message: view.flow ? view.flow.errorMessage : ""
        onCleared: if (view.flow) view.flow.clearError()
    }
}
