import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Quillo.Design

// The neutral full-width button, with the primary button's geometry.
T.AbstractButton {
    id: control

    property string title
    property string systemImage

    implicitWidth: contentItem.implicitWidth
    implicitHeight: contentItem.implicitHeight
    Layout.fillWidth: true

    contentItem: ButtonLabel {
        title: control.title
        systemImage: control.systemImage
        tint: Theme.text
    }
    background: Rectangle {
        radius: 12
        color: Theme.fill
    }
}
