import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// Dims the screen and takes every touch while work runs.
Rectangle {
    id: overlay

    property string label: Theme.localized("Working…", "Working…")
    property real dimming: 0.45

    anchors.fill: parent
    color: Qt.rgba(0, 0, 0, dimming)
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
    }
    Rectangle {
        anchors.centerIn: parent
        width: column.implicitWidth + 48
        height: column.implicitHeight + 48
        radius: 20
        color: Theme.raised
        visible: overlay.label !== ""
        Column {
            id: column
            anchors.centerIn: parent
            spacing: 10
            Controls.BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: overlay.visible
                palette.dark: Theme.accent
            }
            Text {
                text: overlay.label
                color: Theme.text
                font.pixelSize: 15
            }
        }
    }
}
