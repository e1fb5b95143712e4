import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// The screen's two-way switch: a capsule track with one capsule button per
// option, the chosen one filled. It only shows the choice and reports taps;
// the owner keeps the choice.
Rectangle {
    id: rail

    property var options: []
    property int selection: -1
    signal selected(int index)

    implicitWidth: buttons.implicitWidth + 6
    implicitHeight: 34
    radius: height / 2
    color: Theme.chipFill

    Row {
        id: buttons
        anchors.centerIn: parent
        Repeater {
            model: rail.options
            Controls.AbstractButton {
                required property string modelData
                required property int index
                readonly property bool chosen: index === rail.selection
                objectName: "railOption" + index
                implicitWidth: label.implicitWidth + 24
                implicitHeight: 28
                Accessible.name: modelData
                Accessible.checked: chosen
                onClicked: rail.selected(index)
                background: Rectangle { radius: height / 2; color: parent.chosen ? Theme.accent : "transparent" }
                contentItem: Text {
                    id: label
                    text: parent.modelData
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: 12
                    font.weight: parent.chosen ? Font.Bold : Font.Medium
                    color: parent.chosen ? Theme.onAccent : Theme.ink
                }
            }
        }
    }
}
