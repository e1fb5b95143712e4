import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import Quillo.Design

// Which document an editor tool opens: the tool's card, the library newest
// first, and an import from the file chooser.
Rectangle {
    id: view

    property QtObject picker: null

    signal closed()

    color: Theme.canvas
    Component.onCompleted: if (picker) picker.appear()

    Controls.AbstractButton {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.topMargin: 14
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

    Column {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: 64
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        spacing: 6
        SymbolIcon {
            name: view.picker ? view.picker.symbol : "doc"
            size: 28
            color: Theme.accent
        }
        Text {
            text: view.picker ? view.picker.title : ""
            font.pixelSize: 24
            font.weight: Font.Bold
            color: Theme.text
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: view.picker ? view.picker.subtitle : ""
            font.pixelSize: 14
            color: Theme.textSecondary
        }
        Controls.Button {
            text: Theme.localized("tool.item.importFiles.title", "Import Files")
            onClicked: chooser.open()
        }
    }

    ListView {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 20
        clip: true
        spacing: 8
        model: view.picker ? view.picker.documents : []
        delegate: Controls.ItemDelegate {
            required property var modelData
            required property int index
            width: ListView.view.width
            text: modelData.name
            onClicked: view.picker.choose(index)
        }
        Text {
            anchors.centerIn: parent
            width: parent.width
            visible: parent.count === 0
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: Theme.localized("flow.common.emptyLibrary",
                                  "Nothing saved yet. Bring a PDF in above, or scan something first.")
            color: Theme.textSecondary
        }
    }

    FileDialog {
        id: chooser
        fileMode: FileDialog.OpenFiles
        nameFilters: ["PDF (*.pdf *.PDF)"]
        onAccepted: view.picker.importFileUrls(selectedFiles.map(f => f.toString()))
    }

    Controls.Dialog {
        anchors.centerIn: parent
        width: Math.min(parent.width - 60, 300)
        modal: true
        visible: view.picker !== null && view.picker.hasError
        title: Theme.localized("That didn't work", "That didn't work")
        Controls.Label {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: view.picker ? view.picker.errorMessage : ""
        }
        standardButtons: Controls.Dialog.Ok
        onClosed: if (view.picker) view.picker.clearError()
    }
}
