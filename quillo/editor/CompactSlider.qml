import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Quillo.Design

// A labelled slider with its value read out.
RowLayout {
    id: compact

    property string label
    property real value
    property real from: 0
    property real to: 1
    // The read-out of a value.
    property var format: (v) => String(v)
    signal moved(real value)

    spacing: 12

    Text {
        text: compact.label
        color: Theme.secondaryText
        font.pixelSize: Theme.scaled(13, "footnote")
        Layout.preferredWidth: 62
        elide: Text.ElideRight
    }
    Slider {
        id: slider
        objectName: "slider"
        Layout.fillWidth: true
        from: compact.from
        to: compact.to
        value: compact.value
        palette.dark: Theme.accent
        onMoved: compact.moved(value)
    }
    Text {
        objectName: "readout"
        text: compact.format(compact.value)
        color: Theme.tertiaryText
        font.pixelSize: Theme.scaled(13, "footnote")
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 48
    }
}
