import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// In place of the stage when the camera cannot run: why, a way to work from
// photos instead, and the mode strip the photos are processed in.
Item {
    id: panel

    required property QtObject model
    readonly property var info: model.statusPanel

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -40
        width: parent.width
        spacing: 20
        SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; name: panel.info.symbol || "camera.fill"; size: 52; color: Theme.inkMuted }
        Text {
            objectName: "statusTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: panel.info.title || ""
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.ink
        }
        Text {
            objectName: "statusMessage"
            x: 32
            width: parent.width - 64
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: panel.info.message || ""
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: Theme.inkSecondary
        }
        Controls.Button {
            objectName: "chooseFromPhotos"
            x: 40
            width: parent.width - 80
            height: 44
            text: Theme.localized("Choose from Photos", "Choose from Photos")
            onClicked: panel.model.showsLibraryPicker = true
            background: Rectangle { radius: 12; color: Theme.accent }
            // The button sizes its content item; the label is centred inside it.
            contentItem: Item {
                Row {
                    spacing: 8
                    anchors.centerIn: parent
                    SymbolIcon { name: "photo.on.rectangle"; size: 15; color: Theme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: Theme.localized("Choose from Photos", "Choose from Photos"); font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.onAccent; anchors.verticalCenter: parent.verticalCenter }
                }
            }
        }
    }
    CameraModeStrip {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        height: 36
        jobs: panel.model.strip
        selection: panel.model.job
        onSelected: function (job) { panel.model.selectJobNamed(job) }
    }
}
