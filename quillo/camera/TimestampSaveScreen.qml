import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design
import Quillo.Camera
import Quillo.Arrival

// Files a time-stamp capture: "Saving…", then the arrival screen; when that
// fails, a message and Retake back to the camera.
Rectangle {
    id: screen

    required property QtObject saver

    color: Theme.canvas
    Component.onCompleted: saver.appear()

    Column {
        objectName: "saving"
        visible: screen.saver.state === TimestampSaveModel.Saving
        anchors.centerIn: parent
        spacing: 10
        Controls.BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: parent.visible
            palette.dark: Theme.accent
        }
        Text {
            text: Theme.localized("Saving…", "Saving…")
            font.pixelSize: 15 * Theme.textScale.body
            color: Theme.textSecondary
        }
    }

    Column {
        objectName: "failed"
        visible: screen.saver.state === TimestampSaveModel.Failed
        anchors.centerIn: parent
        width: parent.width - 60
        spacing: 8
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "exclamationmark.triangle"
            size: 34
            color: Theme.textTertiary
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: Theme.localized("That capture could not be saved", "That capture could not be saved")
            font.pixelSize: 20 * Theme.textScale.title3
            font.weight: Font.Bold
            color: Theme.text
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: Theme.localized("Try the shot again.", "Try the shot again.")
            font.pixelSize: 15 * Theme.textScale.body
            color: Theme.textSecondary
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "retakeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Theme.localized("Retake", "Retake")
            font.pixelSize: 15 * Theme.textScale.body
            font.weight: Font.DemiBold
            color: Theme.accent
            Accessible.role: Accessible.Button
            Accessible.name: text
            TapHandler { onTapped: screen.saver.retake() }
        }
    }

    Loader {
        anchors.fill: parent
        active: screen.saver.arrival !== null
        sourceComponent: ArrivalScreenView { screen: saver.arrival; readonly property QtObject saver: screen.saver }
    }
}
