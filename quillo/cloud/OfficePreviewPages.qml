import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Cloud
import Quillo.Design

// The pages of a converted office file as the preview draws them; while they
// are being made a spinner, and where they cannot be made a button that
// opens the file in the desktop's application.
Item {
    id: pages

    property QtObject preview: null
    // Only the first page (the result card).
    property bool firstOnly: false

    Rectangle { anchors.fill: parent; color: Theme.track }

    ListView {
        anchors.fill: parent
        visible: pages.preview !== null && pages.preview.state === OfficePreview.Ready
        model: pages.preview ? (pages.firstOnly ? pages.preview.pages.slice(0, 1) : pages.preview.pages) : []
        spacing: 12
        interactive: !pages.firstOnly
        clip: true
        delegate: Image {
            required property string modelData
            width: ListView.view.width
            fillMode: Image.PreserveAspectFit
            source: modelData
            asynchronous: true
        }
    }
    Controls.BusyIndicator {
        anchors.centerIn: parent
        running: pages.preview !== null && pages.preview.state === OfficePreview.Making
        visible: running
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12
        visible: pages.preview === null || pages.preview.state === OfficePreview.Unavailable || pages.preview.state === OfficePreview.Failed
        SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "doc.richtext"; size: 44; color: Theme.inkTertiary }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: pages.preview ? pages.preview.fileName : ""
            color: Theme.inkSecondary
            font.pixelSize: 13 * Theme.textScale.footnote
        }
        SecondaryButton {
            objectName: "openExternallyButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !pages.firstOnly && pages.preview !== null
            title: Theme.localized("Open in the default application", "Open in the default application")
            onClicked: pages.preview.openExternally()
        }
    }
}
