import QtQuick
import Quillo.Design

// The "Save" capsule of the review and the result editors; at 40 % and
// ignoring taps while it may not save.
Rectangle {
    id: pill

    property bool isEnabled: true
    signal clicked()

    objectName: "saveButton"
    // Disabled as an item too, so that it reads as disabled to assistive
    // technology and to whatever asks the item.
    enabled: isEnabled
    implicitWidth: label.implicitWidth + 36
    implicitHeight: label.implicitHeight + 16
    radius: height / 2
    color: Theme.accent
    opacity: isEnabled ? 1 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: label.text
    Text {
        id: label
        anchors.centerIn: parent
        text: Theme.localized("Save", "Save")
        font.pixelSize: 15 * Theme.textScale.body
        font.weight: Font.DemiBold
        color: Theme.onAccent
    }
    TapHandler { onTapped: pill.clicked() }
}
