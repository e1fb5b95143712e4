import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design

// The accent button; at 40 % and ignoring taps while not enabled.
T.AbstractButton {
    id: control

    property string title
    property string systemImage
    property bool isEnabled: true

    enabled: isEnabled
    opacity: isEnabled ? 1 : 0.4
    implicitWidth: contentItem.implicitWidth
    implicitHeight: contentItem.implicitHeight
    Layout.fillWidth: true

    contentItem: ButtonLabel {
        title: control.title
        systemImage: control.systemImage
        tint: Theme.onAccent
    }
    background: Rectangle {
        radius: 12
        color: Theme.accent
    }
}
