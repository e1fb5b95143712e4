import QtQuick
import QtQuick.Controls.Basic as Controls
import Quillo.Design

// A number with its label on the left and the caller's read-out on the
// right, above a continuous slider. The value lives with the caller: the
// slider writes it through `moved` while it is dragged.
Column {
    id: control

    property string label
    property real value: 0
    property real from: 0
    property real to: 1
    // Makes the read-out from the current value.
    property var format: function (v) { return String(v) }

    signal moved(real value)

    spacing: 4

    Item {
        width: control.width
        height: Math.max(labelText.implicitHeight, readout.implicitHeight)
        Text {
            id: labelText
            anchors.verticalCenter: parent.verticalCenter
            text: control.label
            color: Theme.inkSecondary
            font.pixelSize: 13 * Theme.textScale.footnote
        }
        Text {
            id: readout
            objectName: "readout"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: control.format(control.value)
            color: Theme.ink
            font.pixelSize: 13 * Theme.textScale.footnote
            font.weight: Font.DemiBold
        }
    }
    Controls.Slider {
        id: slider
        width: control.width
        from: control.from
        to: control.to
        value: control.value
        live: true
        onMoved: control.moved(value)
        palette.dark: Theme.accent
    }
}
