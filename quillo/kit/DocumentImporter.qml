import QtQuick
import QtQuick.Dialogs
import Quillo.Design

// The file chooser of a flow's chosen document: it comes up when the picker
// asks for a file and hands what was chosen back; closing it without a file
// takes the request back.
FileDialog {
    id: importer

    // The flow's ChosenDocument.
    property QtObject document: null
    // One PDF or several.
    property bool takesSeveral: false

    fileMode: takesSeveral ? FileDialog.OpenFiles : FileDialog.OpenFile
    nameFilters: ["PDF (*.pdf *.PDF)"]
    onAccepted: if (document) document.importFileUrls(selectedFiles.map(f => f.toString()))
    onRejected: if (document) document.isImporting = false

    property Connections asked: Connections {
        target: importer.document
        function onIsImportingChanged() {
            if (importer.document.isImporting)
                DialogPresenter.open(importer)
        }
    }
}
