import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A section's label with an optional action at its trailing end.
Item {
    id: header

    property string label
    property string action
    property bool actionEnabled: true

    signal triggered()

    width: parent ? parent.width : 0
    implicitHeight: Math.max(title.implicitHeight, button.implicitHeight)

    SectionLabel {
        id: title
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        label: header.label
    }
    Controls.AbstractButton {
        id: button
        objectName: "sectionAction"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: header.action.length > 0
        enabled: header.actionEnabled
        implicitWidth: actionText.implicitWidth
        implicitHeight: actionText.implicitHeight + 8
        Accessible.name: actionText.text
        onClicked: header.triggered()
        contentItem: Text {
            id: actionText
            text: header.action
            opacity: button.enabled ? 1 : 0.4
            color: Theme.accent
            font.pixelSize: 13 * Theme.textScale.footnote
            font.weight: Font.DemiBold
            verticalAlignment: Text.AlignVCenter
        }
    }
}
