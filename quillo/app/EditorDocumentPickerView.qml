import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design
import Quillo.Kit

// Which document an editor tool opens: the flows' picker step with the
// tool's work order, over the library newest first, and the file chooser.
Rectangle {
    id: view

    property QtObject picker: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (picker) picker.appear()

    Controls.AbstractButton {
        id: close
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.topMargin: 8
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

    DocumentPickerStepView {
        anchors.top: close.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        picker: view.picker ? view.picker.step : null
    }

    FileDialog {
        id: chooser
        fileMode: FileDialog.OpenFiles
        nameFilters: ["PDF (*.pdf *.PDF)"]
        onAccepted: view.picker.importFileUrls(selectedFiles.map(f => f.toString()))
        onRejected: view.picker.isImporting = false
    }
    Connections {
        target: view.picker
        function onIsImportingChanged() {
            if (view.picker.isImporting)
                DialogPresenter.open(chooser)
        }
    }

    FlowAlert {
        shown: view.picker !== null && view.picker.hasError
        message: view.picker ? view.picker.errorMessage : ""
        onCleared: if (view.picker) view.picker.clearError()
    }
}
